/*
 * Lets a signal handler end the logger's waits. The handler sets an atomic flag and writes a byte
 * into a non-blocking pipe, and waitUntil() polls the read end of that pipe, so it wakes at once.
 * RouteStopSignals() installs the handler through a global pointer, which must point at a living
 * StopSignal before any routed signal arrives.
 */
#include "stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace lcr::logger {

StopSignal::StopSignal() {
    int fds[2];
    // If pipe2 fails, both ends stay -1 and waits become timed sleeps that check the flag again
    // after each one.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        mRead = fds[0];
        mWrite = fds[1];
    }
}

StopSignal::~StopSignal() {
    if (mRead >= 0) {
        ::close(mRead);
        ::close(mWrite);
    }
}

void StopSignal::request() {
    mRequested = true;
    if (mWrite >= 0) {
        const char byte = 1;
        const int savedErrno = errno;  // a handler must leave errno as it found it
        [[maybe_unused]] const ssize_t ignored = ::write(mWrite, &byte, 1);
        errno = savedErrno;
    }
}

bool StopSignal::waitUntil(std::chrono::steady_clock::time_point deadline) const {
    using namespace std::chrono;
    while (!requested()) {
        const auto left = ceil<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd pfd{mRead, POLLIN, 0};
        ::poll(&pfd, mRead >= 0 ? 1 : 0, static_cast<int>(std::min<long long>(left, 60'000)));
    }
    return true;
}

namespace {

StopSignal* gStop = nullptr;

void OnStopSignal(int number) {
    // A second signal after a stop restores the default action and raises the signal again, which
    // ends the process.
    if (gStop->requested()) {
        ::signal(number, SIG_DFL);
        ::raise(number);
        return;
    }
    gStop->request();
}

}  // namespace

void RouteStopSignals(StopSignal& stop) {
    gStop = &stop;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART, a blocking call that the signal interrupts returns EINTR instead of
    // resuming.
    action.sa_flags = 0;
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(number, &action, nullptr);
    }
    ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace lcr::logger
