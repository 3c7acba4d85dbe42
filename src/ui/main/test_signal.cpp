// The test signal, range and speed: the frequency, level and range lists send
// the operator's choice at once, a double-click opens a value dialog, and the
// SPEED key steps the measuring speed. None of them runs in the button frame:
// HOLD stays as it is and the keys stay usable.
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <string>

#include "conversion_error.h"
#include "list_texts.h"
#include "main_window.h"
#include "meter_models.h"
#include "protocol.h"
#include "shared_state.h"
#include "speed_captions.h"
#include "ui_send.h"
#include "value_dialog.h"
#include "value_rules.h"

void TFrmMain::cb4Change() {
    const QString text = cb4->currentText().trimmed();
    if (!MeterConnected() || text.isEmpty()) {
        return;
    }
    // A text that is no frequency is never sent.
    const std::optional<std::string> hertz = lcr::HertzArgument(text);
    if (!hertz) {
        ShowNotAFloat(this, text);
        return;
    }
    lcr::UiSend(std::string(lcr::cmd::kFrequencySet) + *hertz);
    rbtnq->setFocus();
}

void TFrmMain::cb4DblClick() {
    // Only the models that take any frequency have a frequency dialog.
    if (!lcr::TakesFreeFrequency(lcr::gPara.model) || !MeterConnected()) {
        return;
    }
    const QPoint cursor = QCursor::pos();
    const QString text = cb4->currentText().trimmed();
    const std::optional<std::string> hertz =
        text.isEmpty() ? std::optional<std::string>("") : lcr::HertzArgument(text);
    if (!hertz) {
        ShowNotAFloat(this, text);
        return;
    }
    // On OK the dialog has sent the frequency and shown it in cb4.
    TFrmSet44 dialog(cb4, this);
    dialog.Run(QString::fromStdString(*hertz), cursor);
}

void TFrmMain::cb2Change() {
    if (!MeterConnected() || cb2->currentText().trimmed().isEmpty()) {
        return;
    }
    const QString millivolts = lcr::WithoutUnit(cb2->currentText(), lcr::kMillivolts);
    lcr::UiSend(std::string(lcr::cmd::kLevelSet) + millivolts.toStdString());
}

void TFrmMain::cb2DblClick() {
    if (!MeterConnected()) {
        return;
    }
    const QPoint cursor = QCursor::pos();
    TFrmSet22 dialog(this);
    if (const auto typed =
            dialog.Run(lcr::WithoutUnit(cb2->currentText(), lcr::kMillivolts), cursor)) {
        lcr::ShowListText(cb2, lcr::WithUnit(*typed, lcr::kMillivolts));
    }
}

void TFrmMain::bb33DblClick() {
    if (!MeterConnected()) {
        return;
    }
    const QPoint cursor = QCursor::pos();
    TFrmSet33 dialog(this);
    if (const auto typed = dialog.Run(lcr::WithoutUnit(bb33->text(), lcr::kMillivolts), cursor)) {
        bb33->setText(lcr::WithUnit(*typed, lcr::kMillivolts));
    }
}

void TFrmMain::cb5Change() {
    if (!MeterConnected()) {
        return;
    }
    // A half-typed text is no entry and sends nothing.
    if (const lcr::RangeRow* row = lcr::RangeByEntry(cb5->currentText().toStdString())) {
        lcr::UiSend(lcr::RangeCommand(*row));
    }
}

void TFrmMain::RzButton1Click() {
    if (!MeterConnected()) {
        return;
    }
    // Before any read-back the caption names no speed, and nothing is sent.
    if (const lcr::SpeedRow* shown = lcr::SpeedShown(LLs8883->text())) {
        const lcr::SpeedRow& next = lcr::NextSpeed(*shown);
        const std::string reply = lcr::UiSend(next.command);
        // A meter that did not carry it out may answer with the speed it kept.
        const std::string_view word =
            reply == lcr::reply::kExecSuccess ? next.word : std::string_view(reply);
        if (const lcr::LangText* caption = lcr::SpeedCaption(word)) {
            LLs8883->setText(caption->shown());
        }
    }
    rbtnq->setFocus();
}
