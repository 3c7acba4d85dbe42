#include "shared_state.h"

#include <condition_variable>

namespace lcr {

namespace {
std::mutex gSleepLock;
std::condition_variable gSleepers;
}  // namespace

TLiPara gPara;
std::atomic<TsmThread*> gPortThread{nullptr};
std::mutex gPortLock;
WakingFlag gPortIdle{false};
WakingFlag gStopPolling{false};
WakingFlag gHoldOn{false};
std::string gMainFunc;
std::string gSubFunc;
std::string gReadingUnit;
bool gNullOn = false;
bool gTolView = false;

bool WakingFlag::exchange(bool value) {
    const bool old = mValue.exchange(value);
    if (old != value) {
        WakeSleepers();
    }
    return old;
}

void WakeSleepers() {
    // Taking the lock orders the change before a sleeper's look at its
    // condition, so that the wake-up cannot fall between the look and the sleep.
    { const std::lock_guard lock(gSleepLock); }
    gSleepers.notify_all();
}

bool SleepUntil(std::chrono::steady_clock::time_point until, const std::function<bool()>& ready) {
    std::unique_lock lock(gSleepLock);
    return gSleepers.wait_until(lock, until, ready);
}

void SleepUntil(const std::function<bool()>& ready) {
    std::unique_lock lock(gSleepLock);
    gSleepers.wait(lock, ready);
}

void ResetSharedState() {
    gPara = TLiPara{};
    gPortThread = nullptr;
    gPortIdle = false;
    gStopPolling = false;
    gHoldOn = false;
    gMainFunc.clear();
    gSubFunc.clear();
    gReadingUnit.clear();
    gNullOn = false;
    gTolView = false;
}

}  // namespace lcr
