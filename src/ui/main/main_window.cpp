/*
 * Builds the frameless main window: the port list and keys on the right, the black display panel
 * with its value lists, readings and status fields on the left. The constructor runs the three
 * builders and then FormCreate, which clears placeholder texts, fills the port list, loads the
 * saved settings and locks the keys until a meter is connected. Settings live in lcr::gPara and
 * the settings file. ButtonFrame wraps each click so that keys are locked for its length and a
 * stored conversion error is shown afterwards. Presses on the bare background, the bare panel or
 * the title drag the window.
 */
#include "main_window.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWindow>
#include <string>
#include <utility>

#include "app_paths.h"
#include "conversion_error.h"
#include "double_click.h"
#include "lang_text.h"
#include "look.h"
#include "plain_text.h"
#include "serial_ports.h"
#include "set_ini.h"
#include "shared_state.h"
#include "ui_send.h"

namespace {

// The settings file section that holds comid, lang, defa and port.
constexpr char kIniSection[] = "Param Info";
// The port list's starting pixel size; FitItems shrinks from here.
constexpr int kPortListPixels = 20;
constexpr lcr::LangText kDisplayTitle{"测量显示", "Display"};

// Each helper builds a new font at the layout's pixel size; FitCaptions starts from these sizes.
QFont DisplayFont() {
    return CjkFont("微软雅黑", 27);
}
QFont CaptionFont() {
    return CjkFont("幼圆", 27);
}
QFont ValueFont() {
    return CjkFont("黑体", 27);
}
QFont ReadingFont() {
    return CjkFont("宋体", 32);
}

// The arrow is drawn with borders so that it needs no picture file.
constexpr char kDisplayListLook[] = R"(
QComboBox { color: white; background-color: black; border: none; padding-left: 2px; }
QComboBox:disabled { color: #c0c0c0; }
QComboBox::drop-down { border: none; width: 16px; }
QComboBox::down-arrow {
    width: 0px; height: 0px;
    border-left: 4px solid black; border-right: 4px solid black; border-top: 5px solid white;
}
QComboBox::down-arrow:disabled { border-top-color: #808080; }
QComboBox QAbstractItemView {
    color: white; background-color: black; border: 1px solid #808080;
    selection-color: black; selection-background-color: #00ffff;
}
)";

// Lists on the display panel: white text on black, no frame. The text is
// editable because free values from the entry dialogs are shown there too.
QComboBox* MakeDisplayList(QWidget* parent, const char* name, const QRect& place,
                           const QStringList& items) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(place);
    list->setEditable(true);
    list->setFrame(false);
    // A typed text never becomes an entry, and is never completed to one:
    // a completed entry would be sent to the meter while the operator types.
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setCompleter(nullptr);
    list->setFont(CjkFont("微软雅黑", 14));
    list->setStyleSheet(QString::fromLatin1(kDisplayListLook));
    // The first item added becomes the current text; no change handler is connected yet at this
    // point.
    list->addItems(items);
    return list;
}

// A raised, centred status panel with black text on silver, filled in by other code.
QLabel* MakeStatusField(QWidget* parent, const char* name, const QRect& place) {
    QLabel* field = lcr::MakeLabel(parent, name);
    field->setGeometry(place);
    field->setFrameStyle(QFrame::Panel | QFrame::Raised);
    field->setAlignment(Qt::AlignCenter);
    field->setFont(CjkFont("微软雅黑", 14));
    SetColours(field, kBlack, &kSilver);
    return field;
}

// Port names such as "sim-HALDEN-6182" are longer than the box was drawn for;
// the box keeps its place and the names get a smaller font instead of being cut.
void FitItems(QComboBox* list, int pixels) {
    QStyleOptionComboBox option;
    // initFrom copies the list's state, font and palette, so the edit field width matches the way
    // the style draws this list.
    option.initFrom(list);
    const int room =
        list->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list)
            .width();
    QFont font = list->font();
    const auto fits = [&](const QFont& f) {
        const QFontMetrics metrics(f);
        for (int i = 0; i < list->count(); ++i) {
            // The room is measured once; only the text widths change as the font shrinks.
            if (metrics.horizontalAdvance(list->itemText(i)) > room) {
                return false;
            }
        }
        return true;
    };
    // Stops at 10 pixels even if names still overflow; from 20 pixels that is at most 10 steps.
    for (font.setPixelSize(pixels); font.pixelSize() > 10 && !fits(font);) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    list->setFont(font);
}

