// What the benchmarks share: the simulated meter as a separate process, so
// that only our own process is counted, and the least a client can do for
// one exchange.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "serial_port.h"
#include "text_utils.h"

extern char** environ;

namespace lcr::bench {

// lcrdesk-sim publishing its port as `portsDir`/`name`, stopped on destruction.
class Simulator {
  public:
    Simulator(const std::filesystem::path& portsDir, const std::string& name,
              const std::vector<std::string>& options) {
        const std::string exe = std::string(LCR_BIN_DIR) + "/lcrdesk-sim";
        std::vector<std::string> args = {exe, "--ports-dir", portsDir.string(), "--name", name};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        // Its one line about the port it publishes would only clutter the figures.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&mPid, exe.c_str(), &quiet, nullptr, argv.data(), environ) != 0) {
            mPid = -1;
        }
        posix_spawn_file_actions_destroy(&quiet);
        mLink = portsDir / name;
        for (int i = 0; i < 500 && !ready(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~Simulator() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool ready() const { return mPid > 0 && std::filesystem::exists(mLink); }
    std::string port() const { return mLink.string(); }

  private:
    pid_t mPid = -1;
    std::filesystem::path mLink;
};

// Writes `frame`, then blocks in poll() until a chunk ends with a line feed or
// `limit` has passed. What it takes beyond the wire time is the share of the
// simulator and the system.
inline std::string BareExchange(PortHandle port, const std::string& frame,
                                std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    using Clock = std::chrono::steady_clock;
    WriteAll(port, frame);
    const auto deadline = Clock::now() + limit;
    std::string reply;
    char buf[256];
    while (reply.empty() || reply.back() != '\n') {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd pfd{port, POLLIN, 0};
        if (left <= 0 || ::poll(&pfd, 1, static_cast<int>(left)) <= 0) {
            break;
        }
        const ssize_t got = ::read(port, buf, sizeof buf);
        if (got <= 0) {
            break;
        }
        reply.append(buf, static_cast<std::size_t>(got));
    }
    return TrimText(reply);
}

}  // namespace lcr::bench
