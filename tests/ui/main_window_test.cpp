/*
 * Exercises the main window TFrmMain against a scratch folder set as the program's folder, so that
 * Set.ini and the ports/ links live there. The tests cover captions in both languages, the
 * start-up state of controls, which keys SetBtn toggles, the port list filled from links to
 * pseudo-terminals, how Set.ini is read at start-up and rewritten when a port is picked, the fixed
 * layout, plain-text labels, the trend window, closing, and which areas drag the window. The
 * window reads and writes the shared lcr::gPara, so the fixture resets shared state before each
 * test, and tests that loop over cases reset it again for each case.
 */
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "main_window.h"
#include "program_dir.h"
#include "rz_button.h"
#include "shared_state.h"

namespace {

// The fourteen TRzButton keys that SetBtn switches together; the start-up test expects rbtn1 to be
// the only one of them enabled.
const char* const kKeys[] = {"rbtn1",  "rbtn2",  "rbtn3",   "rbtn4",    "rbtn5",
                             "rbtn6",  "rbtn7",  "rbtn8",   "rbtn10",   "rbtn12",
                             "rbtn13", "rbtn14", "rbtn101", "RzButton1"};

struct CaptionRow {
    const char* control;
    const char* chinese;
    const char* english;
};

// SetMainLang picks a column by lcr::gPara.lang: 0 shows the Chinese column and 1 the English one,
// as the two language tests check.
const CaptionRow kCaptions[] = {
    {"rbtnq", "关闭", "Close"},  {"rbtn1", "连接设备", "Connecting device"},
    {"rbtn10", "保持", "HOLD"},  {"rbtn12", "最大值", "MAX"},
    {"rbtn13", "最小值", "MIN"}, {"rbtn14", "平均值", "AVG"},
    {"rbtn8", "设置", "SET"},    {"lbl2", "电平:", "LEVEL:"},
    {"lbl3", "偏置:", "BIAS:"},  {"lbl4", "频率:", "FREQ:"},
    {"lbl5", "量程:", "RANGE:"},
};

// Each control named in kCaptions is either a button or a label, so the label cast is reached only
// for labels.
QString CaptionOf(const QWidget* control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    return qobject_cast<const QLabel*>(control)->text();
}

class MainWindowTest : public ::testing::Test {
  protected:
    // Points the program folder at the scratch home, so that Set.ini and ports/ are looked up
    // there.
    void SetUp() override {
        lcr::ResetSharedState();
        ASSERT_TRUE(home.isValid());
        lcr::SetProgramDir(home.path().toStdString());
    }

    // Closes every pseudo-terminal end AddPort opened; they stay open until here so that the links
    // point at live devices for the whole test.
    void TearDown() override {
        lcr::SetProgramDir("");
        for (const int fd : ptyEnds) {
            ::close(fd);
        }
    }

    std::string IniPath() const { return home.filePath("Set.ini").toStdString(); }

    // The old file is removed first, so that std::nullopt really means no Set.ini rather than a
    // leftover from an earlier case.
    void WriteIni(const std::optional<std::string>& text) {
        std::filesystem::remove(IniPath());
        if (text) {
            std::ofstream(IniPath(), std::ios::binary) << *text;
        }
    }

