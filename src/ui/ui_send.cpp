#include "ui_send.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "polling_worker.h"
#include "protocol.h"
#include "shared_state.h"

namespace lcr {

namespace {

// Exchanges started by UiSend that have not ended; each one's thread counts
// itself out when its exchange is over.
std::atomic<int> gRunningExchanges{0};

// Ends the window thread's wait for more events.
void WakeWindowThread() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
}

// Lets events run until `done()` holds, sleeping while there are none. Whatever
// makes done() true posts an event to the window's thread (a timer does, and
// so does an exchange at its end), so no turn of this loop is wasted.
void LetEventsRunUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

std::string ExchangeOffThread(TsmThread& port, std::string_view command) {
    std::atomic<bool> done{false};
    std::string reply;
    ++gRunningExchanges;
    std::thread exchange([&] {
        reply = Exchange(port, command);
        done = true;
        --gRunningExchanges;
        WakeWindowThread();
    });
    LetEventsRunUntil([&] { return done.load(); });
    exchange.join();
    return reply;
}

}  // namespace

void LetEventsRun(std::chrono::milliseconds pause) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(pause);
}

void LetEventsRunFor(std::chrono::milliseconds span) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + span;
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        wake.start(std::chrono::ceil<std::chrono::milliseconds>(end - now));
        LetEventsRunUntil([&] { return !wake.isActive(); });
    }
}

void WaitForPortIdleWithEventsRunning() {
    WaitForPortIdle([] {
        LetEventsRun();
        return gPortThread != nullptr;
    });
}

std::string UiSend(std::string_view command, IdleWait wait) {
    if (wait == IdleWait::Wait) {
        WaitForPortIdleWithEventsRunning();
    }
    // Read only now: a handler that ran during the wait may have released
    // the worker (the window closed), and then there is no one to ask.
    TsmThread* port = gPortThread;
    if (port == nullptr) {
        return {};
    }
    return ExchangeOffThread(*port, command);
}

bool ExchangeRunning() {
    return gRunningExchanges > 0;
}

void LetRunningExchangesEnd() {
    LetEventsRunUntil([] { return gRunningExchanges == 0; });
}

}  // namespace lcr
