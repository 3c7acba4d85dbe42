// Where the programs keep Set.ini, log/ and ports/: beside a portable copy,
// in the XDG base directories for an installed one.
#include "app_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "program_dir.h"
#include "scoped_variable.h"

namespace lcr::testing {
namespace {

namespace fs = std::filesystem;

// ResolveAppPaths works only on the PathEnvironment it is given, so every case can be checked
// without touching the process environment.
TEST(ResolveAppPaths, FollowsTheProgramsFolderOrTheXdgDirectories) {
    struct Case {
        const char* what;
        PathEnvironment env;
        AppPaths expected;
    };
    // The rules the table traces: settings under the XDG config folder or else the home's .config,
    // the log under the XDG state folder or else the home's .local/state, ports under the runtime
    // folder or else beside the log, and empty paths when neither home nor variables exist.
    const Case cases[] = {
        {"portable: the XDG variables do not matter",
         {"/opt/lcr", true, "/home/ann", "/xdg/config", "/xdg/state", "/run/user/1000"},
         {"/opt/lcr/Set.ini", "/opt/lcr/log", "/opt/lcr/ports"}},
        {"installed, no XDG variable: defaults under the home",
         {"/usr/bin", false, "/home/ann", "", "", ""},
         {"/home/ann/.config/lcrdesk/Set.ini", "/home/ann/.local/state/lcrdesk/log",
          "/home/ann/.local/state/lcrdesk/ports"}},
        {"installed, every XDG variable",
         {"/usr/bin", false, "/home/ann", "/xdg/config", "/xdg/state", "/run/user/1000"},
         {"/xdg/config/lcrdesk/Set.ini", "/xdg/state/lcrdesk/log", "/run/user/1000/lcrdesk/ports"}},
        {"installed, a runtime folder only",
         {"/usr/bin", false, "/home/ann", "", "", "/run/user/1000"},
         {"/home/ann/.config/lcrdesk/Set.ini", "/home/ann/.local/state/lcrdesk/log",
          "/run/user/1000/lcrdesk/ports"}},
        {"installed, no runtime folder: the links go to the state folder",
         {"/usr/bin", false, "/home/ann", "/xdg/config", "/xdg/state", ""},
         {"/xdg/config/lcrdesk/Set.ini", "/xdg/state/lcrdesk/log", "/xdg/state/lcrdesk/ports"}},
        {"installed, no home but XDG variables",
         {"/usr/bin", false, "", "/xdg/config", "/xdg/state", ""},
         {"/xdg/config/lcrdesk/Set.ini", "/xdg/state/lcrdesk/log", "/xdg/state/lcrdesk/ports"}},
        {"installed, nothing at all: nowhere", {"/usr/bin", false, "", "", "", ""}, {"", "", ""}},
    };
    // Each field is compared on its own so a failure names the path that differs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AppPaths paths = ResolveAppPaths(c.env);
        EXPECT_EQ(paths.settingsFile, c.expected.settingsFile);
        EXPECT_EQ(paths.logDir, c.expected.logDir);
        EXPECT_EQ(paths.portsDir, c.expected.portsDir);
    }
}

// This process's paths, its program folder a private one.
class LivePaths : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder name carries the process id so test processes running side by side use
        // separate folders, and remove_all clears what an earlier run with the same id left.
        root = fs::temp_directory_path() / ("lcr-paths-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        // The program folder is one the test may write, so by default this copy counts as
        // portable.
        SetProgramDir((root / "bin").string());
    }
    void TearDown() override {
        // Both overrides are undone so later tests see the process's own program folder and the
        // usual writable check.
        SetProgramDir({});
        SetWritableCheck(nullptr);
        fs::remove_all(root);
    }
    // As for a copy in /usr/bin: root may write everywhere, so the check is replaced.
    static void InstallProgramFolder() {
        // A check that answers false for every path makes the program folder count as one that
        // cannot be written.
        SetWritableCheck([](const std::string&) { return false; });
    }

    fs::path root;
};

TEST_F(LivePaths, AWritableProgramFolderKeepsEverythingBesideTheProgram) {
    // Set only to show that a portable copy ignores it.
    const ScopedVariable config("XDG_CONFIG_HOME", (root / "config").string());
    const fs::path bin = root / "bin";
    EXPECT_EQ(SettingsFile(), (bin / "Set.ini").string());
    EXPECT_EQ(LogDir(), (bin / "log").string());
    EXPECT_EQ(PortsDir(), (bin / "ports").string());
    // The call returns the folders it could not make, so an empty list means nothing failed.
    EXPECT_TRUE(PrepareSettingsAndLogFolders().empty());
    EXPECT_FALSE(fs::exists(bin / "log"));  // made by the first log line, as before
}

TEST_F(LivePaths, AnInstalledCopyReadsTheVariablesAndIgnoresRelativeOnes) {
    InstallProgramFolder();
    const ScopedVariable home("HOME", (root / "home").string());
    // A relative value counts as unset, so settings fall back to the home's .config, as checked
    // below.
    const ScopedVariable config("XDG_CONFIG_HOME", "relative/config");  // not absolute: ignored
    const ScopedVariable state("XDG_STATE_HOME", (root / "state").string());
    // std::nullopt removes the variable, so the ports go beside the log in the state folder.
    const ScopedVariable runtime("XDG_RUNTIME_DIR", std::nullopt);

    EXPECT_EQ(SettingsFile(), (root / "home/.config/lcrdesk/Set.ini").string());
    EXPECT_EQ(LogDir(), (root / "state/lcrdesk/log").string());
    EXPECT_EQ(PortsDir(), (root / "state/lcrdesk/ports").string());

    // Start-up makes both folders, with their parents.
    EXPECT_TRUE(PrepareSettingsAndLogFolders().empty());
    // Neither the home nor its .config existed before, so the parents were made as well.
    EXPECT_TRUE(fs::is_directory(root / "home/.config/lcrdesk"));
    EXPECT_TRUE(fs::is_directory(root / "state/lcrdesk/log"));
}

TEST_F(LivePaths, FoldersThatCannotBeMadeAreNamed) {
    InstallProgramFolder();
    // Nothing can be created under /proc, not even by root.
    const ScopedVariable config("XDG_CONFIG_HOME", "/proc/lcr-none/config");
    const ScopedVariable state("XDG_STATE_HOME", (root / "state").string());

    // Only the config folder is named; the log folder is still made, so one failure does not stop
    // the other.
    const std::vector<std::string> expected = {"/proc/lcr-none/config/lcrdesk"};
    EXPECT_EQ(PrepareSettingsAndLogFolders(), expected);
    EXPECT_TRUE(fs::is_directory(root / "state/lcrdesk/log"));
}

}  // namespace
}  // namespace lcr::testing
