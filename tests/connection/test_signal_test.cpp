// The frequency, level and range lists, the bias value and the SPEED key
// against the simulated meter, with the value dialogs they open.
#include <QCursor>
#include <QLineEdit>

#include "connection_fixture.h"
#include "list_texts.h"  // ShowListText: cb4 set as the read-back sets it

namespace lcr::testing {
namespace {

using Commands = std::vector<std::string>;

class TestSignalTest : public ConnectionTest {
  protected:
    void ConnectTo(const std::string& model) {
        PlugIn(model);
        OpenWindow();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        Connect();
        meter->clearTrace();
    }

    // Keys typed as the operator types them: each to whatever has the focus then.
    void Type(const char* list, const QString& text) {
        auto* edit = Find<QComboBox>(list)->lineEdit();
        edit->setFocus();
        edit->selectAll();
        for (const QChar c : text) {
            // QTest names keys by ASCII only; "Ω" comes as a key that types it.
            QTest::sendKeyEvent(
                QTest::Click, QApplication::focusWidget(),
                c.unicode() < 0x80 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown, QString(c),
                Qt::NoModifier);
        }
    }
};

TEST_F(TestSignalTest, ChoosingAnEntrySendsItsCommand) {
    ConnectTo("QM712");
    struct Case {
        const char* list;
        const char* entry;
        const char* command;
        bool focusToClose;
    };
    const Case cases[] = {
        {"cb4", "10kHz", "FREQuency:CW 10000", true},
        {"cb4", "120Hz", "FREQuency:CW 120", true},
        {"cb2", "300mV", "VOLTage:LEVel 300", false},
        {"cb5", "1kΩ", "FUNCtion:IMPedance:RANGe 1000", false},
        {"cb5", "AUTO", "FUNCtion:IMPedance:RANGe AUTO", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Find<QWidget>(c.list)->setFocus();
        meter->clearTrace();

        ChooseEntry(c.list, QString::fromUtf8(c.entry));

        EXPECT_EQ(Sent(), Commands{c.command});
        EXPECT_EQ(window->focusWidget() == Find<QWidget>("rbtnq"), c.focusToClose);
    }
    // The meter took them: its read-back now shows them.
    window->ReadOther();
    EXPECT_EQ(Caption("cb4"), "120Hz");
    EXPECT_EQ(Caption("cb2"), "300mV");
    EXPECT_EQ(Caption("cb5"), "AUTO");
}

TEST_F(TestSignalTest, TypingSendsAsTheTextStands) {
    ConnectTo("QM713");
    struct Case {
        const char* list;
        const char* typed;
        Commands sent;
    };
    const Case cases[] = {
        // Only a whole entry is a range.
        {"cb5", "10kΩ", {"FUNCtion:IMPedance:RANGe 10000"}},
        // Every key sends the text less its unit's two characters.
        {"cb2",
         "80mV",
         {"VOLTage:LEVel ", "VOLTage:LEVel ", "VOLTage:LEVel 8", "VOLTage:LEVel 80"}},
        // The first key already sends, and the focus leaves the list.
        {"cb4", "120", {"FREQuency:CW 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        meter->clearTrace();

        Type(c.list, QString::fromUtf8(c.typed));

        EXPECT_EQ(Sent(), c.sent);
    }
    EXPECT_EQ(window->focusWidget(), Find<QWidget>("rbtnq"));
}

TEST_F(TestSignalTest, AFrequencyTextThatIsNoNumberIsReportedAndNotSent) {
    ConnectTo("QM713");
    MessageBoxes boxes;
    ValueDialogs dialogs;

    Type("cb4", "k");
    DoubleClick("cb4");

    EXPECT_EQ(boxes.texts(), (QStringList{"'k' is not a valid floating point value",
                                          "'k' is not a valid floating point value"}));
    EXPECT_TRUE(dialogs.opened().empty());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TestSignalTest, SpeedStepsFromTheShownCaption) {
    ConnectTo("QM713");
    struct Case {
        int lang;
        const char* shown;
        const char* reply;  // nullptr: the meter's own
        const char* command;
        const char* after;
    };
    const Case cases[] = {
        {1, "FAST", nullptr, "APERture MED", "MED"},
        {1, "MED", nullptr, "APERture SLOW", "SLOW"},
        {1, "SLOW", nullptr, "APERture FAST", "FAST"},
        {0, "中速", nullptr, "APERture SLOW", "慢速"},
        {0, "快速", nullptr, "APERture MED", "中速"},
        // A reply other than "exec success" is taken as the speed word.
        {1, "FAST", "SLOW", "APERture MED", "SLOW"},
        {1, "FAST", "exec err", "APERture MED", "FAST"},
        // No speed shown yet: nothing to step from.
        {1, "", nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + " / " + (c.reply ? c.reply : "meter"));
        gPara.lang = c.lang;
        Find<QLabel>("LLs8883")->setText(QString::fromUtf8(c.shown));
        for (const char* command : {"APERture FAST", "APERture MED", "APERture SLOW"}) {
            meter->setReply(command, c.reply ? c.reply : "exec success");
        }
        Find<QWidget>("cb5")->setFocus();
        meter->clearTrace();

        Click("RzButton1");

        EXPECT_EQ(Sent(), c.command ? Commands{c.command} : Commands{});
        EXPECT_EQ(Caption("LLs8883"), QString::fromUtf8(c.after));
        EXPECT_EQ(window->focusWidget(), Find<QWidget>("rbtnq"));
    }
}

TEST_F(TestSignalTest, TheFrequencyDialogIsOnlyForTheFreeFrequencyModels) {
    struct Case {
        const char* model;
        QLocale locale;
        const char* shown;   // cb4 before
        const char* opened;  // edt1 as the dialog opens
        const char* typed;   // nullptr: no dialog
        const char* after;   // cb4 afterwards
    };
    const QLocale german(QLocale::German, QLocale::Germany);
    const Case cases[] = {
        {"QM713", QLocale::c(), "1kHz", "1000", "12345", "12.345kHz"},
        {"HALDEN 6182", QLocale::c(), "120Hz", "120", "500", "500Hz"},
        // The list's text and the dialog's value both in the locale's decimals.
        {"QM713", german, "1,5kHz", "1500", "1250", "1,25kHz"},
        {"QM711", QLocale::c(), "1kHz", nullptr, nullptr, "1kHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        ResetSharedState();
        QLocale::setDefault(c.locale);
        ConnectTo(c.model);
        ShowListText(Find<QComboBox>("cb4"), QString::fromUtf8(c.shown));
        QCursor::setPos(500, 400);
        ValueDialogs dialogs([&](ValueDialog& dialog) { TypeAndConfirm(dialog, c.typed); });

        DoubleClick("cb4");

        if (c.typed == nullptr) {
            EXPECT_TRUE(dialogs.opened().empty());
            EXPECT_TRUE(Sent().empty());
        } else {
            ASSERT_EQ(dialogs.opened().size(), 1u);
            EXPECT_EQ(dialogs.opened()[0].member, "TFrmSet44");
            EXPECT_EQ(dialogs.opened()[0].value, c.opened);
            EXPECT_EQ(dialogs.opened()[0].place, QPoint(380, 420));
            // The dialog's own command only: showing the value sends nothing more.
            EXPECT_EQ(Sent(), Commands{"FREQuency:CW " + std::string(c.typed)});
        }
        EXPECT_EQ(Caption("cb4"), QString::fromUtf8(c.after));
        window.reset();
    }
}

TEST_F(TestSignalTest, LevelAndBiasDialogsShowTheSentValueWithItsUnit) {
    ConnectTo("QM713");
    meter->setReply("BIAS:VOLTage:LEVel?", "0");
    window->ReadOther();
    struct Case {
        const char* control;
        const char* member;
        const char* opened;
        const char* typed;  // nullptr: cancelled
        Commands sent;
        const char* after;
    };
    const Case cases[] = {
        {"cb2", "TFrmSet22", "600", "800", {"VOLTage:LEVel 800"}, "800mV"},
        {"cb2", "TFrmSet22", "800", nullptr, {}, "800mV"},
        {"bb33", "TFrmSet33", "0", "1500", {"BIAS:VOLTage:LEVel 1500"}, "1500mV"},
        {"bb33", "TFrmSet33", "1500", nullptr, {}, "1500mV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + (c.typed ? c.typed : "cancelled"));
        meter->clearTrace();
        ValueDialogs dialogs([&](ValueDialog& dialog) {
            if (c.typed != nullptr) {
                TypeAndConfirm(dialog, c.typed);
            }
        });

        DoubleClick(c.control);

        ASSERT_EQ(dialogs.opened().size(), 1u);
        EXPECT_EQ(dialogs.opened()[0].member, c.member);
        EXPECT_EQ(dialogs.opened()[0].value, c.opened);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(Caption(c.control), c.after);
    }
}

TEST_F(TestSignalTest, AfterADisconnectionNothingIsSentAndNoDialogOpens) {
    ConnectTo("QM713");
    ClickConnectButton();
    ASSERT_EQ(Caption("rbtn1"), "Connecting device");
    meter->clearTrace();
    ValueDialogs dialogs;

    ChooseEntry("cb2", "300mV");
    ChooseEntry("cb5", "1kΩ");
    Type("cb4", "5");
    for (const char* control : {"cb4", "cb2", "bb33"}) {
        DoubleClick(control);
    }

    EXPECT_TRUE(dialogs.opened().empty());
    EXPECT_TRUE(meter->commands().empty());
}

}  // namespace
}  // namespace lcr::testing