std::string SetIniPath() {
    return lcr::SettingsFile();
}

// The saved port's entry: its name compared without regard to case, an exact
// match first ("sim-a1" and "SIM-A1" may both be listed).
int SavedPortIndex(const QComboBox& list, const std::string& port) {
    const QString name = QString::fromStdString(port);
    // MatchFixedString alone ignores case. With "SIM-A1" listed at 0 and "sim-a1" at 1, a saved
    // "sim-a1" gives 1; with only "SIM-A1", the fallback gives 0; with neither, -1.
    const int exact = list.findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    return exact >= 0 ? exact : list.findText(name, Qt::MatchFixedString);
}

}  // namespace

// Order matters: FormCreate clears and fills widgets that the three builders create.
TFrmMain::TFrmMain(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint) {
    BuildWindow();
    BuildKeys();
    BuildDisplayPanel();
    FormCreate();
}

void TFrmMain::BuildWindow() {
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("."));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(CjkFont("微软雅黑", 14));
    QPalette face = palette();
    // The window background takes the palette's button colour.
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    // Centred in the primary screen's available area; with no screen the window keeps its default
    // place.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    tact1 = new QAction(this);
    tact1->setObjectName(QStringLiteral("tact1"));
    // Escape anywhere in the window triggers tact1Execute, which closes it.
    tact1->setShortcut(Qt::Key_Escape);
    tact1->setShortcutContext(Qt::WindowShortcut);
    addAction(tact1);
    connect(tact1, &QAction::triggered, this, &TFrmMain::tact1Execute);
}

TRzButton* TFrmMain::MakeKey(const char* name, const QString& caption, const QRect& place) {
    // Keys are direct children of the window, which SetBtn's search depends on.
    auto* key = new TRzButton(caption, this);
    key->setObjectName(QString::fromLatin1(name));
    key->setGeometry(place);
    return key;
}

