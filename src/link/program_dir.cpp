/*
 * Resolves the program's directory: a non-empty directory set through SetProgramDir wins;
 * otherwise the executable's directory, read once from /proc/self/exe, or the working directory
 * when that link cannot be read.
 */
#include "program_dir.h"

#include <filesystem>
#include <mutex>

namespace lcr {

namespace {

std::mutex gProgramDirLock;
std::string gProgramDirOverride;

}  // namespace

std::string ProgramDir() {
    {
        std::lock_guard lock(gProgramDirLock);
        // An empty string clears the override.
        if (!gProgramDirOverride.empty()) {
            return gProgramDirOverride;
        }
    }
    // Resolved once: the program does not move while it runs.
    static const std::string executableDir = [] {
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::current_path(ec).string() : exe.parent_path().string();
    }();
    return executableDir;
}

void SetProgramDir(std::string dir) {
    std::lock_guard lock(gProgramDirLock);
    gProgramDirOverride = std::move(dir);
}

}  // namespace lcr
