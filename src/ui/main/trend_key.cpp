// The TREND key, and what the trend window is given: every reading the
// display panel shows, and the band the tolerance view shows.
#include <QComboBox>
#include <QLabel>
#include <chrono>

#include "main_window.h"
#include "shared_state.h"
#include "trend_window.h"

void TFrmMain::rbtnTrendClick() {
    if (FrmTrend == nullptr) {
        FrmTrend = new TFrmTrend(mTrendSession, this);
    }
    FrmTrend->show();
    FrmTrend->raise();
    FrmTrend->activateWindow();
    ToleranceViewChanged();
}

void TFrmMain::AddToTrend(const lcr::ReadingParts& parts) {
    mTrendSession.add(parts, {lcr::gPara.showmodel, lcr::gPara.sn},
                      std::chrono::system_clock::now());
    ToleranceViewChanged();
}

void TFrmMain::ToleranceViewChanged() {
    const lcr::trend::Series* series = mTrendSession.current();
    const bool shown = !bb55->isHidden() && !cb6->isHidden();
    mTrendSession.setBand(mShownBand.follow(shown, NominalShown().toStdString(),
                                            ToleranceShown().toStdString(),
                                            series ? series->labels().unit : std::string()));
    if (FrmTrend != nullptr) {
        FrmTrend->refresh();
    }
}
