#include "ui_send.h"

#include <QCoreApplication>
#include <algorithm>
#include <thread>

#include "polling_worker.h"
#include "protocol.h"
#include "shared_state.h"

namespace lcr {

void LetEventsRun(std::chrono::milliseconds pause) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(pause);
}

void LetEventsRunFor(std::chrono::milliseconds span) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + span;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        LetEventsRun(std::min(std::chrono::milliseconds(5),
                              std::chrono::ceil<std::chrono::milliseconds>(end - now)));
    }
}

std::string UiSend(std::string_view command, IdleWait wait) {
    if (wait == IdleWait::Wait) {
        // Only before the first exchange of the run does this wait at all.
        WaitForPortIdle([] {
            LetEventsRun();
            return gPortThread != nullptr;
        });
    }
    // Read only now: a handler that ran during the wait may have released
    // the worker (the window closed), and then there is no one to ask.
    TsmThread* port = gPortThread;
    if (port == nullptr) {
        return {};
    }
    return Exchange(*port, command);
}

}  // namespace lcr
