// The tolerance view: TOL% shows or hides the meter's comparator nominal
// value and tolerance, read afresh each time they are shown; a double-click
// on either opens its value dialog, and a choice in the tolerance list sends it.
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <array>
#include <optional>
#include <string>

#include "conversion_error.h"
#include "list_texts.h"
#include "main_window.h"
#include "protocol.h"
#include "reading.h"
#include "shared_state.h"
#include "ui_send.h"
#include "value_dialog.h"

namespace {

QString ReadingUnit() {
    return QString::fromStdString(lcr::gReadingUnit);
}

}  // namespace

void TFrmMain::rbtn101Click() {
    const std::array<QWidget*, 4> view{lbl55, bb55, lbl66, cb6};
    if (lcr::gTolView) {
        for (QWidget* control : view) {
            control->hide();
        }
        lcr::gTolView = false;
        return;
    }
    for (QWidget* control : view) {
        control->show();
    }
    if (!ReadNominal()) {
        return;
    }
    const std::string tolerance = lcr::UiSend(lcr::cmd::kToleranceQuery);
    lcr::ShowListText(cb6, lcr::WithUnit(QString::fromStdString(tolerance), lcr::kPercent));
    lcr::gTolView = true;
}

// The nominal value into bb55 with the unit of the last reading. A reply that
// is no number is reported and leaves bb55 as it was: false.
bool TFrmMain::ReadNominal() {
    const std::string reply = lcr::UiSend(lcr::cmd::kNominalQuery);
    const std::optional<std::string> prefixed = lcr::EngToPrefixed(reply);
    if (!prefixed) {
        ShowNotAFloat(this, QString::fromStdString(reply));
        return false;
    }
    bb55->setText(QString::fromStdString(*prefixed) + ReadingUnit());
    return true;
}

void TFrmMain::bb55DblClick() {
    if (!MeterConnected()) {
        return;
    }
    const QPoint cursor = QCursor::pos();
    {
        TFrmSet55 dialog(this);
        dialog.SetUnit(ReadingUnit());
        dialog.Run(lcr::WithoutUnit(bb55->text(), lcr::gReadingUnit.c_str()), cursor);
    }
    // The meter's own text of the value, whether it was changed or not.
    ReadNominal();
}

void TFrmMain::cb6DblClick() {
    if (!MeterConnected()) {
        return;
    }
    const QPoint cursor = QCursor::pos();
    TFrmSet66 dialog(this);
    if (const auto typed =
            dialog.Run(lcr::WithoutUnit(cb6->currentText(), lcr::kPercent), cursor)) {
        lcr::ShowListText(cb6, lcr::WithUnit(*typed, lcr::kPercent));
    }
}

// Only a choice among the entries: a typed tolerance goes through the dialog.
void TFrmMain::cb6Change(int index) {
    if (!MeterConnected()) {
        return;
    }
    const QString percent = lcr::WithoutUnit(cb6->itemText(index), lcr::kPercent);
    lcr::UiSend(std::string(lcr::cmd::kToleranceSet) + percent.toStdString());
}

QString TFrmMain::NominalShown() const {
    return bb55->text();
}

QString TFrmMain::ToleranceShown() const {
    return cb6->currentText();
}