void TFrmMain::BuildKeys() {
    c1 = new PortComboBox(this);
    c1->setObjectName(QStringLiteral("c1"));
    c1->setGeometry(418, 0, 119, 35);
    c1->setFont(CjkFont("微软雅黑", kPortListPixels));
    // dropDown rebuilds the list before it opens. activated fires only on the operator's choice,
    // so the program's own setCurrentIndex calls in GetCom and GetPara save nothing.
    connect(c1, &PortComboBox::dropDown, this, &TFrmMain::c1DropDown);
    connect(c1, &QComboBox::activated, this, &TFrmMain::c1Click);

    rbtn1 = MakeKey("rbtn1", QStringLiteral("Connecting device"), {538, 0, 238, 35});
    connect(rbtn1, &QPushButton::clicked, this, &TFrmMain::rbtn1Click);
    rbtn10 = MakeKey("rbtn10", QStringLiteral("HOLD"), {418, 38, 118, 38});
    connect(rbtn10, &QPushButton::clicked, this, &TFrmMain::rbtn10Click);
    rbtn4 = MakeKey("rbtn4", QStringLiteral("AUTO/SER/PAL"), {538, 38, 118, 38});
    connect(rbtn4, &QPushButton::clicked, this, &TFrmMain::rbtn4Click);
    rbtn8 = MakeKey("rbtn8", QStringLiteral("设置"), {659, 38, 117, 38});
    connect(rbtn8, &QPushButton::clicked, this, &TFrmMain::rbtn8Click);
    rbtn2 = MakeKey("rbtn2", QStringLiteral("AUTO/R/C/L/Z"), {418, 80, 118, 38});
    connect(rbtn2, &QPushButton::clicked, this, &TFrmMain::rbtn2Click);
    rbtn7 = MakeKey("rbtn7", QStringLiteral("NULL"), {538, 80, 118, 38});
    connect(rbtn7, &QPushButton::clicked, this, &TFrmMain::rbtn7Click);
    rbtn101 = MakeKey("rbtn101", QStringLiteral("TOL%"), {659, 80, 117, 38});
    connect(rbtn101, &QPushButton::clicked, this, &TFrmMain::rbtn101Click);
    rbtn3 = MakeKey("rbtn3", QStringLiteral("X/D/Q/θ/ESR"), {418, 122, 118, 38});
    connect(rbtn3, &QPushButton::clicked, this, &TFrmMain::rbtn3Click);
    rbtn12 = MakeKey("rbtn12", QStringLiteral("最大值"), {538, 122, 118, 38});
    connect(rbtn12, &QPushButton::clicked, this, &TFrmMain::rbtn12Click);
    RzButton1 = MakeKey("RzButton1", QStringLiteral("SPEED"), {659, 122, 117, 38});
    connect(RzButton1, &QPushButton::clicked, this, &TFrmMain::RzButton1Click);
    rbtn6 = MakeKey("rbtn6", QStringLiteral("DCR"), {418, 161, 118, 38});
    connect(rbtn6, &QPushButton::clicked, this, &TFrmMain::rbtn6Click);
    rbtn13 = MakeKey("rbtn13", QStringLiteral("最小值"), {538, 161, 118, 38});
    connect(rbtn13, &QPushButton::clicked, this, &TFrmMain::rbtn13Click);
    rbtn5 = MakeKey("rbtn5", QStringLiteral("-|(-"), {418, 201, 118, 38});
    connect(rbtn5, &QPushButton::clicked, this, &TFrmMain::rbtn5Click);
    rbtn14 = MakeKey("rbtn14", QStringLiteral("平均值"), {538, 201, 118, 38});
    connect(rbtn14, &QPushButton::clicked, this, &TFrmMain::rbtn14Click);

    // A plain QPushButton, not a TRzButton, so SetBtn never disables Close.
    rbtnq = new QPushButton(QStringLiteral("关闭"), this);
    rbtnq->setObjectName(QStringLiteral("rbtnq"));
    rbtnq->setGeometry(417, 315, 359, 33);
    connect(rbtnq, &QPushButton::clicked, this, &TFrmMain::rbtnQClick);

    // A plain push button as rbtnq, so that SetBtn leaves it usable: what was
    // recorded can be looked at while no meter is connected.
    rbtnTrend = new QPushButton(QStringLiteral("TREND"), this);
    rbtnTrend->setObjectName(QStringLiteral("rbtnTrend"));
    rbtnTrend->setGeometry(659, 161, 117, 38);
    connect(rbtnTrend, &QPushButton::clicked, this, &TFrmMain::rbtnTrendClick);
}

