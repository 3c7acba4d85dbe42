// Where the programs keep their files: the settings file Set.ini, the daily
// logs and the simulator's port links. One rule for every program, the window
// as well as the simulator (which has no Qt), so that they always agree.
//
// A copy whose own folder is writable (a build tree, an unpacked folder) is
// portable: everything sits beside the program, as it always did. An installed
// copy (in /usr/bin, say) follows the XDG base directories instead. Qt's
// QStandardPaths is not used: the simulator cannot link it, and Qt 6.4 has no
// location for state such as logs.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lcr {

// What the rule looks at. The XDG variables count only when they hold an
// absolute path, as the base directory rules require.
struct PathEnvironment {
    std::string programDir;
    bool programDirWritable = false;
    std::string home;        // $HOME, or the user's home from the password file
    std::string configHome;  // $XDG_CONFIG_HOME
    std::string stateHome;   // $XDG_STATE_HOME
    std::string runtimeDir;  // $XDG_RUNTIME_DIR
};

struct AppPaths {
    std::string settingsFile;  // .../Set.ini
    std::string logDir;        // .../log
    std::string portsDir;      // .../ports
};

// The rule itself; empty paths when there is no home to fall back on.
AppPaths ResolveAppPaths(const PathEnvironment& env);

// The environment of this process: ProgramDir(), the writability check and
// the variables.
PathEnvironment CurrentPathEnvironment();

// ResolveAppPaths for this process.
std::string SettingsFile();
std::string LogDir();
std::string PortsDir();

// Replaces the writability check of the program's folder (tests: root may
// write everywhere); nullptr restores access(W_OK).
void SetWritableCheck(std::function<bool(const std::string& dir)> check);

// Creates the XDG folders that the settings file and the logs go to, and returns
// those that cannot be written (none when all is well).
std::vector<std::string> PrepareSettingsAndLogFolders();

// What a program says about those folders, without its name:
// "cannot write A, B: what goes there (Set.ini, log/) is not kept".
std::string UnwritableFoldersNotice(const std::vector<std::string>& folders);

// How the rule reads in a program's --help (help2man makes it the manual's
// FILES section).
inline constexpr char kFilesHelp[] = R"(Files:
Set.ini (the chosen port and language), log/ (the daily logs) and ports/ (the
simulator's port links) sit beside the program when its folder is writable: a
build tree or an unpacked copy. An installed copy keeps them in the XDG base
directories:
  Set.ini    in $XDG_CONFIG_HOME/lcrdesk/ (default ~/.config/lcrdesk/)
  log/       in $XDG_STATE_HOME/lcrdesk/ (default ~/.local/state/lcrdesk/)
  ports/     in $XDG_RUNTIME_DIR/lcrdesk/, or in $XDG_STATE_HOME/lcrdesk/
             when XDG_RUNTIME_DIR is not set
)";

}  // namespace lcr
