// The settings file routine on any text. Properties:
// - the bytes before the section and from the next section on are kept;
// - with sane names and values, an assigned key looks up to its value, other
//   keys look up as before, and assigning again changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "set_ini.h"

namespace {

using lcr::fuzz::Check;

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool SameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    const std::size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// A name or value that a line holds as it is: one line, no blanks at the ends.
bool IsSane(std::string_view s) {
    return !HasLineBreak(s) && Trim(s) == s;
}

bool IsSaneKey(std::string_view key) {
    return IsSane(key) && !key.empty() && key.find('=') == std::string_view::npos &&
           !key.starts_with(';') && !key.starts_with('[');
}

bool IsSaneSection(std::string_view section) {
    return IsSane(section) && section.find(']') == std::string_view::npos;
}

// The name of a "[name]" line, if the line is one.
std::optional<std::string_view> HeaderName(std::string_view line, bool first) {
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
    }
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    if (first && line.starts_with(kUtf8Bom)) {
        line.remove_prefix(kUtf8Bom.size());
    }
    line = Trim(line);
    if (!line.starts_with('[')) {
        return std::nullopt;
    }
    line.remove_prefix(1);
    return Trim(line.substr(0, line.find(']')));
}

// Where the first section named `section` starts and where the next section
// starts; both are the text's end when there is none.
struct Span {
    std::size_t begin;
    std::size_t end;
};

Span SectionSpan(std::string_view text, std::string_view section) {
    Span span{text.size(), text.size()};
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t lf = text.find('\n', begin);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        const std::optional<std::string_view> name =
            HeaderName(text.substr(begin, end - begin), begin == 0);
        if (name && span.begin != text.size()) {
            span.end = begin;
            break;
        }
        if (name && SameName(*name, section)) {
            span.begin = begin;
        }
        begin = end;
    }
    return span;
}

void CheckOutsideKept(std::string_view before, std::string_view after, std::string_view section) {
    const Span span = SectionSpan(before, section);
    Check(after.starts_with(before.substr(0, span.begin)), "the text before the section is kept");
    Check(after.ends_with(before.substr(span.end)), "the sections after it are kept");
}

bool AssignsKey(const lcr::IniEntries& entries, std::string_view key) {
    for (const auto& entry : entries) {
        if (SameName(entry.first, key)) {
            return true;
        }
    }
    return false;
}

// The value the last entry for `key` assigned.
std::string AssignedValue(const lcr::IniEntries& entries, std::string_view key) {
    std::string value;
    for (const auto& [k, v] : entries) {
        if (SameName(k, key)) {
            value = v;
        }
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(24);
    lcr::IniEntries entries(input.ConsumeIntegralInRange<std::size_t>(1, 4));
    bool sane = IsSaneSection(section);
    for (auto& [key, value] : entries) {
        key = input.ConsumeRandomLengthString(16);
        value = input.ConsumeRandomLengthString(16);
        sane = sane && IsSaneKey(key) && IsSane(value);
    }
    const std::string otherSection = input.ConsumeRandomLengthString(24);
    const std::string otherKey = input.ConsumeRandomLengthString(16);
    const std::string before = input.ConsumeRemainingBytesAsString();

    const std::string after = lcr::IniAssign(before, section, entries);
    CheckOutsideKept(before, after, section);
    if (!sane) {
        return 0;
    }
    for (const auto& entry : entries) {
        Check(lcr::IniLookup(after, section, entry.first) == AssignedValue(entries, entry.first),
              "an assigned key looks up to its value");
    }
    if (!SameName(otherSection, section) || !AssignsKey(entries, otherKey)) {
        Check(lcr::IniLookup(after, otherSection, otherKey) ==
                  lcr::IniLookup(before, otherSection, otherKey),
              "a key not assigned looks up as before");
    }
    Check(lcr::IniAssign(after, section, entries) == after, "assigning again changes nothing");
    return 0;
}
