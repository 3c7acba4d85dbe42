// The measurement function keys: primary and secondary parameter, the
// equivalent circuit, ECAP and DCR. Each click runs in the button frame.
#include <QLabel>
#include <array>
#include <span>
#include <string>

#include "connection_texts.h"
#include "main_window.h"
#include "protocol.h"
#include "shared_state.h"
#include "ui_send.h"

namespace {

constexpr std::string_view kAuto = "AUTO";
constexpr std::string_view kImpedance = "Z";
constexpr std::string_view kEcap = "ECAP";
constexpr std::string_view kDcr = "DCR";

struct CycleStep {
    std::string_view from;
    std::string_view next;
};

// What a click chooses after the recorded word; any other record (the last
// word, an empty one, an error text) starts the cycle again.
constexpr std::array<CycleStep, 4> kPrimaryCycle{{
    {"AUTO", "R"},
    {"R", "C"},
    {"C", "L"},
    {"L", "Z"},
}};
constexpr std::string_view kPrimaryStart = kAuto;

constexpr std::array<CycleStep, 4> kSecondaryCycle{{
    {"THR", "ESR"},
    {"ESR", "X"},
    {"X", "D"},
    {"D", "Q"},
}};
constexpr std::string_view kSecondaryStart = "THR";

std::string_view NextIn(std::span<const CycleStep> cycle, std::string_view recorded,
                        std::string_view start) {
    for (const CycleStep& step : cycle) {
        if (step.from == recorded) {
            return step.next;
        }
    }
    return start;
}

std::string Command(std::string_view prefix, std::string_view word) {
    return std::string(prefix) + std::string(word);
}

}  // namespace

void TFrmMain::rbtn2Click() {
    const ButtonFrame frame(*this);
    if (!frame.connected()) {
        return;
    }
    // Out of ECAP or DCR the cycle starts again at AUTO; this record stays
    // even when the meter does not answer below.
    if (lcr::gMainFunc == kEcap || lcr::gMainFunc == kDcr) {
        lcr::gMainFunc = kImpedance;
    }
    ChangePrimaryFunction(NextIn(kPrimaryCycle, lcr::gMainFunc, kPrimaryStart));
}

void TFrmMain::rbtn3Click() {
    const ButtonFrame frame(*this);
    if (!frame.connected()) {
        return;
    }
    const std::string_view next = NextIn(kSecondaryCycle, lcr::gSubFunc, kSecondaryStart);
    if (lcr::UiSend(Command(lcr::cmd::kSecondarySet, next)).empty()) {
        return;
    }
    const std::string confirmed = lcr::UiSend(lcr::cmd::kSecondaryQuery);
    if (confirmed.empty()) {
        return;
    }
    // The display shows the new parameter with the next reading.
    lcr::gSubFunc = confirmed;
}

void TFrmMain::rbtn4Click() {
    // The click ends HOLD; without a meter it leaves the keys alone.
    lcr::gHoldOn = false;
    if (!MeterConnected()) {
        return;
    }
    const ButtonFrame frame(*this);
    // DC resistance has no equivalent circuit.
    if (lcr::gMainFunc == kDcr) {
        return;
    }
    // The meter's own key steps AUTO, SER, PAL; the next reading names the circuit.
    lcr::UiSend(lcr::cmd::kEquivalentKey);
}

void TFrmMain::rbtn5Click() {
    const ButtonFrame frame(*this);
    if (frame.connected()) {
        ChangePrimaryFunction(kEcap);
    }
}

void TFrmMain::rbtn6Click() {
    const ButtonFrame frame(*this);
    if (frame.connected()) {
        ChangePrimaryFunction(kDcr);
    }
}

// Sets the primary function; once the meter confirms, records its own word
// for it, shows whether it is AUTO and reads the other settings back, which
// follow the function.
void TFrmMain::ChangePrimaryFunction(std::string_view word) {
    if (lcr::UiSend(Command(lcr::cmd::kPrimarySet, word)).empty()) {
        return;
    }
    const std::string confirmed = lcr::UiSend(lcr::cmd::kPrimaryQuery);
    if (confirmed.empty()) {
        return;
    }
    lcr::gMainFunc = confirmed;
    // The indicator stands for "the confirmed function is AUTO", also after ECAP and DCR.
    LLs8882->setText(confirmed == kAuto ? QString::fromUtf8(lcr::kPrimaryAutoIndicator)
                                        : QString());
    ReadBackSettings();  // a conversion error in it is reported as the frame ends
}
