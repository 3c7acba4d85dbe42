// Connecting to the meter, disconnecting, and closing while connected:
// methods of the main window kept apart from its shell.
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "connection_texts.h"
#include "main_window.h"
#include "plain_text.h"
#include "protocol.h"
#include "shared_state.h"
#include "text_utils.h"
#include "ui_send.h"

namespace {

// The pause after the worker has started, before the first command.
constexpr int kSettleMs = 200;

void ShowWarning(QWidget* parent, const QString& text) {
    lcr::ShowMessageBox(parent, QMessageBox::Warning, lcr::kMessageTitle.shown(), text);
}

}  // namespace

void TFrmMain::startPortThread() {
    if (mWorker == nullptr) {
        mBridge = std::make_unique<ReadingBridge>();
        connect(mBridge.get(), &ReadingBridge::readingReady, this, &TFrmMain::ShowReading);
        connect(mBridge.get(), &ReadingBridge::recordedValueReady, this,
                &TFrmMain::ShowRecordedValue);
        connect(mBridge.get(), &ReadingBridge::deviceLost, this, &TFrmMain::PortLost);
        mWorker = std::make_unique<lcr::TsmThread>(SelectedPortDevice(), mBridge.get());
        lcr::gPortThread = mWorker.get();
    }
    // A worker whose port did not open is never started.
    if (mWorker->portOpen()) {
        mWorker->start();
    }
}

// Neither the polling loop nor an exchange may still be using the worker when
// it goes; both end while the window's events run. A handler that runs
// meanwhile may release it first.
void TFrmMain::ReleaseWorker() {
    if (mWorker != nullptr) {
        mWorker->stopPolling();
    }
    while (mWorker != nullptr && mWorker->running()) {
        lcr::LetEventsRun();
    }
    lcr::LetRunningExchangesEnd();
    mWorker.reset();  // closes the port, clears gPortThread
    mBridge.reset();  // readings still queued from it are dropped
    bb2->clear();     // the recorded value came from that worker
}

// The connect key's own frame, not the one of the other keys: every key is
// locked for the whole click, and EndButtonFrame unlocks what the way the
// click ended leaves usable.
void TFrmMain::rbtn1Click() {
    RunInConnectFrame(&TFrmMain::RunConnectButton);
}

void TFrmMain::RunInConnectFrame(ClickEnd (TFrmMain::*step)()) {
    lcr::gHoldOn = false;
    SetBtn(false);
    const ClickEnd end = (this->*step)();
    // A window closed during the click has nothing left to unlock.
    if (!mClosing) {
        EndButtonFrame(end);
    }
}

void TFrmMain::EndButtonFrame(ClickEnd end) {
    switch (end) {
        case ClickEnd::Disconnected:
            rbtn1->setEnabled(true);
            rbtnq->setEnabled(true);
            break;
        case ClickEnd::ConnectedEarly:
            SetBtn(true);
            break;
        case ClickEnd::Connected:
            SetBtn(true);
            rbtnq->setFocus();
            break;
    }
    ShowLateReport();
}

TFrmMain::ClickEnd TFrmMain::RunConnectButton() {
    if (lcr::TrimText(c1->currentText().toStdString()).empty()) {
        ShowWarning(this, lcr::kSelectPortFirst.shown());
        return ClickEnd::Disconnected;
    }
    return lcr::kConnectCaption.either(rbtn1->text()) ? ConnectSequence() : DisconnectSequence();
}

TFrmMain::ClickEnd TFrmMain::ConnectSequence() {
    if (mClosing) {  // asked to close with the click's first events
        return ClickEnd::Disconnected;
    }
    c1->setEnabled(false);
    lcr::gPara.comstate = 1;
    lcr::gStopPolling = false;
    startPortThread();
    if (!mWorker->portOpen()) {
        // Nothing could be exchanged on it: say why and stay disconnected.
        const QString failure =
            lcr::PortOpenFailureText(c1->currentText(), mWorker->portName(), mWorker->openResult());
        ReleaseWorker();
        lcr::gPara.comstate = 0;
        c1->setEnabled(true);
        ShowWarning(this, failure);
        return ClickEnd::Disconnected;
    }
    return ConnectToMeter();
}

