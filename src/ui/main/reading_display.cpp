// The live reading on the display panel, and its end when the device vanishes.
#include <QLabel>
#include <string>
#include <utility>

#include "connection_texts.h"
#include "main_window.h"
#include "reading.h"
#include "shared_state.h"

void TFrmMain::ShowReading(const lcr::ReadingParts& parts) {
    const lcr::DisplayTexts texts = lcr::DisplayForReading(parts, lcr::gMainFunc);
    const std::pair<QLabel*, const std::string*> labels[] = {
        {LLs1, &texts.LLs1}, {LLs2, &texts.LLs2}, {LLs3, &texts.LLs3},
        {LLs4, &texts.LLs4}, {LLs5, &texts.LLs5}, {LLs6, &texts.LLs6},
    };
    for (const auto& [label, text] : labels) {
        label->setText(QString::fromStdString(*text));
    }
    lcr::gReadingUnit = texts.readingUnit;
    AddToTrend(parts);
}

// The device vanished: no reading, and no recorded value, is valid any more.
// The window says so where the operator looks, without a box (nobody may be at
// the bench), locks the keys that need a meter and watches for the port to come
// back. The connect key stays usable, to disconnect; a click under way keeps it
// locked until the click ends.
void TFrmMain::PortLost() {
    for (QLabel* label : {LLs1, LLs2, LLs3, LLs4, LLs5, LLs6, bb2}) {
        label->clear();
    }
    lcr::gReadingUnit.clear();
    if (mWorker == nullptr || mClosing) {
        return;
    }
    mPortLost = true;
    mMeterRemote = false;  // nothing is left to be returned to local control
    LLs8881->setText(QString::fromUtf8(lcr::kLostIndicator));
    const bool betweenClicks = rbtn1->isEnabled();
    SetBtn(false);
    rbtn1->setEnabled(betweenClicks);
    StartPortWatch();
}
