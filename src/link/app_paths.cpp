/*
 * Works out where the settings file, the log folder and the port links live.
 * CurrentPathEnvironment gathers the program folder, whether it can be written, the home folder
 * and the XDG variables, and ResolveAppPaths turns them into three paths: beside the program, or
 * under an lcrdesk folder in the base directories. SettingsFile, LogDir and PortsDir each read the
 * environment again on every call, so nothing is cached. PrepareSettingsAndLogFolders creates the
 * two XDG folders and reports those that stay unwritable, and UnwritableFoldersNotice joins them
 * into one message.
 */
#include "app_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "program_dir.h"

namespace lcr {

namespace fs = std::filesystem;

namespace {

constexpr char kAppFolder[] = "lcrdesk";

std::mutex gWritableCheckLock;
// Empty until SetWritableCheck installs one, and read or replaced only under gWritableCheckLock,
// so a test can swap it while another thread resolves paths.
std::function<bool(const std::string&)> gWritableCheck;

// A base directory variable counts only when it is an absolute path.
std::string BaseDirVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string HomeDir() {
    std::string home = BaseDirVariable("HOME");
    if (!home.empty()) {
        return home;
    }
    // The password entry is used only when HOME is unset or relative. A failed lookup, or an entry
    // that does not fit the 4096-byte buffer, leaves the result empty, and so does a relative home
    // directory.
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        home = found->pw_dir;
    }
    return home;
}

// `variable` when set, else `fallback` under the home; empty without either.
std::string BaseDir(const std::string& variable, const std::string& home, const char* fallback) {
    if (!variable.empty()) {
        return variable;
    }
    // With no XDG_CONFIG_HOME and home /home/a, this gives /home/a/.config. With no home either it
    // gives an empty string, which Under passes on unchanged.
    return home.empty() ? std::string() : (fs::path(home) / fallback).string();
}

std::string Under(const std::string& base, const char* name) {
    return base.empty() ? std::string() : (fs::path(base) / kAppFolder / name).string();
}

bool IsWritableDir(const std::string& dir) {
    std::lock_guard lock(gWritableCheckLock);
    // Only the program folder's writability goes through here. MakeWritableDir calls access
    // directly, so a replaced check never affects the XDG folders.
    return gWritableCheck ? gWritableCheck(dir) : ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// Makes `dir` with its parents; true when it can then be written.
bool MakeWritableDir(const std::string& dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    // Errors from create_directories are not checked. What counts is whether the folder exists
    // afterwards and can be written and entered, so a folder that already exists passes. An empty
    // path fails.
    return fs::is_directory(dir, error) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

AppPaths ResolveAppPaths(const PathEnvironment& env) {
    // A writable program folder wins over every XDG variable, and its three paths get no lcrdesk
    // subfolder.
    if (env.programDirWritable) {
        const fs::path beside(env.programDir);
        return {(beside / "Set.ini").string(), (beside / "log").string(),
                (beside / "ports").string()};
    }
    const std::string config = BaseDir(env.configHome, env.home, ".config");
    const std::string state = BaseDir(env.stateHome, env.home, ".local/state");
    // Links to terminals mean nothing after a reboot: the runtime folder,
    // emptied at log-out, is their place when the session has one.
    const std::string links = env.runtimeDir.empty() ? state : env.runtimeDir;
    // For example, config /home/a/.config gives /home/a/.config/lcrdesk/Set.ini. With no base at
    // all, all three paths are empty rather than relative.
    return {Under(config, "Set.ini"), Under(state, "log"), Under(links, "ports")};
}

PathEnvironment CurrentPathEnvironment() {
    PathEnvironment env;
    env.programDir = ProgramDir();
    env.programDirWritable = IsWritableDir(env.programDir);
    env.home = HomeDir();
    env.configHome = BaseDirVariable("XDG_CONFIG_HOME");
    env.stateHome = BaseDirVariable("XDG_STATE_HOME");
    env.runtimeDir = BaseDirVariable("XDG_RUNTIME_DIR");
    return env;
}

std::string SettingsFile() {
    return ResolveAppPaths(CurrentPathEnvironment()).settingsFile;
}

std::string LogDir() {
    return ResolveAppPaths(CurrentPathEnvironment()).logDir;
}

std::string PortsDir() {
    return ResolveAppPaths(CurrentPathEnvironment()).portsDir;
}

void SetWritableCheck(std::function<bool(const std::string& dir)> check) {
    std::lock_guard lock(gWritableCheckLock);
    gWritableCheck = std::move(check);
}

std::vector<std::string> PrepareSettingsAndLogFolders() {
    const PathEnvironment env = CurrentPathEnvironment();
    if (env.programDirWritable) {
        return {};  // beside the program: log/ is made by the first log line
    }
    const AppPaths paths = ResolveAppPaths(env);
    // The settings file's parent is the lcrdesk folder under the config base. The ports folder is
    // not created here.
    const std::string folders[] = {fs::path(paths.settingsFile).parent_path().string(),
                                   paths.logDir};
    std::vector<std::string> unwritable;
    for (const std::string& folder : folders) {
        if (!MakeWritableDir(folder)) {
            // An empty path means there was neither a home nor a variable, so it gets a readable
            // name instead of nothing.
            unwritable.push_back(folder.empty() ? std::string("(no home folder)") : folder);
        }
    }
    return unwritable;
}

std::string UnwritableFoldersNotice(const std::vector<std::string>& folders) {
    std::string names;
    for (const std::string& folder : folders) {
        // Separators go only between names: {"/a", "/b"} gives "/a, /b".
        names += (names.empty() ? "" : ", ") + folder;
    }
    return "cannot write " + names + ": what goes there (Set.ini, log/) is not kept";
}

}  // namespace lcr
