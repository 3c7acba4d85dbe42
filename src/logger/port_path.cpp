/*
 * Maps a PORT argument to the device path that gets opened.
 */
#include "port_path.h"

#include <filesystem>
#include <system_error>

namespace lcr::logger {

std::string ResolvePort(const std::string& port, const std::string& portsDir) {
    namespace fs = std::filesystem;
    if (port.find('/') != std::string::npos) {
        return port;
    }
    const fs::path link = fs::path(portsDir) / port;
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link still counts; an error leaves a
    // status that is no link, and the name falls through to /dev.
    if (fs::is_symlink(fs::symlink_status(link, ec))) {
        return link.string();
    }
    return "/dev/" + port;
}

}  // namespace lcr::logger