// The connect sequence once the worker runs. Events run at every wait, so the
// window may be closed at any of them; a close releases the worker, after
// which every exchange comes back empty and the sequence ends at the next
// reply it examines. Before the first command the close is looked for
// explicitly, so that no command goes out at all.
TFrmMain::ClickEnd TFrmMain::ConnectToMeter() {
    DelayResponsive(kSettleMs);
    if (mClosing) {
        return ClickEnd::Disconnected;
    }
    rbtn1->setText(lcr::kDisconnectCaption.shown());

    // Sent at once: before the run's first exchange has ended gPortIdle is
    // unset, and this is that exchange. The meter may take it even when its
    // reply never comes, so from here on it is returned to local control.
    mMeterRemote = true;
    lcr::UiSend(lcr::cmd::kRemote, lcr::IdleWait::AtOnce);
    if (!mPortLost) {  // the meter may have vanished meanwhile
        LLs8881->setText(QString::fromUtf8(lcr::kRemoteIndicator));
    }
    lcr::UiSend(lcr::cmd::kMeasPage);
    if (!IdentifyMeter()) {
        return ClickEnd::ConnectedEarly;
    }
    const std::string primary = lcr::UiSend(lcr::cmd::kPrimaryQuery);
    if (primary.empty()) {
        return ClickEnd::ConnectedEarly;
    }
    lcr::gMainFunc = primary;
    if (primary == "AUTO") {
        LLs8882->setText(QString::fromUtf8(lcr::kPrimaryAutoIndicator));
    }
    const std::string secondary = lcr::UiSend(lcr::cmd::kSecondaryQuery);
    if (secondary.empty()) {
        return ClickEnd::ConnectedEarly;
    }
    lcr::gSubFunc = secondary;
    if (!ReadBackSettings()) {
        return ClickEnd::ConnectedEarly;  // its report follows once the keys are usable
    }
    for (QComboBox* list : {cb2, cb4, cb5}) {
        list->setEnabled(true);
    }
    return ClickEnd::Connected;
}

// Stores what the identification holds. False when it is empty or too short
// to hold the serial number; a short one is reported.
bool TFrmMain::IdentifyMeter() {
    const std::string reply = lcr::UiSend(lcr::cmd::kIdentify);
    if (reply.empty()) {
        return false;
    }
    const lcr::Identification id = lcr::ParseIdentification(reply);
    if (id.model) {
        lcr::gPara.showmodel = *id.model;
        lcr::gPara.model = *id.model;
    }
    if (!id.complete()) {
        ShowWarning(this, lcr::ShortIdentificationText(reply));
        return false;
    }
    lcr::gPara.sn = *id.serial;
    lcr::gPara.ver = *id.version;
    return true;
}

TFrmMain::ClickEnd TFrmMain::DisconnectSequence() {
    StopPortWatch();
    if (mMeterRemote) {  // a lost meter has nothing to be returned to local control
        lcr::UiSend(lcr::cmd::kLocal);
        mMeterRemote = false;
    }
    LLs8881->setText(QString::fromUtf8(lcr::kLocalIndicator));
    lcr::gStopPolling = true;
    ReleaseWorker();
    mPortLost = false;
    lcr::gPara.comstate = 0;
    rbtn1->setText(lcr::kConnectCaption.shown());
    c1->setEnabled(true);
    rbtnq->setFocus();
    return ClickEnd::Disconnected;
}

void TFrmMain::closeEvent(QCloseEvent* event) {
    FormCloseQuery();
    event->accept();  // the close is never refused
}

// Returns the meter to local control if it was put under remote, and ends the
// worker before the program ends; a connect under way beneath this handler
// ends with it. Only the reply to "SYSTem:LOCal" is waited for: polling
// stops, and a reply still awaited (a reading, or a handler's) is given up.
void TFrmMain::FormCloseQuery() {
    mClosing = true;
    StopPortWatch();
    if (mWorker != nullptr) {
        mWorker->stopPolling();
        mWorker->abandonExchange();
    }
    if (mMeterRemote) {
        lcr::UiSend(lcr::cmd::kLocal);
        mMeterRemote = false;
    }
    ReleaseWorker();
}
