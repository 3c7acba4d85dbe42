// Where the program's files live.
#pragma once

#include <string>

namespace lcr {

// Directory of the running program, or the one set by SetProgramDir (tests).
// Set.ini, log/ and ports/ live there when it is writable (app_paths.h).
std::string ProgramDir();
void SetProgramDir(std::string dir);

}  // namespace lcr
