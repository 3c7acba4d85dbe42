// A lost meter: the window watches for its port to come back and then runs
// the connect sequence by itself, as a click on the connect key would.
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <string>

#include "logs.h"
#include "main_window.h"
#include "serial_port.h"
#include "shared_state.h"
#include "ui_send.h"

namespace {

constexpr std::chrono::seconds kWatchInterval{1};
constexpr int kBaud = 9600;

// Back when its device exists and can be opened; it is let go at once, for
// the worker to open.
bool PortIsBack(const std::string& device) {
    const lcr::PortOpenResult probe = lcr::OpenCommPort(device, kBaud);
    lcr::CloseCommPort(probe.handle);
    return probe.ok();
}

}  // namespace

void TFrmMain::StartPortWatch() {
    if (mPortWatch == nullptr) {
        mPortWatch = new QTimer(this);
        mPortWatch->setInterval(kWatchInterval);
        connect(mPortWatch, &QTimer::timeout, this, &TFrmMain::CheckPortBack);
    }
    mPortWatch->start();
}

void TFrmMain::StopPortWatch() {
    if (mPortWatch != nullptr) {
        mPortWatch->stop();
    }
}

// Only between clicks: a handler still running beneath this check would find
// another worker under it. Every click locks the connect key while it runs.
void TFrmMain::CheckPortBack() {
    if (!mPortLost || !rbtn1->isEnabled() || lcr::ExchangeRunning() ||
        !PortIsBack(SelectedPortDevice())) {
        return;
    }
    StopPortWatch();
    Reconnect();
}

// The same port, opened by a new worker; the meter on it is identified anew,
// so another model is connected as what it is. A port that does not open
// after all (busy, permission) is tried again at the next check, quietly.
void TFrmMain::Reconnect() {
    ReleaseWorker();
    lcr::gStopPolling = false;
    startPortThread();
    if (!mWorker->portOpen()) {
        ReleaseWorker();
        StartPortWatch();
        return;
    }
    lcr::WriteLog("port back: " + mWorker->portName());
    mPortLost = false;
    RunInConnectFrame(&TFrmMain::ConnectToMeter);
}
