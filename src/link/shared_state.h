// Run-time values shared by the windows and the polling worker.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

namespace lcr {

class TsmThread;

// The parameter record. Touched on the user-interface thread only.
struct TLiPara {
    int comid = 0;          // number at the end of the port name; kept in Set.ini
    int comstate = 0;       // 1 from the start of a connect until the end of a disconnect
    std::string model;      // identification field 1, compared exactly with the model table
    std::string showmodel;  // the same field, for display
    std::string ver;        // identification field 2
    std::string sn;         // identification field 4
    int lang = 0;           // 0 Chinese, any other value English; forced to 1 at start-up
    int defa = 0;           // power-on choice index written to Set.ini
    std::string port;       // the chosen port's name as the port list shows it
};

extern TLiPara gPara;

// The running polling worker, or nullptr. Its send() is the one way to talk
// to the meter. Cleared by the worker when its loop ends after a stop request.
extern std::atomic<TsmThread*> gPortThread;

// Held for the whole of one command exchange (write plus reply).
extern std::mutex gPortLock;

// An atomic flag the polling worker sleeps on: a change wakes it, so that it
// needs no periodic look at the flag.
class WakingFlag {
  public:
    constexpr explicit WakingFlag(bool value) : mValue(value) {}
    WakingFlag(const WakingFlag&) = delete;
    WakingFlag& operator=(const WakingFlag&) = delete;

    WakingFlag& operator=(bool value) {
        store(value);
        return *this;
    }
    operator bool() const { return load(); }
    bool load() const { return mValue.load(); }
    void store(bool value) { exchange(value); }
    bool exchange(bool value);

  private:
    std::atomic<bool> mValue;
};

// False until the first exchange of the run has ended, then true for good.
extern WakingFlag gPortIdle;
// Set by the disconnect: the worker leaves its polling loop.
extern WakingFlag gStopPolling;
// HOLD: the worker skips its cycles while true.
extern WakingFlag gHoldOn;

// The worker's sleep: returns once `ready()` holds, looked at again after each
// change of a WakingFlag and each WakeSleepers(), or at `until`. Returns ready().
bool SleepUntil(std::chrono::steady_clock::time_point until, const std::function<bool()>& ready);
// The same without a time limit.
void SleepUntil(const std::function<bool()>& ready);
// Has the sleepers look at their condition again (for conditions that are not
// WakingFlags).
void WakeSleepers();

// User-interface thread only.
extern std::string gMainFunc;     // primary function word last read back, e.g. "AUTO"
extern std::string gSubFunc;      // secondary parameter word last read back, e.g. "D"
extern std::string gReadingUnit;  // "Ω" when the shown reading carries the ohm sign
extern bool gNullOn;              // the meter's deviation mode was last switched on by NULL
extern bool gTolView;             // the nominal value and the tolerance are shown

// Back to the start-of-run values (tests run several sessions in one process).
void ResetSharedState();

}  // namespace lcr
