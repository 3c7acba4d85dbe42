// A stop request that a signal handler can make and a sleeper wakes for.
#pragma once

#include <atomic>
#include <chrono>

namespace lcr::logger {

class StopSignal {
  public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // Async-signal-safe: a flag and one byte into a pipe.
    void request();
    bool requested() const { return mRequested.load(); }

    // Sleeps in poll() until `deadline` or a stop request, whichever comes
    // first; true when a stop was requested.
    bool waitUntil(std::chrono::steady_clock::time_point deadline) const;

  private:
    int mRead = -1;
    int mWrite = -1;
    std::atomic<bool> mRequested{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
};

// Routes SIGINT, SIGTERM and SIGHUP to `stop` (without restarting system
// calls, so a sleep ends at once); a second signal ends the program the
// default way. SIGPIPE is ignored: a closed output shows as a failed write.
void RouteStopSignals(StopSignal& stop);

}  // namespace lcr::logger
