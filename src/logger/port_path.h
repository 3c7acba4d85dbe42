// Which device a PORT argument names.
#pragma once

#include <string>

namespace lcr::logger {

// A name with a "/" is a path, taken as given. A bare name is the link of that
// name in `portsDir` when there is one (the simulator's "sim-QM713"), else
// the device of that name in /dev ("ttyUSB0" -> "/dev/ttyUSB0").
std::string ResolvePort(const std::string& port, const std::string& portsDir);

}  // namespace lcr::logger
