// Sets or removes an environment variable for the life of the object.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace lcr::testing {

class ScopedVariable {
  public:
    // nullopt removes the variable.
    ScopedVariable(const char* name, std::optional<std::string> value) : mName(name) {
        if (const char* old = ::getenv(name)) {
            mOld = old;
        }
        Apply(value);
    }
    ~ScopedVariable() { Apply(mOld); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    void Apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(mName, value->c_str(), 1);
        } else {
            ::unsetenv(mName);
        }
    }
    const char* mName;
    std::optional<std::string> mOld;
};

}  // namespace lcr::testing