void TFrmMain::BuildDisplayPanel() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(-2, -1, 417, 349);
    SetColours(Panel1, kWhite, &kBlack);

    LLs888 = MakeLabel(Panel1, "LLs888", "测量显示", {8, 5, 119, 35}, {DisplayFont(), kWhite});
    // The title gets a filled fuchsia background instead of the panel's black.
    SetColours(LLs888, kWhite, &kFuchsia);
    // The indicators grow to the right with their text, so the bare panel
    // beside them still moves the window.
    const LabelLook indicator{DisplayFont(), kAqua};
    // Zero sizes: KeepSizedToText sizes these indicators to their text.
    LLs8881 = MakeLabel(Panel1, "LLs8881", "速度：", {120, 5, 0, 0}, indicator);
    LLs8882 = MakeLabel(Panel1, "LLs8882", "速度：", {207, 5, 0, 0}, indicator);
    LLs8883 = MakeLabel(Panel1, "LLs8883", "速度：", {334, 5, 0, 0}, indicator);
    KeepSizedToText({LLs8881, LLs8882, LLs8883});

    const LabelLook caption{CaptionFont(), kAqua};
    const LabelLook value{ValueFont(), kAqua};
    lbl4 = MakeLabel(Panel1, "lbl4", "频率：", {10, 51, 73, 27}, caption);
    cb4 = MakeDisplayList(Panel1, "cb4", {87, 51, 119, 28},
                          {"100000Hz", "120Hz", "200Hz", "400Hz", "800Hz", "1k", "2k", "4k", "8k",
                           "10k", "15k", "20k", "40K", "50K", "80K", "100K"});
    lbl2 = MakeLabel(Panel1, "lbl2", "电平：", {222, 51, 72, 27}, caption);
    cb2 = MakeDisplayList(Panel1, "cb2", {300, 51, 103, 28},
                          {"2V", "1.5V", "1V", "600mV", "300mV", "100mV"});
    lbl5 = MakeLabel(Panel1, "lbl5", "量程：", {10, 84, 73, 27}, caption);
    cb5 =
        MakeDisplayList(Panel1, "cb5", {87, 84, 119, 28}, {"AUTO", "100Ω", "1kΩ", "10kΩ", "100kΩ"});
    lbl3 = MakeLabel(Panel1, "lbl3", "偏置：", {222, 84, 72, 27}, caption);
    // Bias, nominal and tolerance controls start hidden; their texts only hold space in the
    // layout.
    bb33 = MakeLabel(Panel1, "bb33", "1Hz", {298, 85, 103, 27}, value);
    bb33->hide();
    lbl55 = MakeLabel(Panel1, "lbl55", "标称：", {10, 117, 77, 27}, caption);
    lbl55->hide();
    bb55 = MakeLabel(Panel1, "bb55", "-244.4KO", {87, 117, 119, 27}, value);
    bb55->hide();
    lbl66 = MakeLabel(Panel1, "lbl66", "容限：", {222, 118, 70, 27}, caption);
    lbl66->hide();
    cb6 = MakeDisplayList(Panel1, "cb6", {298, 116, 103, 28}, {"1%", "5%", "10%", "20%"});
    cb6->hide();

    // Every change of a list's text, chosen or typed; the program's own
    // writes into the lists block these signals.
    connect(cb4, &QComboBox::editTextChanged, this, &TFrmMain::cb4Change);
    connect(cb2, &QComboBox::editTextChanged, this, &TFrmMain::cb2Change);
    connect(cb5, &QComboBox::editTextChanged, this, &TFrmMain::cb5Change);
    // For these editable lists the handler sits on the text field, which receives the
    // double-click.
    OnDoubleClick(cb4, [this] { cb4DblClick(); });
    OnDoubleClick(cb2, [this] { cb2DblClick(); });
    OnDoubleClick(bb33, [this] { bb33DblClick(); });
    // Only the operator's choice of an entry sends a tolerance.
    connect(cb6, &QComboBox::activated, this, &TFrmMain::cb6Change);
    OnDoubleClick(bb55, [this] { bb55DblClick(); });
    OnDoubleClick(cb6, [this] { cb6DblClick(); });

    const auto bottomRight = Qt::AlignRight | Qt::AlignBottom;
    const LabelLook reading{ReadingFont(), kYellow, Qt::AlignLeft | Qt::AlignBottom};
    // The main reading, right- and bottom-aligned in a 93 pixel bold font.
    LLs2 = MakeLabel(Panel1, "LLs2", "870.7", {22, 161, 314, 89},
                     {CjkFont("黑体", 93, true), kYellow, bottomRight});
    LLs1 = MakeLabel(Panel1, "LLs1", "Rs", {342, 165, 59, 37}, reading);
    LLs3 = MakeLabel(Panel1, "LLs3", "KΩ", {342, 201, 59, 37}, reading);
    LLs4 = MakeLabel(Panel1, "LLs4", "XSR", {8, 255, 59, 37}, reading);
    LLs5 = MakeLabel(Panel1, "LLs5", "380.555", {55, 259, 130, 33},
                     {ReadingFont(), kYellow, bottomRight});
    LLs6 = MakeLabel(Panel1, "LLs6", "KΩ", {206, 255, 82, 37}, reading);

    shp2 = new QFrame(Panel1);
    shp2->setObjectName(QStringLiteral("shp2"));
    // A one-pixel silver line across the panel just above the status fields.
    shp2->setGeometry(-8, 315, 602, 1);
    SetColours(shp2, kSilver, &kSilver);
    bb1 = MakeStatusField(Panel1, "bb1", {-4, 317, 143, 30});
    bb2 = MakeStatusField(Panel1, "bb2", {140, 317, 141, 30});
    bb3 = MakeStatusField(Panel1, "bb3", {282, 317, 134, 30});
}

