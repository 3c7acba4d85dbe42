// lcrdesk's command line, run as the real program: --help and --version work
// without a display, Qt's own options pass, anything else is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace lcr::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Outcome {
    int exitCode = -1;  // -1: killed, crashed or still running after the limit
    std::string out;
    std::string err;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs lcrdesk with `args`, this process's environment and QT_QPA_PLATFORM
// set to `platform`, to its end.
Outcome RunLcrdesk(std::vector<std::string> args, const std::string& platform) {
    const fs::path dir = fs::temp_directory_path() / ("lcr-cli-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path out = dir / "out.txt";
    const fs::path err = dir / "err.txt";
    args.insert(args.begin(), std::string(LCR_BIN_DIR) + "/lcrdesk");
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables = {"QT_QPA_PLATFORM=" + platform};
    for (char** v = environ; *v != nullptr; ++v) {
        if (!std::string(*v).starts_with("QT_QPA_PLATFORM=")) {
            variables.emplace_back(*v);
        }
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    Outcome outcome;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&files);
    outcome.out = ReadFile(out);
    outcome.err = ReadFile(err);
    fs::remove_all(dir);
    return outcome;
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

}  // namespace
}  // namespace lcr::testing
