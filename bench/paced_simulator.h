// Shared by the benchmarks: lcrdesk-sim pacing every byte at 9600-baud wire
// time as a separate process (so that only our own process is counted), and
// the least a client can do with it.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "serial_port.h"
#include "text_utils.h"

extern char** environ;

namespace lcr::bench {

class Simulator {
  public:
    explicit Simulator(const std::filesystem::path& portsDir,
                       const std::string& name = "bench-meter") {
        const std::string exe = std::string(LCR_BIN_DIR) + "/lcrdesk-sim";
        const std::string dirArg = portsDir.string();
        const char* argv[] = {exe.c_str(), "--pace",     "--ports-dir", dirArg.c_str(),
                              "--name",    name.c_str(), nullptr};
        if (posix_spawn(&mPid, exe.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) !=
            0) {
            mPid = -1;
        }
        mLink = portsDir / name;
        for (int i = 0; i < 500 && !std::filesystem::exists(mLink); ++i) {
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

// The least a client can do: write, then block until a line end arrives. What
// it takes beyond the wire time is the simulator's and the system's share.
inline std::string BareExchange(PortHandle port, const std::string& frame) {
    WriteAll(port, frame);
    std::string reply;
    char buf[256];
    while (reply.empty() || reply.back() != '\n') {
        pollfd pfd{port, POLLIN, 0};
        if (::poll(&pfd, 1, 3000) <= 0) {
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
