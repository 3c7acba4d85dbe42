#include "value_dialog.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "conversion_error.h"
#include "lang_text.h"
#include "list_texts.h"
#include "look.h"
#include "meter_models.h"
#include "shared_state.h"
#include "ui_send.h"

namespace {

constexpr lcr::LangText kRangePrefix{"输入范围:", "Input range:"};
constexpr lcr::LangText kWrongRange{"参数范围有误！", "Wrong parameter range！"};
constexpr lcr::LangText kOk{"确定", "OK"};
constexpr lcr::LangText kCancel{"取消", "Cancel"};

// From the cursor to the dialog's top left corner.
constexpr QPoint kBesideCursor{-120, 20};

constexpr QColor kBlue(0, 0, 255);
constexpr QColor kRed(255, 0, 0);

// The five members: the longest text typed, then lblCB1's width and the tops
// of OK and Cancel in design pixels.
// clang-format off
const ValueDialogRow kLevelRow    {"FrmSet22", lcr::kLevelRule,     4, 35, 6, 39};
const ValueDialogRow kBiasRow     {"FrmSet33", lcr::kBiasRule,      4, 35, 6, 36};
const ValueDialogRow kFrequencyRow{"FrmSet44", lcr::kFrequencyRule, 6, 35, 4, 36};
const ValueDialogRow kNominalRow  {"FrmSet55", lcr::kNominalRule,   4, 35, 6, 36};
const ValueDialogRow kToleranceRow{"FrmSet66", lcr::kToleranceRule, 4, 22, 6, 36};
// clang-format on

QString RangeLine(lcr::ValueBounds bounds) {
    return kRangePrefix.shown() + QStringLiteral("(%1-%2)").arg(bounds.min).arg(bounds.max);
}

}  // namespace

ValueDialog::ValueDialog(const ValueDialogRow& row, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      mRule(row.rule),
      mMaxLength(row.maxLength),
      mScale(parent) {
    Build(row);
    FormCreate();
}

void ValueDialog::Build(const ValueDialogRow& row) {
    setObjectName(QString::fromLatin1(row.name));
    setFixedSize(mScale(273), mScale(75));
    setFont(mScale.Font("微软雅黑", 14));

    edt1 = new QLineEdit(this);
    edt1->setObjectName(QStringLiteral("edt1"));
    edt1->setGeometry(mScale(QRect(10, 9, 127, 27)));
    edt1->installEventFilter(this);

    const std::string unit(row.rule.unit);
    lblCB1 = MakeLabel(this, "lblCB1", unit.c_str(), mScale(QRect(139, 9, row.unitWidth, 27)),
                       {mScale.Font("黑体", 27), kBlack});
    lbl1 = MakeLabel(this, "lbl1", "", mScale(QRect(10, 36, 0, 0)),
                     {mScale.Font("微软雅黑", 13), kBlue});
    lbl2 = MakeLabel(this, "lbl2", "", mScale(QRect(11, 54, 150, 19)),
                     {mScale.Font("微软雅黑", 13), kRed});

    // Neither button is a default one: Enter in the edit box confirms nothing.
    rbtn9 = new QPushButton(this);
    rbtn9->setObjectName(QStringLiteral("rbtn9"));
    rbtn9->setGeometry(mScale(QRect(183, row.okTop, 84, 32)));
    rbtn9->setAutoDefault(false);
    connect(rbtn9, &QPushButton::clicked, this, &ValueDialog::rbtn9Click);
    rbtn1 = new QPushButton(this);
    rbtn1->setObjectName(QStringLiteral("rbtn1"));
    rbtn1->setGeometry(mScale(QRect(183, row.cancelTop, 84, 32)));
    rbtn1->setAutoDefault(false);
    connect(rbtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void ValueDialog::FormCreate() {
    rbtn9->setText(kOk.shown());
    rbtn1->setText(kCancel.shown());
    if (mRule.bounds) {
        LimitTo(*mRule.bounds);
    } else {
        lbl1->hide();  // any value goes
    }
}

void ValueDialog::LimitTo(lcr::ValueBounds bounds) {
    mRule.bounds = bounds;
    lbl1->setText(RangeLine(bounds));
    lbl1->adjustSize();
}

void ValueDialog::SetUnit(const QString& unit) {
    lblCB1->setText(unit);
}

QString ValueDialog::Typed() const {
    return edt1->text();
}

std::optional<QString> ValueDialog::Run(const QString& value, QPoint cursor) {
    edt1->setText(value);
    move(cursor + kBesideCursor);
    if (exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return Typed();
}

bool ValueDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edt1 && event->type() == QEvent::KeyPress) {
        return !edt1KeyPress(*static_cast<QKeyEvent*>(event));
    }
    return QDialog::eventFilter(watched, event);
}

// Every key clears the error line. A key that types a character reaches the
// box only when the member accepts that character and there is room for it;
// keys that type none (arrows, Delete, shortcuts) are the box's own.
bool ValueDialog::edt1KeyPress(const QKeyEvent& key) {
    lbl2->clear();
    const QString typed = key.text();
    if (typed.isEmpty() || !typed.front().isPrint()) {
        return true;  // also Backspace, Tab and Enter, which every member takes
    }
    const qsizetype kept = edt1->text().size() - edt1->selectedText().size();
    if (kept + typed.size() > mMaxLength) {
        return false;
    }
    for (const QChar c : typed) {
        if (c.unicode() > 0x7e || !lcr::AcceptsTypedChar(mRule, static_cast<char>(c.unicode()))) {
            return false;
        }
    }
    return true;
}

void ValueDialog::rbtn9Click() {
    const std::string typed = Typed().toStdString();
    switch (lcr::CheckValue(mRule, typed)) {
        case lcr::ValueCheck::NotWholeNumber:
            ShowNotAnInteger(this, Typed());
            return;
        case lcr::ValueCheck::OutOfBounds:
            lbl2->setText(kWrongRange.shown());
            return;
        case lcr::ValueCheck::Accepted:
            break;
    }
    lcr::UiSend(lcr::ValueCommand(mRule, typed));
    accept();
    Sent();
}

TFrmSet22::TFrmSet22(QWidget* parent) : ValueDialog(kLevelRow, parent) {}

TFrmSet33::TFrmSet33(QWidget* parent) : ValueDialog(kBiasRow, parent) {}

TFrmSet44::TFrmSet44(QComboBox* frequencyList, QWidget* parent)
    : ValueDialog(kFrequencyRow, parent), mFrequencyList(frequencyList) {
    if (lcr::TakesFreeFrequency(lcr::gPara.model)) {
        min0 = lcr::kFrequencyRule.bounds->min;
        max0 = lcr::kFrequencyRule.bounds->max;
    }
    LimitTo({min0, max0});
}

// The list shows the frequency sent; its entries stay as they are.
void TFrmSet44::Sent() {
    if (const std::optional<QString> text = lcr::FrequencyListText(Typed().trimmed())) {
        lcr::ShowListText(mFrequencyList, *text);
    }
}

TFrmSet55::TFrmSet55(QWidget* parent) : ValueDialog(kNominalRow, parent) {}

TFrmSet66::TFrmSet66(QWidget* parent) : ValueDialog(kToleranceRow, parent) {}
