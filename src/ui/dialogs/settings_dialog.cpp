/*
 * The meter's system settings dialog: a fixed-size window scaled from its 120 dpi design that
 * shows the model, serial number and version from the shared gPara, and four lists whose entries
 * each pair a caption with a command and a reply. Each time the program shows it, FormShow resets
 * the lists, refills them in the current language and asks the meter for its settings, selecting
 * the entries the replies stand for. Only the operator's picks send commands; picking an auto-off
 * time also updates the main window's status field. The language list is shown but disabled.
 */
#include "settings_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "lang_text.h"
#include "plain_text.h"
#include "protocol.h"
#include "shared_state.h"
#include "ui_send.h"

namespace {

// One entry of a list: its caption, the command that chooses it and the
// meter's answer to the list's query that stands for it.
struct Choice {
    lcr::LangText caption;
    std::string command;
    // The default power-on entry has an empty reply: getcurr picks that list's entry by comparing
    // with kLastReply rather than through SelectByReply.
    std::string_view reply;
};

// Joins without a separator: kPowerOffSet with "5" gives that prefix followed directly by 5.
std::string Command(std::string_view prefix, std::string_view argument) {
    return std::string(prefix) + std::string(argument);
}

const Choice kBeeper[] = {
    {{"关", "OFF"}, std::string(lcr::cmd::kBeeperOff), "OFF"},
    {{"开", "ON"}, std::string(lcr::cmd::kBeeperOn), "ON"},
};

// The meter answers "LAST" for the last settings and any other word for the defaults.
constexpr int kDefaultValue = 0;
// kDefaultValue and kLastValue are the positions of the two entries in kPowerOn; reordering that
// table means changing them too.
constexpr int kLastValue = 1;
constexpr std::string_view kLastReply = "LAST";
const Choice kPowerOn[] = {
    {{"默认值", "Default value"}, std::string(lcr::cmd::kStartDefault), ""},
    {{"上次值", "Last value"}, std::string(lcr::cmd::kStartLast), kLastReply},
};

// The position of the OFF entry in kPowerOff; c4Change compares the chosen index with it.
constexpr int kPowerOffNever = 0;
const Choice kPowerOff[] = {
    {{"关", "OFF"}, Command(lcr::cmd::kPowerOffSet, "OFF"), "OFF"},
    {{"5分", "5 min"}, Command(lcr::cmd::kPowerOffSet, "5"), "5"},
    {{"15分", "15 min"}, Command(lcr::cmd::kPowerOffSet, "15"), "15"},
    {{"30分", "30 min"}, Command(lcr::cmd::kPowerOffSet, "30"), "30"},
    {{"60分", "60 min"}, Command(lcr::cmd::kPowerOffSet, "60"), "60"},
};
// What the main window's status field says while the meter never powers off.
constexpr lcr::LangText kPowerOffStatus{"关", "OFF"};

const Choice kBrightness[] = {
    {{"30%", "30%"}, Command(lcr::cmd::kBrightnessSet, "30"), "30"},
    {{"50%", "50%"}, Command(lcr::cmd::kBrightnessSet, "50"), "50"},
    {{"70%", "70%"}, Command(lcr::cmd::kBrightnessSet, "70"), "70"},
    {{"100%", "100%"}, Command(lcr::cmd::kBrightnessSet, "100"), "100"},
};

constexpr lcr::LangText kTitle{"系统设置", "SYSTEM SET"};
constexpr lcr::LangText kClose{"关闭", "Close"};
constexpr lcr::LangText kModel{"型号", "Model:"};
constexpr lcr::LangText kSerial{"序列号", "SN:"};
constexpr lcr::LangText kVersion{"版本号", "Version:"};
constexpr lcr::LangText kPowerOnCaption{"开机设置", "Power on"};
constexpr lcr::LangText kBeeperCaption{"蜂鸣器", "Beep"};
constexpr lcr::LangText kPowerOffCaption{"自动关机", "Auto off"};
constexpr lcr::LangText kBrightnessCaption{"亮度调节", "Brightness"};

// Fills `list` with the captions in the current language, keeping its entry.
void FillList(QComboBox* list, std::span<const Choice> choices) {
    // Kept because clear() leaves the list with no entry; refilled with the same entries, the
    // index points at the same choice. On the first fill it is -1 and stays so.
    const int selected = list->currentIndex();
    list->clear();
    for (const Choice& choice : choices) {
        list->addItem(choice.caption.shown());
    }
    list->setCurrentIndex(selected);
}

// Selects the entry that `reply` stands for; a reply the list does not know
// leaves it as it is.
void SelectByReply(QComboBox* list, std::span<const Choice> choices, std::string_view reply) {
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // An empty answer never matches, not even an entry whose reply is empty.
        if (!reply.empty() && choices[i].reply == reply) {
            list->setCurrentIndex(static_cast<int>(i));
            return;
        }
    }
}

