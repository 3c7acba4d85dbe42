// The settings key: the system settings dialog, opened only with a meter
// connected, with every key locked while it is open.
#include "main_window.h"
#include "protocol.h"
#include "settings_dialog.h"
#include "ui_send.h"

void TFrmMain::rbtn8Click() {
    const ButtonFrame frame(*this);
    if (!frame.connected()) {
        return;
    }
    lcr::WaitForPortIdleWithEventsRunning();
    TFrmSetup dialog(bb1, this);
    dialog.exec();
}
