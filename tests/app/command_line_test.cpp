// The command lines of lcrdesk and lcrdesk-log, run as the real programs:
// --help and --version work without a display and name the project's
// version, Qt's own options pass lcrdesk, anything else is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"

namespace lcr::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Outcome {
    int exitCode = -1;  // -1: killed, crashed or still running after the limit
    std::string out;
    std::string err;
};

// Runs `program` from the build with `args`, this process's environment and
// QT_QPA_PLATFORM set to `platform`, to its end.
Outcome RunProgram(const std::string& program, std::vector<std::string> args,
                   const std::string& platform) {
    const fs::path dir = fs::temp_directory_path() / ("lcr-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Launch launch;
    launch.environment = {"QT_QPA_PLATFORM=" + platform};
    for (char** v = environ; *v != nullptr; ++v) {
        if (!std::string_view(*v).starts_with("QT_QPA_PLATFORM=")) {
            launch.environment.emplace_back(*v);
        }
    }
    Outcome outcome;
    {
        ChildProcess child(dir, std::string(LCR_BIN_DIR) + "/" + program, std::move(args), "child",
                           std::move(launch));
        outcome.exitCode = child.exitCode(30s);
        outcome.out = child.out();
        outcome.err = child.err();
    }
    fs::remove_all(dir);
    return outcome;
}

Outcome RunLcrdesk(std::vector<std::string> args, const std::string& platform) {
    return RunProgram("lcrdesk", std::move(args), platform);
}

// No platform plug-in by this name exists: a program that opened a
// QApplication would abort instead of answering.
constexpr char kNoDisplay[] = "no-such-platform";

TEST(LcrdeskCommandLine, HelpNeedsNoDisplayAndTellsWhereFilesAreKept) {
    for (const std::string option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const Outcome run = RunLcrdesk({option}, kNoDisplay);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        for (const std::string part : {"Usage: lcrdesk [OPTION]...", "--help", "--version",
                                       "-platform", "Exit status:", "\nFiles:\n",
                                       "$XDG_CONFIG_HOME/lcrdesk/", "$XDG_STATE_HOME/lcrdesk/"}) {
            EXPECT_NE(run.out.find(part), std::string::npos) << part;
        }
        EXPECT_EQ(run.err, "");
    }
}

TEST(LcrdeskCommandLine, VersionIsTheProjectsAndNamesQt) {
    for (const std::string option : {"--version", "-v"}) {
        SCOPED_TRACE(option);
        const Outcome run = RunLcrdesk({option}, kNoDisplay);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(run.out.starts_with("lcrdesk " LCR_EXPECTED_VERSION "\nQt " LCR_QT_VERSION))
            << run.out;
    }
}

TEST(LcrdeskCommandLine, RefusesWhatIsNotItsOwnNorQtsWithStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* named;
    };
    // "-platform offscreen" is Qt's own: without it the missing platform
    // plug-in would abort the program before the refusal.
    const Case cases[] = {
        {{"-platform", "offscreen", "--bogus"}, "'bogus'"},
        {{"-platform", "offscreen", "-style", "Fusion", "-x"}, "'x'"},
        {{"-platform", "offscreen", "stray"}, "'stray'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const Outcome run = RunLcrdesk(c.args, kNoDisplay);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Try 'lcrdesk --help'."), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("platform"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("style"), std::string::npos) << run.err;
    }
}

TEST(LoggerCommandLine, HelpAndVersionAsTheOtherProgramsAndAWrongOptionNamed) {
    const Outcome help = RunProgram("lcrdesk-log", {"--help"}, kNoDisplay);
    EXPECT_EQ(help.exitCode, 0) << help.err;
    for (const std::string part :
         {"Usage: lcrdesk-log [OPTION]... PORT", "--list-ports", "--version",
          "Exit status:", "\nFiles:\n", "$XDG_STATE_HOME/lcrdesk/", "$XDG_RUNTIME_DIR/lcrdesk/"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(help.err, "");

    const Outcome version = RunProgram("lcrdesk-log", {"--version"}, kNoDisplay);
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, "lcrdesk-log " LCR_EXPECTED_VERSION "\n");

    const Outcome wrong = RunProgram("lcrdesk-log", {"--bogus", "ttyUSB0"}, kNoDisplay);
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.err.find("'--bogus'"), std::string::npos) << wrong.err;
    EXPECT_NE(wrong.err.find("Try 'lcrdesk-log --help'"), std::string::npos) << wrong.err;
    EXPECT_EQ(wrong.out, "");
}

}  // namespace
}  // namespace lcr::testing