    // Returns std::nullopt when the file cannot be opened, so a test can compare the file after
    // the run with the optional it wrote, missing file included.
    std::optional<std::string> ReadIni() const {
        std::ifstream file(IniPath(), std::ios::binary);
        if (!file) {
            return std::nullopt;
        }
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // A virtual meter's port: a link in ports/ to a fresh pseudo-terminal,
    // as the simulator publishes it. Returns the link's path.
    std::string AddPort(const std::string& name) {
        int master = -1;
        int slave = -1;
        char device[256] = {};
        // Both ends are kept open: the link must lead to a terminal that can still be opened when
        // the window lists and picks it.
        if (::openpty(&master, &slave, device, nullptr, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        ptyEnds.insert(ptyEnds.end(), {master, slave});
        const auto ports = std::filesystem::path(home.path().toStdString()) / "ports";
        std::filesystem::create_directories(ports);
        // create_symlink throws if the name already exists, so each name can be added once per
        // test.
        std::filesystem::create_symlink(device, ports / name);
        return (ports / name).string();
    }

    template <typename T>
    static T* Find(const QWidget& window, const char* name) {
        // Throwing with the control's name makes a missing control fail the test, instead of
        // leaving a null pointer to crash on later.
        T* control = window.findChild<T*>(QString::fromLatin1(name));
        if (control == nullptr) {
            throw std::runtime_error(std::string("no control ") + name);
        }
        return control;
    }

    static QWidget* Control(const QWidget& window, const char* name) {
        return Find<QWidget>(window, name);
    }

    // Picks `name` the way the operator does: opens the list, then Enter on the entry.
    static void PickPort(TFrmMain& window, const QString& name) {
        auto* c1 = Find<QComboBox>(window, "c1");
        c1->showPopup();
        const int index = c1->findText(name);
        // ASSERT_GE here returns from PickPort only; the calling test goes on after a failure.
        ASSERT_GE(index, 0) << name.toStdString();
        QAbstractItemView* list = c1->view();
        list->setCurrentIndex(c1->model()->index(index, 0));
        // Enter on the popup's list commits the entry as the operator does, which is what triggers
        // the save.
        QTest::keyClick(list, Qt::Key_Return);
    }

    static QPoint CentreInWindow(const QWidget& window, const char* name) {
        const QWidget* control = Control(window, name);
        // Maps the control's centre into window coordinates, which is what MoveHandleAt takes.
        return control->mapTo(&window, control->rect().center());
    }

    QTemporaryDir home;
    std::vector<int> ptyEnds;
};

TEST_F(MainWindowTest, StartsInEnglishWhateverSetIniHolds) {
    const std::optional<std::string> files[] = {
        std::nullopt,
        "[Param Info]\ncomid=3\nlang=0\n",
        "[Param Info]\r\nlang=0\r\n",
        "[Param Info]\nlang=1\n",
        "[Param Info]\nlang=zh\n",
    };
    for (const auto& file : files) {
        // value_or gives the trace a label for the missing-file case.
        SCOPED_TRACE(file.value_or("(no Set.ini)"));
        lcr::ResetSharedState();
        WriteIni(file);

        TFrmMain window;

        // Even a saved lang=0 or an unreadable value leaves the language at 1, English.
        EXPECT_EQ(lcr::gPara.lang, 1);
        for (const CaptionRow& row : kCaptions) {
            EXPECT_EQ(CaptionOf(Control(window, row.control)), QString::fromUtf8(row.english))
                << row.control;
        }
        EXPECT_EQ(Find<QLabel>(window, "LLs888")->text(), "Display");
        // A missing file must stay missing (std::nullopt equals std::nullopt), and an existing one
        // must stay byte for byte the same.
        EXPECT_EQ(ReadIni(), file) << "start-up writes nothing";
    }
}

TEST_F(MainWindowTest, SetMainLangWithLanguageZeroShowsTheChineseColumn) {
    TFrmMain window;
    lcr::gPara.lang = 0;
    window.SetMainLang();
    for (const CaptionRow& row : kCaptions) {
        EXPECT_EQ(CaptionOf(Control(window, row.control)), QString::fromUtf8(row.chinese))
            << row.control;
    }
    // Not language-dependent.
    EXPECT_EQ(Find<QPushButton>(window, "rbtn5")->text(), "-|(-");
    // The colon in this label's text is the full-width one, unlike the lbl2 to lbl5 captions.
    EXPECT_EQ(Find<QLabel>(window, "lbl55")->text(), "标称：");
}

TEST_F(MainWindowTest, CaptionsFitTheirControlsInBothLanguages) {
    TFrmMain window;
    for (const int lang : {0, 1}) {
        lcr::gPara.lang = lang;
        window.SetMainLang();
        for (const QPushButton* button : window.findChildren<QPushButton*>()) {
            // Text must leave at least 8 pixels of the button's width free: a 100-pixel button
            // holds text up to 92 pixels wide.
            const int needed = QFontMetrics(button->font()).horizontalAdvance(button->text());
            EXPECT_LE(needed, button->width() - 8)
                << button->objectName().toStdString() << " lang " << lang;
        }
        for (const char* name : {"lbl2", "lbl3", "lbl4", "lbl5", "lbl55", "lbl66", "LLs888"}) {
            const QLabel* label = Find<QLabel>(window, name);
            // The ink rectangle of the text must end inside the label, and its pixel size may not
            // fall below 20 in either language.
            const QRect ink = QFontMetrics(label->font()).boundingRect(label->text());
            EXPECT_LT(ink.right(), label->width()) << name << " lang " << lang;
            EXPECT_GE(label->font().pixelSize(), 20) << name << " stays legible";
        }
    }
}

TEST_F(MainWindowTest, StartUpClearsTheDisplayAndLeavesPortConnectAndCloseUsable) {
    TFrmMain window;

    for (const char* name : {"LLs1", "LLs2", "LLs3", "LLs4", "LLs5", "LLs6", "LLs8881", "LLs8882",
                             "LLs8883", "bb33"}) {
        EXPECT_TRUE(Find<QLabel>(window, name)->text().isEmpty()) << name;
    }
    for (const char* name : {"cb2", "cb4"}) {
        EXPECT_EQ(Find<QComboBox>(window, name)->count(), 0) << name;
        EXPECT_TRUE(Find<QComboBox>(window, name)->currentText().isEmpty()) << name;
    }
    EXPECT_EQ(Find<QComboBox>(window, "cb5")->count(), 5);
    EXPECT_EQ(Find<QComboBox>(window, "cb6")->currentText(), "1%");
    for (const char* name : {"cb2", "cb4", "cb5"}) {
        EXPECT_FALSE(Control(window, name)->isEnabled()) << name;
    }
    for (const char* name : kKeys) {
        // Of the keys, only rbtn1 starts enabled; every other key waits for a connection.
        EXPECT_EQ(Control(window, name)->isEnabled(), std::string_view(name) == "rbtn1") << name;
    }
    EXPECT_TRUE(Control(window, "rbtnq")->isEnabled());
    EXPECT_TRUE(Control(window, "c1")->isEnabled());
    for (const char* name : {"bb33", "lbl55", "bb55", "lbl66", "cb6"}) {
        EXPECT_TRUE(Control(window, name)->isHidden()) << name;
    }
}

TEST_F(MainWindowTest, SetBtnTogglesExactlyTheFourteenKeys) {
    TFrmMain window;
    QSet<QString> keys;
    // Gathering every TRzButton child makes any key added later show up as a difference from
    // kKeys.
    for (const TRzButton* key : window.findChildren<TRzButton*>()) {
        keys.insert(key->objectName());
    }
    QSet<QString> expected;
    for (const char* name : kKeys) {
        expected.insert(QString::fromLatin1(name));
    }
    EXPECT_EQ(keys, expected);

    // After start-up the lists are disabled and rbtnq and c1 enabled: SetBtn
    // must move none of them in either direction.
    const char* untouched[] = {"rbtnq", "rbtnTrend", "c1", "cb2", "cb4", "cb5", "cb6"};
    std::vector<bool> before;
    for (const char* name : untouched) {
        before.push_back(Control(window, name)->isEnabled());
    }
    // True, false and true again check both directions and a repeated call.
    for (const bool flag : {true, false, true}) {
        window.SetBtn(flag);
        for (const char* name : kKeys) {
            EXPECT_EQ(Control(window, name)->isEnabled(), flag) << name;
        }
        for (size_t i = 0; i < std::size(untouched); ++i) {
            EXPECT_EQ(Control(window, untouched[i])->isEnabled(), before[i]) << untouched[i];
        }
    }
}

TEST_F(MainWindowTest, SavedPortIsSelectedByName) {
    const std::string first = AddPort("sim-A1");
    const std::string second = AddPort("sim-B2");
    struct Case {
        std::optional<std::string> file;
        const char* selected;
        std::string device;
        int comid;
        const char* port;
    };
    // Case-insensitive matching selects sim-B2 for SIM-b2, yet lcr::gPara.port keeps the text as
    // saved; an unknown name selects nothing, keeps index -1 and an empty device, and comid falls
    // back to 1 when the file does not give it.
    const Case cases[] = {
        {"[Param Info]\ncomid=2\nport=sim-B2\n", "sim-B2", second, 2, "sim-B2"},
        // The name is matched without regard to case.
        {"[Param Info]\nport=SIM-b2\n", "sim-B2", second, 1, "SIM-b2"},
        {"[param info]\r\nPORT = sim-A1\r\n", "sim-A1", first, 1, "sim-A1"},
        {"[Param Info]\ncomid=9\nport=unplugged\n", "", "", 9, "unplugged"},
        {"[Param Info]\ncomid=2\n", "", "", 2, ""},
        {std::nullopt, "", "", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.value_or("(no Set.ini)"));
        lcr::ResetSharedState();
        WriteIni(c.file);

        TFrmMain window;

        const auto* c1 = Find<QComboBox>(window, "c1");
        const QStringList links = {"sim-A1", "sim-B2"};
        ASSERT_GE(c1->count(), 2);
        // The links come last in the list, after any hardware ports, so they are checked by their
        // position from the end.
        EXPECT_EQ(c1->itemText(c1->count() - 2), links[0]) << "links follow any hardware port";
        EXPECT_EQ(c1->itemText(c1->count() - 1), links[1]);
        EXPECT_EQ(c1->currentText(), c.selected);
        EXPECT_EQ(c1->currentIndex() < 0, std::string_view(c.selected).empty());
        EXPECT_EQ(window.SelectedPortDevice(), c.device);
        EXPECT_EQ(lcr::gPara.comid, c.comid);
        EXPECT_EQ(lcr::gPara.port, c.port);
    }
}

TEST_F(MainWindowTest, ASavedPortNameThatDiffersInCaseOnlyPrefersTheExactOne) {
    AddPort("sim-m1");
    AddPort("SIM-M1");
    // With both spellings present, each saved name must select its own exact entry, not the first
    // match that ignores case.
    for (const char* saved : {"sim-m1", "SIM-M1"}) {
        SCOPED_TRACE(saved);
        WriteIni("[Param Info]\r\nport=" + std::string(saved) + "\r\n");

        TFrmMain window;

        EXPECT_EQ(Find<QComboBox>(window, "c1")->currentText(), saved);
    }
}

TEST_F(MainWindowTest, PickingAPortWritesSetIniAndKeepsEveryOtherLine) {
    const std::string device = AddPort("sim-A7");
    struct Case {
        const char* name;
        std::optional<std::string> before;
        int comidRead;
        std::string after;
    };
    // Taking sizeof minus one keeps the embedded NUL byte and the garbage after it in the test
    // text.
    const char damaged[] = "\x01\x02[Param Info\ncomid=seven\n\0garbage";
    const std::string damagedText(damaged, sizeof damaged - 1);
    // Damaged text is kept as is and a section is appended after a new line end; in a file with
    // other sections the keys are replaced where they stand, Comid is rewritten as comid, and the
    // missing defa and port go after the section's last key, before its blank line.
    const Case cases[] = {
        {"missing", std::nullopt, 1,
         "[Param Info]\r\ncomid=7\r\nlang=1\r\ndefa=0\r\nport=sim-A7\r\n"},
        {"damaged", damagedText, 1,
         damagedText + "\n[Param Info]\ncomid=7\nlang=1\ndefa=0\nport=sim-A7\n"},
        {"other sections, CR LF",
         "[Other]\r\nx=1\r\n\r\n[PARAM INFO]\r\nlang=0\r\nComid=3\r\nkeep=me\r\n\r\n[Tail]\r\n"
         "y=2\r\n",
         3,
         "[Other]\r\nx=1\r\n\r\n[PARAM INFO]\r\nlang=1\r\ncomid=7\r\nkeep=me\r\ndefa=0\r\n"
         "port=sim-A7\r\n\r\n[Tail]\r\ny=2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lcr::ResetSharedState();
        WriteIni(c.before);
        TFrmMain window;
        window.show();
        // comid=seven reads as the default 1, and the damaged file's unclosed bracket is not taken
        // as a section header.
        EXPECT_EQ(lcr::gPara.comid, c.comidRead);

        PickPort(window, "sim-A7");

        EXPECT_EQ(ReadIni(), c.after);
        EXPECT_EQ(lcr::gPara.comid, 7);
        EXPECT_EQ(lcr::gPara.port, "sim-A7");
        EXPECT_EQ(window.SelectedPortDevice(), device);
    }
}

// Opening the popup fills the list again, so a link made after start-up appears, and it clears the
// shown choice; closing the popup without a pick changes neither lcr::gPara nor the file.
TEST_F(MainWindowTest, OpeningThePortListRefillsItAndForgetsTheShownChoice) {
    AddPort("sim-A1");
    const std::string file = "[Param Info]\ncomid=1\nlang=1\ndefa=0\nport=sim-A1\n";
    WriteIni(file);
    TFrmMain window;
    window.show();
    auto* c1 = Find<QComboBox>(window, "c1");
    ASSERT_EQ(c1->currentText(), "sim-A1");

    AddPort("sim-B2");
    c1->showPopup();
    EXPECT_GE(c1->findText("sim-B2"), 0) << "a port attached after start-up is listed";
    EXPECT_EQ(c1->currentIndex(), -1);
    c1->hidePopup();

    EXPECT_EQ(c1->currentIndex(), -1);
    EXPECT_EQ(lcr::gPara.port, "sim-A1");
    EXPECT_EQ(lcr::gPara.comid, 1);
    EXPECT_EQ(ReadIni(), file) << "closing the list without a choice writes nothing";
}

TEST_F(MainWindowTest, WindowAndControlsSitWhereTheLayoutPutsThem) {
    TFrmMain window;
    EXPECT_EQ(window.size(), QSize(777, 348));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "fixed size";
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.windowTitle(), ".");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window's centre must lie within 2 pixels (Manhattan distance) of the centre of the
    // primary screen's free area.
    EXPECT_LE((window.geometry().center() - screen.center()).manhattanLength(), 2);

    struct Place {
        const char* name;
        bool onPanel;
        QRect place;
    };
    // Places flagged onPanel are in Panel1's coordinates; the others are in the window's own.
    const Place places[] = {
        {"c1", false, {418, 0, 119, 35}},       {"rbtn1", false, {538, 0, 238, 35}},
        {"rbtn8", false, {659, 38, 117, 38}},   {"rbtn6", false, {418, 161, 118, 38}},
        {"rbtn14", false, {538, 201, 118, 38}}, {"rbtnq", false, {417, 315, 359, 33}},
        {"Panel1", false, {-2, -1, 417, 349}},  {"LLs888", true, {8, 5, 119, 35}},
        {"cb4", true, {87, 51, 119, 28}},       {"cb2", true, {300, 51, 103, 28}},
        {"bb33", true, {298, 85, 103, 27}},     {"LLs2", true, {22, 161, 314, 89}},
        {"LLs5", true, {55, 259, 130, 33}},     {"shp2", true, {-8, 315, 602, 1}},
        {"bb3", true, {282, 317, 134, 30}},     {"rbtnTrend", false, {659, 161, 117, 38}},
    };
    const QWidget* panel = Control(window, "Panel1");
    for (const Place& p : places) {
        const QWidget* control = Control(window, p.name);
        EXPECT_EQ(control->geometry(), p.place) << p.name;
        EXPECT_EQ(control->parentWidget(), p.onPanel ? panel : &window) << p.name;
    }
    EXPECT_EQ(Find<QLabel>(window, "LLs2")->font().pixelSize(), 93);
    EXPECT_EQ(Find<QLabel>(window, "LLs2")->alignment(), Qt::AlignRight | Qt::AlignBottom);
    EXPECT_EQ(Find<QComboBox>(window, "c1")->font().pixelSize(), 20);
    EXPECT_FALSE(Find<QComboBox>(window, "c1")->isEditable());
    EXPECT_EQ(Control(window, "Panel1")->palette().color(QPalette::Window), QColor(Qt::black));
}

// Labels show readings, replies and names from files: every one, including any
// added later, must take its text literally (made by lcr::MakeLabel).
TEST_F(MainWindowTest, EveryLabelShowsItsTextAsPlainText) {
    TFrmMain window;
    const QList<QLabel*> labels = window.findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    for (const QLabel* label : labels) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
}

// The trend key is a plain button, not a TRzButton, so SetBtn(false) leaves it usable; its caption
// is TREND in both languages.
TEST_F(MainWindowTest, TheTrendKeyOpensOneTrendWindowWhileTheOtherKeysAreLocked) {
    TFrmMain window;
    window.show();
    auto* key = Find<QPushButton>(window, "rbtnTrend");
    EXPECT_EQ(qobject_cast<TRzButton*>(key), nullptr) << "SetBtn must not lock it";
    for (const int lang : {0, 1}) {
        lcr::gPara.lang = lang;
        window.SetMainLang();
        EXPECT_EQ(key->text(), "TREND") << "lang " << lang;
    }
    window.SetBtn(false);
    ASSERT_TRUE(key->isEnabled());

    // A click opens one child named FrmTrend that is a separate, framed, resizable window whose
    // labels all show plain text.
    QTest::mouseClick(key, Qt::LeftButton);
    const QList<QWidget*> opened = window.findChildren<QWidget*>(QStringLiteral("FrmTrend"));
    ASSERT_EQ(opened.size(), 1);
    QWidget* trend = opened.front();
    EXPECT_TRUE(trend->isVisible());
    EXPECT_TRUE(trend->isWindow()) << "a window of its own";
    EXPECT_FALSE(trend->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_LT(trend->minimumWidth(), trend->width()) << "resizable";
    EXPECT_EQ(trend->windowTitle(), "Trend");
    EXPECT_EQ(Find<QLabel>(*trend, "lblSeries")->text(), "No readings yet");
    const QList<QLabel*> labels = trend->findChildren<QLabel*>();
    ASSERT_GT(labels.size(), 20);
    for (const QLabel* label : labels) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }

    // Closed and opened again: the same window, not a second one.
    trend->close();
    // A second click after closing shows the same trend window again; the list of children must
    // still be the one found before.
    QTest::mouseClick(key, Qt::LeftButton);
    EXPECT_EQ(window.findChildren<QWidget*>(QStringLiteral("FrmTrend")), opened);
    EXPECT_TRUE(trend->isVisible());
}

TEST_F(MainWindowTest, EscapeAndTheCloseButtonCloseTheWindow) {
    {
        TFrmMain window;
        window.show();
        window.activateWindow();
        // Escape only reaches the window once it is the active window, so the test waits for that
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
    }
    {
        TFrmMain window;
        window.show();
        QTest::mouseClick(Find<QPushButton>(window, "rbtnq"), Qt::LeftButton);
        EXPECT_FALSE(window.isVisible());
    }
}

TEST_F(MainWindowTest, OnlyBackgroundPanelAndTitleMoveTheWindow) {
    TFrmMain window;
    const QWidget* panel = Control(window, "Panel1");
    const QPoint bareWindow(700, 260);  // below the keys, above the close button
    const QPoint barePanel(393, 269);   // right of the secondary unit, panel (395, 270)
    // MoveHandleAt returns the widget that drags the window at a point, or nullptr where the point
    // lies on a control that keeps the mouse.
    EXPECT_EQ(window.MoveHandleAt(bareWindow), &window);
    EXPECT_EQ(window.MoveHandleAt(barePanel), panel);
    EXPECT_EQ(window.MoveHandleAt(CentreInWindow(window, "LLs888")), Control(window, "LLs888"));
    for (const char* name :
         {"LLs2", "LLs1", "LLs5", "lbl4", "bb1", "cb5", "c1", "rbtn1", "rbtn7"}) {
        EXPECT_EQ(window.MoveHandleAt(CentreInWindow(window, name)), nullptr) << name;
    }
}

// The indicators are as wide as their text, whoever writes it: the bare
// panel beside the text moves the window, the text does not.
TEST_F(MainWindowTest, TheIndicatorsGrowWithTheirText) {
    TFrmMain window;
    window.show();
    const QWidget* panel = Control(window, "Panel1");
    struct Shown {
        const char* name;
        std::vector<const char*> texts;
    };
    const Shown shown[] = {
        {"LLs8881", {"USB", "RMT"}},
        {"LLs8882", {"主参自动"}},
        {"LLs8883", {"SLOW", "中速"}},
    };
    for (const auto& [name, texts] : shown) {
        auto* indicator = Find<QLabel>(window, name);
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(name) + " " + text);
            indicator->setText(QString::fromUtf8(text));
            // Processing events lets the label take its new size before it is measured.
            QCoreApplication::processEvents();

            EXPECT_EQ(indicator->size(), indicator->sizeHint());
            const QPoint onText = CentreInWindow(window, name);
            EXPECT_EQ(window.MoveHandleAt(onText), nullptr);
            // A point 2 pixels past the indicator's right edge, 10 pixels down, lies on bare panel
            // and so must drag the window.
            const QPoint beside = indicator->mapTo(&window, QPoint(indicator->width() + 2, 10));
            EXPECT_EQ(window.MoveHandleAt(beside), panel);
        }
        // Cleared so that the next indicator is checked with no text left in this one.
        indicator->clear();
    }
}

}  // namespace