void TFrmMain::FormCreate() {
    // The builders' texts serve only the layout; every indicator and reading starts blank.
    for (QLabel* placeholder : {LLs1, LLs2, LLs3, LLs4, LLs5, LLs6, LLs8881, LLs8882, LLs8883}) {
        placeholder->clear();
    }
    // cb2 and cb4 lose their entries and their text.
    cb2->clear();
    cb2->clearEditText();
    bb33->clear();
    cb4->clear();
    cb4->clearEditText();

    // GetCom runs first so that GetPara finds the saved port in the freshly filled list.
    GetCom();
    GetPara();
    LLs888->setText(kDisplayTitle.shown());
    // The title is fitted once its language is set.
    FitCaptions({LLs888}, DisplayFont().pixelSize());

    // The value lists stay disabled until a meter is connected.
    for (QComboBox* list : {cb2, cb4, cb5}) {
        list->setEnabled(false);
    }
    // SetBtn(false) locks every key, the connect key included, so that key is unlocked again on
    // its own.
    SetBtn(false);
    rbtn1->setEnabled(true);
    rbtnq->setEnabled(true);
}

void TFrmMain::GetCom() {
    c1->clear();
    for (const lcr::PortEntry& port : lcr::ListSerialPorts()) {
        c1->addItem(QString::fromStdString(port.name), QByteArray::fromStdString(port.device));
    }
    FitItems(c1, kPortListPixels);
    // GetCom leaves nothing selected; at start-up GetPara then selects the saved port.
    c1->setCurrentIndex(-1);
}

void TFrmMain::GetPara() {
    const std::string path = SetIniPath();
    // comid is 1 when the file has none.
    lcr::gPara.comid = lcr::IniReadInt(path, kIniSection, "comid", 1);
    // The port is remembered by its name: numbers say nothing about which of
    // ttyS1, ttyUSB1 or ttyACM1 was meant.
    lcr::gPara.port = lcr::IniReadString(path, kIniSection, "port").value_or("");
    // An empty name means no saved port; a name not in the list also leaves nothing selected, as
    // SavedPortIndex then gives -1.
    c1->setCurrentIndex(lcr::gPara.port.empty() ? -1 : SavedPortIndex(*c1, lcr::gPara.port));
    // Whatever the file holds, the program starts in English.
    lcr::gPara.lang = 1;
    SetMainLang();
}

void TFrmMain::SetMainLang() {
    struct Caption {
        QWidget* control;
        lcr::LangText text;
    };
    // Each entry pairs a control with both of its texts; SetCaption skips controls that are
    // neither button nor label.
    const Caption captions[] = {
        {rbtnq, {"关闭", "Close"}},  {rbtn1, {"连接设备", "Connecting device"}},
        {rbtn10, {"保持", "HOLD"}},  {rbtn12, {"最大值", "MAX"}},
        {rbtn13, {"最小值", "MIN"}}, {rbtn14, {"平均值", "AVG"}},
        {rbtn8, {"设置", "SET"}},    {lbl2, {"电平:", "LEVEL:"}},
        {lbl3, {"偏置:", "BIAS:"}},  {lbl4, {"频率:", "FREQ:"}},
        {lbl5, {"量程:", "RANGE:"}},
    };
    for (const Caption& caption : captions) {
        SetCaption(caption.control, caption.text.shown());
    }
    // The hidden lbl55 and lbl66 are fitted too, so the whole group shares one size when they
    // appear.
    FitCaptions({lbl2, lbl3, lbl4, lbl5, lbl55, lbl66}, CaptionFont().pixelSize());
}