void SendChoice(std::span<const Choice> choices, int index) {
    // An index outside the table sends nothing; the meter's answer to the command is not looked
    // at.
    if (index >= 0 && index < static_cast<int>(choices.size())) {
        lcr::UiSend(choices[static_cast<std::size_t>(index)].command);
    }
}

QString Shown(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// Fixed size with title bar, system menu and close button only; mScale takes the dpi of the main
// window's screen once, here, so moving the dialog to another screen later does not rescale it.
TFrmSetup::TFrmSetup(QLabel* powerOffField, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      mScale(mainWindow),
      mPowerOffField(powerOffField) {
    Build();
}

void TFrmSetup::Build() {
    setObjectName(QStringLiteral("FrmSetup"));
    // Replaced at the end of Build by SetLang's title.
    setWindowTitle(QStringLiteral("设置"));
    setFont(mScale.Font("微软雅黑", 15));
    setFixedSize(mScale(kDesignWidth), mScale(kDesignHeight));
    // The client area on the main window's centre; the title bar comes on top.
    if (const QWidget* mainWindow = parentWidget()) {
        QRect area(QPoint(), size());
        area.moveCenter(mainWindow->geometry().center());
        setGeometry(area);
    }

    // Captions are only placed; SetLang sizes each to its text. The value labels beside them get
    // fixed rectangles.
    L1 = MakeCaption("L1", {12, 7});
    Ll1 = lcr::MakeLabel(this, "Ll1");
    Ll1->setGeometry(mScale(QRect(82, 7, 165, 20)));
    L2 = MakeCaption("L2", {12, 31});
    Ll2 = lcr::MakeLabel(this, "Ll2");
    Ll2->setGeometry(mScale(QRect(82, 31, 165, 20)));
    L3 = MakeCaption("L3", {12, 55});
    Ll3 = lcr::MakeLabel(this, "Ll3");
    Ll3->setGeometry(mScale(QRect(82, 55, 165, 20)));

    btn2 = new QPushButton(this);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setGeometry(mScale(QRect(253, 5, 95, 38)));
    connect(btn2, &QPushButton::clicked, this, &QDialog::accept);

    // Shown, but the program runs in English only.
    lb1 = MakeCaption("lb1", {17, 93});
    // Fixed text outside SetLang, since this caption does not follow the language.
    lb1->setText(QStringLiteral("Language："));
    lb1->adjustSize();
    lb1->setEnabled(false);
    // Filled once here; FormShow only sets its index from gPara.lang.
    c1 = MakeList("c1", {108, 92, 137, 28});
    c1->addItems({QStringLiteral("中文"), QStringLiteral("English")});
    c1->setEnabled(false);

    L7 = MakeCaption("L7", {17, 126});
    c4 = MakeList("c4", {108, 124, 137, 28});
    L8 = MakeCaption("L8", {17, 159});
    c5 = MakeList("c5", {108, 156, 137, 28});
    L5 = MakeCaption("L5", {17, 192});
    c2 = MakeList("c2", {108, 188, 137, 28});
    l6 = MakeCaption("l6", {17, 225});
    c3 = MakeList("c3", {108, 221, 137, 28});

    // Only the operator's choices: the dialog's own selections send nothing.
    connect(c2, &QComboBox::activated, this, &TFrmSetup::c2Change);
    connect(c3, &QComboBox::activated, this, &TFrmSetup::c3Change);
    connect(c4, &QComboBox::activated, this, &TFrmSetup::c4Change);
    connect(c5, &QComboBox::activated, this, &TFrmSetup::c5Change);

    // Fills the four lists for the first time; their kept index is -1, so none shows an entry
    // until FormShow.
    SetLang();
}

QLabel* TFrmSetup::MakeCaption(const char* name, QPoint designPlace) {
    QLabel* label = lcr::MakeLabel(this, name);
    label->move(mScale(designPlace.x()), mScale(designPlace.y()));
    return label;
}

QComboBox* TFrmSetup::MakeList(const char* name, const QRect& designPlace) {
    auto* list = new QComboBox(this);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(mScale(designPlace));
    return list;
}

void TFrmSetup::SetLang() {
    setWindowTitle(kTitle.shown());
    btn2->setText(kClose.shown());
    const std::pair<QLabel*, const lcr::LangText*> captions[] = {
        {L1, &kModel},
        {L2, &kSerial},
        {L3, &kVersion},
        {L5, &kPowerOnCaption},
        {l6, &kBeeperCaption},
        {L7, &kPowerOffCaption},
        {L8, &kBrightnessCaption},
    };
    for (const auto& [label, text] : captions) {
        label->setText(text->shown());
        // Resized after each text, so a caption's width follows the language's words.
        label->adjustSize();
    }
    // Read from gPara at each call, so a reopened dialog shows the values of that moment.
    Ll1->setText(Shown(lcr::gPara.showmodel));
    Ll2->setText(Shown(lcr::gPara.sn));
    Ll3->setText(Shown(lcr::gPara.ver));
    FillList(c2, kPowerOn);
    FillList(c3, kBeeper);
    FillList(c4, kPowerOff);
    FillList(c5, kBrightness);
}

// Runs as the dialog is shown, before it is drawn: the lists are drawn with
// what the meter answered.
void TFrmSetup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // only a show by the program queries the meter.
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TFrmSetup::FormShow() {
    // Language 0 selects the Chinese entry, any other value English.
    c1->setCurrentIndex(lcr::gPara.lang == 0 ? 0 : 1);
    // gPara.defa serves as the index into kPowerOn until the meter's answer replaces it.
    c2->setCurrentIndex(lcr::gPara.defa);
    for (QComboBox* list : {c3, c4, c5}) {
        // First entries, so a list the meter does not answer for shows its first entry rather than
        // what the last opening left.
        list->setCurrentIndex(0);
    }
    // Refills the lists in the current language; FillList keeps the indices just set.
    SetLang();
    getcurr();
    QCoreApplication::processEvents();
}

void TFrmSetup::getcurr() {
    // The beeper query is asked first: an empty answer skips the other three queries, and the
    // lists keep FormShow's entries.
    const std::string beeper = lcr::UiSend(lcr::cmd::kBeeperQuery);
    if (beeper.empty()) {
        return;  // the meter does not answer: nothing more is asked
    }
    SelectByReply(c3, kBeeper, beeper);
    if (const std::string start = lcr::UiSend(lcr::cmd::kStartQuery); !start.empty()) {
        // Any non-empty answer other than "LAST" selects the default entry.
        c2->setCurrentIndex(start == kLastReply ? kLastValue : kDefaultValue);
    }
    // An empty or unknown answer leaves the first entry that FormShow chose.
    SelectByReply(c4, kPowerOff, lcr::UiSend(lcr::cmd::kPowerOffQuery));
    SelectByReply(c5, kBrightness, lcr::UiSend(lcr::cmd::kBrightnessQuery));
}

void TFrmSetup::c2Change(int index) {
    // activated fires again when the operator picks the entry already shown, so the command is
    // sent again.
    SendChoice(kPowerOn, index);
}

void TFrmSetup::c3Change(int index) {
    SendChoice(kBeeper, index);
}

void TFrmSetup::c4Change(int index) {
    SendChoice(kPowerOff, index);
    // Any other time replaces "never": the field no longer says OFF.
    if (index == kPowerOffNever) {
        // Choosing "OFF" writes "OFF" (or "关") into the main window's field, which this dialog
        // does not own and which must outlive it.
        mPowerOffField->setText(kPowerOffStatus.shown());
    } else {
        mPowerOffField->clear();
    }
}

void TFrmSetup::c5Change(int index) {
    // Sends the brightness entry's command, for example kBrightnessSet followed by 70 for the
    // third entry.
    SendChoice(kBrightness, index);
}
