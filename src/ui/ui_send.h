// How the user-interface thread talks to the meter: every wait keeps the
// window responsive, and every exchange goes through the running worker.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace lcr {

// Lets pending window events run, then rests for `pause` so that a waiting
// loop built on it never keeps a core busy.
void LetEventsRun(std::chrono::milliseconds pause = std::chrono::milliseconds(5));

// Waits `span` with window events running all the while.
void LetEventsRunFor(std::chrono::milliseconds span);

// The sender convention: waits for gPortIdle (only before the first exchange
// of a run is there anything to wait for) with window events running; ends
// early when the worker goes away meanwhile.
void WaitForPortIdleWithEventsRunning();

enum class IdleWait {
    Wait,    // the sender convention: wait for gPortIdle, events running
    AtOnce,  // only for the first exchange of a run, which has nothing to wait for
};

// One exchange of `command` (without its line feed) through gPortThread.
// Empty when the meter did not answer or no worker is running, also when the
// worker went away during the wait. The exchange runs on a thread of its own
// while the window's events run, so the window stays drawn and usable; the
// caller goes on once it has ended.
std::string UiSend(std::string_view command, IdleWait wait = IdleWait::Wait);

// True while an exchange started by UiSend has not ended.
bool ExchangeRunning();

// Lets the exchanges under way end, window events running meanwhile. The
// worker they use must outlive them: it is released only after this.
void LetRunningExchangesEnd();

}  // namespace lcr