void TFrmMain::SavePara() {
    // A settings file that cannot be written only costs the choice at the next start.
    lcr::IniWrite(SetIniPath(), kIniSection,
                  {{"comid", std::to_string(lcr::gPara.comid)},
                   {"lang", std::to_string(lcr::gPara.lang)},
                   {"defa", std::to_string(lcr::gPara.defa)},
                   {"port", lcr::gPara.port}});
}

void TFrmMain::SetBtn(bool Flag) {
    // Direct children only: dialogs parented to this window have keys of their own.
    // While the meter is lost only the connect key, which disconnects, is unlocked.
    for (TRzButton* key : findChildren<TRzButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        // With Flag true every key is enabled unless the port is lost; with Flag false every key
        // is disabled.
        key->setEnabled(Flag && (!mPortLost || key == rbtn1));
    }
    // Runs pending events so the new key states are painted before the caller goes on.
    QCoreApplication::processEvents();
}

bool TFrmMain::MeterConnected() {
    // Any nonzero comstate counts as connected.
    return lcr::gPara.comstate != 0;
}

// The frame ends HOLD and locks the keys as it starts; its destructor unlocks them and shows a
// stored report, on every way out of a click handler.
TFrmMain::ButtonFrame::ButtonFrame(TFrmMain& window) : mWindow(window) {
    lcr::gHoldOn = false;
    mWindow.SetBtn(false);
}

TFrmMain::ButtonFrame::~ButtonFrame() {
    mWindow.SetBtn(true);
    mWindow.ShowLateReport();
}

void TFrmMain::ShowLateReport() {
    // The report is taken out in any case, so each one is shown at most once and none is left
    // behind while closing.
    const std::optional<QString> text = std::exchange(mNotAnInteger, std::nullopt);
    // A window that is closing has no one left to tell.
    if (text && !mClosing) {
        ShowNotAnInteger(this, *text);
    }
}

void TFrmMain::DelayResponsive(int ms) {
    // Waits the given milliseconds while the event loop keeps running.
    lcr::LetEventsRunFor(std::chrono::milliseconds(ms));
}

std::string TFrmMain::SelectedPortDevice() const {
    // An empty device when no port is selected.
    return c1->currentIndex() < 0 ? std::string()
                                  : c1->currentData(kDeviceRole).toByteArray().toStdString();
}

void TFrmMain::c1DropDown() {
    GetCom();
}

void TFrmMain::c1Click(int index) {
    const std::string name = c1->itemText(index).toStdString();
    lcr::gPara.port = name;
    // comid is derived from the chosen name, and both are saved at once.
    lcr::gPara.comid = lcr::PortNumber(name);
    SavePara();
}

void TFrmMain::rbtnQClick() {
    close();
}

void TFrmMain::tact1Execute() {
    close();
}

const QWidget* TFrmMain::MoveHandleAt(QPoint pos) const {
    // childAt gives the deepest child under the point. The bare background returns the window
    // itself, Panel1 or the title returns that widget, and any other child gives nullptr, so
    // nothing moves.
    const QWidget* pressed = childAt(pos);
    if (pressed == nullptr) {
        return this;
    }
    return pressed == Panel1 || pressed == LLs888 ? pressed : nullptr;
}

// Labels and the panel ignore presses, so a press on any of them arrives here;
// only the bare background, the bare panel and the display title move the window.
void TFrmMain::mousePressEvent(QMouseEvent* event) {
    // The press position is in window coordinates, as childAt expects.
    const QWidget* handle = MoveHandleAt(event->position().toPoint());
    if (handle == this) {
        FormMouseDown();
    } else if (handle == Panel1) {
        Panel1MouseDown();
    } else if (handle == LLs888) {
        LLs888MouseDown();
    }
}

void TFrmMain::FormMouseDown() {
    StartMove();
}

void TFrmMain::Panel1MouseDown() {
    StartMove();
}

void TFrmMain::LLs888MouseDown() {
    StartMove();
}

void TFrmMain::StartMove() {
    // There is no handle before the window has a native window; the window system then drags the
    // frameless window.
    if (QWindow* window = windowHandle()) {
        window->startSystemMove();
    }
}
