#include "ui_sender.h"

#include <QCoreApplication>
#include <thread>

#include "mythread.h"
#include "protocol.h"
#include "shared_state.h"

namespace lcr {

void LetEventsRun(std::chrono::milliseconds pause) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(pause);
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
