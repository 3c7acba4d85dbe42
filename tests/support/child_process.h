// One run of a program, its standard output and error captured in files, for
// tests that drive the real programs.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace lcr::testing {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// How a child is started besides its program and arguments.
struct Launch {
    std::vector<std::string> launcher;     // put before the program, e.g. setpriv and its options
    std::vector<std::string> environment;  // NAME=value; empty: this process's
};

class ChildProcess {
  public:
    // Runs `exe` with `args`; its output goes to DIR/STEM.stdout and DIR/STEM.stderr.
    ChildProcess(const std::filesystem::path& dir, const std::string& exe,
                 std::vector<std::string> args, const std::string& stem = "child",
                 Launch launch = {})
        : mOut(dir / (stem + ".stdout")), mErr(dir / (stem + ".stderr")) {
        args.insert(args.begin(), exe);
        args.insert(args.begin(), launch.launcher.begin(), launch.launcher.end());
        std::vector<char*> argv = Pointers(args);
        std::vector<char*> envp = Pointers(launch.environment);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, mOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&files, 2, mErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (posix_spawn(&mPid, argv[0], &files, nullptr, argv.data(),
                        launch.environment.empty() ? environ : envp.data()) != 0) {
            mPid = -1;
        }
        posix_spawn_file_actions_destroy(&files);
    }
    ~ChildProcess() {
        if (mPid > 0) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return mPid > 0; }
    void signal(int number) { ::kill(mPid, number); }

    // The exit code, or -1 when the program has not exited normally in time.
    int exitCode(std::chrono::seconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(mPid, &status, WNOHANG) == mPid) {
                mPid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    std::string out() const { return ReadFile(mOut); }
    std::string err() const { return ReadFile(mErr); }

  private:
    // argv or envp for posix_spawn: pointers into `texts`, ended by nullptr.
    static std::vector<char*> Pointers(std::vector<std::string>& texts) {
        std::vector<char*> pointers;
        for (std::string& text : texts) {
            pointers.push_back(text.data());
        }
        pointers.push_back(nullptr);
        return pointers;
    }

    std::filesystem::path mOut;
    std::filesystem::path mErr;
    pid_t mPid = -1;
};

}  // namespace lcr::testing
