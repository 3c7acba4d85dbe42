// The client end of a simulated meter, in plain POSIX calls, so that the
// simulator is tested apart from the program's own transport.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace lcr::sim::testing {

using namespace std::chrono_literals;

class PtyClient {
  public:
    explicit PtyClient(const std::string& path)
        : mFd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
        termios settings{};
        if (mFd >= 0 && ::tcgetattr(mFd, &settings) == 0) {
            ::cfmakeraw(&settings);
            ::tcsetattr(mFd, TCSANOW, &settings);
        }
    }
    ~PtyClient() {
        if (mFd >= 0) {
            ::close(mFd);
        }
    }
    PtyClient(const PtyClient&) = delete;
    PtyClient& operator=(const PtyClient&) = delete;

    bool isOpen() const { return mFd >= 0; }

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(mFd, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    // Everything up to and including the next line feed, or what came before
    // `limit`; bytes after that line feed wait for the next call. Each read()
    // result is appended to `reads` when given.
    std::string readLine(std::chrono::milliseconds limit = 5s,
                         std::vector<std::string>* reads = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (mPending.find('\n') == std::string::npos) {
            const std::string got = readSome(deadline);
            if (got.empty()) {
                break;
            }
            if (reads != nullptr) {
                reads->push_back(got);
            }
            mPending += got;
        }
        const std::size_t end = mPending.find('\n');
        const std::size_t take = end == std::string::npos ? mPending.size() : end + 1;
        std::string line = mPending.substr(0, take);
        mPending.erase(0, take);
        return line;
    }

    // One command and its reply line.
    std::string ask(std::string_view command) {
        send(std::string(command) + "\n");
        return readLine();
    }

    // True once the other end has gone: POLLHUP, or read() giving 0 or EIO.
    bool sawHangUp(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd fd{mFd, POLLIN, 0};
            if (::poll(&fd, 1, remainingMs(deadline)) <= 0) {
                continue;
            }
            if (fd.revents & (POLLHUP | POLLERR)) {
                return true;
            }
            char byte = 0;
            const ssize_t got = ::read(mFd, &byte, 1);
            if (got == 0 || (got < 0 && errno == EIO)) {
                return true;
            }
        }
        return false;
    }

  private:
    static int remainingMs(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<long long>(0, left.count()));
    }

    // The bytes of one read() call, or nothing when the deadline passes first.
    std::string readSome(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            pollfd fd{mFd, POLLIN, 0};
            const int ready = ::poll(&fd, 1, remainingMs(deadline));
            if (ready <= 0 || !(fd.revents & POLLIN)) {
                return {};
            }
            char buffer[512];
            const ssize_t got = ::read(mFd, buffer, sizeof buffer);
            if (got > 0) {
                return std::string(buffer, static_cast<std::size_t>(got));
            }
            if (got == 0 || errno != EAGAIN) {
                return {};
            }
        }
    }

    int mFd = -1;
    std::string mPending;
};

}  // namespace lcr::sim::testing
