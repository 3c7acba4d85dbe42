// The reading modes: NULL, HOLD, and the MAX, MIN and AVG recordings, of
// which one at a time is on; bb3 names it and bb2 shows the value it holds.
#include <QLabel>
#include <array>
#include <string>
#include <string_view>

#include "main_window.h"
#include "polling_worker.h"
#include "protocol.h"
#include "reading.h"
#include "shared_state.h"
#include "ui_send.h"

namespace {

constexpr std::string_view kMax = "MAX";
constexpr std::string_view kMin = "MIN";
constexpr std::string_view kAvg = "AVG";

struct RecordingMode {
    std::string_view word;  // as bb3 shows it
    std::string_view start;
};

constexpr std::array<RecordingMode, 3> kRecordingModes{{
    {kMax, lcr::cmd::kRecordMax},
    {kMin, lcr::cmd::kRecordMin},
    {kAvg, lcr::cmd::kRecordAvg},
}};

std::string_view StartCommand(std::string_view word) {
    for (const RecordingMode& mode : kRecordingModes) {
        if (mode.word == word) {
            return mode.start;
        }
    }
    return {};
}

// The worker's extra query of every cycle; it takes the text under its own lock.
void SetRecordedValueQuery(std::string_view command) {
    if (lcr::TsmThread* worker = lcr::gPortThread) {
        worker->setSend3(std::string(command));
    }
}

QString Shown(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void TFrmMain::rbtn7Click() {
    const ButtonFrame frame(*this);
    if (!frame.connected()) {
        return;
    }
    // The flag follows the click, whatever the meter answers.
    lcr::gNullOn = !lcr::gNullOn;
    lcr::UiSend(lcr::gNullOn ? lcr::cmd::kRelativeOn : lcr::cmd::kRelativeOff);
}

// HOLD sends nothing: the worker skips its cycles while it is on.
void TFrmMain::rbtn10Click() {
    SetBtn(false);
    lcr::gHoldOn = !lcr::gHoldOn;
    SetBtn(true);
}

void TFrmMain::rbtn12Click() {
    SwitchRecording(kMax);
}

void TFrmMain::rbtn13Click() {
    SwitchRecording(kMin);
}

void TFrmMain::rbtn14Click() {
    SwitchRecording(kAvg);
}

// The mode's own key switches it off; another mode's key switches straight
// to that one. The state is bb3's caption, whatever the meter answered.
void TFrmMain::SwitchRecording(std::string_view word) {
    const ButtonFrame frame(*this);
    if (!frame.connected()) {
        return;
    }
    if (bb3->text().left(3) == Shown(word)) {
        lcr::UiSend(lcr::cmd::kRecordOff);
        bb3->clear();
        SetRecordedValueQuery({});
    } else {
        lcr::UiSend(StartCommand(word));
        bb3->setText(Shown(word));
        SetRecordedValueQuery(lcr::cmd::kRecordedValue);
    }
    // A value held by the mode before belongs to no mode now.
    bb2->clear();
}

void TFrmMain::ShowRecordedValue(const std::string& reply) {
    // A reply that was under way as the recording ended has nothing to show.
    if (bb3->text().isEmpty()) {
        return;
    }
    bb2->setText(QString::fromStdString(lcr::RecordedValueText(reply)));
}
