// The tolerance view against the simulated meter: TOL% reading the nominal
// value and the tolerance, the two value dialogs, and the tolerance list.
#include "connection_fixture.h"
#include "list_texts.h"

namespace lcr::testing {
namespace {

using Commands = std::vector<std::string>;

const Commands kViewQueries = {"COMParator:TOLerance:NOMinal?", "COMParator:TOLerance:RANGe?"};

class ToleranceViewTest : public ConnectionTest {
  protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        PlugIn("QM713");  // a resistor: readings in ohms
        OpenWindow();
        Connect();
        ASSERT_TRUE(QTest::qWaitFor([] { return gReadingUnit == "Ω"; }, kWaitMs));
        meter->clearTrace();
    }

    bool ViewShown() const {
        for (const char* control : {"lbl55", "bb55", "lbl66", "cb6"}) {
            if (Find<QWidget>(control)->isHidden()) {
                return false;
            }
        }
        return true;
    }

    bool ViewHidden() const {
        for (const char* control : {"lbl55", "bb55", "lbl66", "cb6"}) {
            if (!Find<QWidget>(control)->isHidden()) {
                return false;
            }
        }
        return true;
    }

    // Shows the view, hiding it first if it is shown; returns what was sent.
    Commands ShowView() {
        if (gTolView) {
            Click("rbtn101");
        }
        meter->clearTrace();
        Click("rbtn101");
        return Sent();
    }

    // No reading changes gReadingUnit from here on.
    void HoldReadings() {
        Click("rbtn10");
        QTest::qWait(800);  // a reading already queued is shown now
    }
};

TEST_F(ToleranceViewTest, TolReadsNominalThenToleranceAndHidesSendingNothing) {
    ASSERT_TRUE(ViewHidden());
    EXPECT_EQ(ShowView(), kViewQueries);
    EXPECT_TRUE(ViewShown());
    EXPECT_TRUE(gTolView);
    EXPECT_EQ(Caption("bb55"), "1kΩ");
    EXPECT_EQ(Caption("cb6"), "5%");

    meter->clearTrace();
    Click("rbtn101");
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(ViewHidden());
    EXPECT_FALSE(gTolView);
}

// What bb55 shows for the meter's nominal reply and the unit of the reading.
TEST_F(ToleranceViewTest, NominalShownFromReplyAndReadingUnit) {
    struct Case {
        const char* reply;
        const char* unit;
        const char* shown;
    };
    const Case cases[] = {
        {"1000", "Ω", "1kΩ"},
        {"1000", "", "1k"},
        {"4.7e+03", "Ω", "4.7kΩ"},
        {"1.5e6", "Ω", "1.5MΩ"},
        {"1.2345e-06", "", "1.2345u"},
        {"2.2e-12", "", "2.2p"},
        {"100", "Ω", "0.1kΩ"},
        {"1.5e+00", "Ω", "0.0015kΩ"},
        // Too short for a prefix: the number itself rather than nothing.
        {"47", "Ω", "47Ω"},
        {"4.7e+01", "Ω", "47Ω"},
        {"5e+00", "", "5"},
        // No answer: the unit alone, as before.
        {"", "Ω", "Ω"},
    };
    HoldReadings();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reply) + " in " + c.unit);
        meter->setReply("COMParator:TOLerance:NOMinal?", c.reply);
        gReadingUnit = c.unit;
        EXPECT_EQ(ShowView(), kViewQueries);
        EXPECT_EQ(Caption("bb55"), QString::fromUtf8(c.shown));
    }
}

TEST_F(ToleranceViewTest, ANominalReplyThatIsNoNumberIsReportedAndEndsTheClick) {
    EXPECT_EQ(ShowView(), kViewQueries);
    Click("rbtn101");
    meter->setReply("COMParator:TOLerance:NOMinal?", "cmd err");
    MessageBoxes boxes;

    EXPECT_EQ(ShowView(), Commands{"COMParator:TOLerance:NOMinal?"});

    EXPECT_EQ(boxes.texts(), QStringList{"'cmd err' is not a valid floating point value"});
    EXPECT_EQ(boxes.formats(), QList<Qt::TextFormat>{Qt::PlainText});
    EXPECT_EQ(Caption("bb55"), "1kΩ") << "left as it was";
    EXPECT_FALSE(gTolView);
}

// Whatever the nominal dialog ends with, the meter's value is read again.
TEST_F(ToleranceViewTest, TheNominalDialogAlwaysRereadsTheNominalValue) {
    ShowView();
    struct Case {
        const char* typed;  // nothing: cancelled
        Commands sent;
        const char* shown;
    };
    const Case cases[] = {
        {nullptr, {"COMParator:TOLerance:NOMinal?"}, "1kΩ"},
        {"4.7k", {"COMParator:TOLerance:NOMinal 4.7k", "COMParator:TOLerance:NOMinal?"}, "4.7kΩ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed != nullptr ? c.typed : "cancel");
        const QString before = Caption("bb55");
        ValueDialogs dialogs([&](ValueDialog& dialog) {
            if (c.typed != nullptr) {
                TypeAndConfirm(dialog, QString::fromLatin1(c.typed));
            }
        });
        meter->clearTrace();
        DoubleClick("bb55");

        ASSERT_EQ(dialogs.opened().size(), 1u);
        EXPECT_EQ(dialogs.opened()[0].member, "TFrmSet55");
        EXPECT_EQ(dialogs.opened()[0].value, before.chopped(1)) << "without the unit";
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(Caption("bb55"), QString::fromUtf8(c.shown));
    }
}

TEST_F(ToleranceViewTest, TheToleranceDialogSendsOnlyOnOk) {
    ShowView();
    ChooseEntry("cb6", QStringLiteral("10%"));
    struct Case {
        const char* typed;  // nothing: cancelled
        Commands sent;
        const char* shown;
    };
    const Case cases[] = {
        {nullptr, {}, "10%"},
        {"25", {"COMParator:TOLerance:RANGe 25"}, "25%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed != nullptr ? c.typed : "cancel");
        const QString before = Caption("cb6");
        ValueDialogs dialogs([&](ValueDialog& dialog) {
            if (c.typed != nullptr) {
                TypeAndConfirm(dialog, QString::fromLatin1(c.typed));
            }
        });
        meter->clearTrace();
        DoubleClick("cb6");

        ASSERT_EQ(dialogs.opened().size(), 1u);
        EXPECT_EQ(dialogs.opened()[0].member, "TFrmSet66");
        EXPECT_EQ(dialogs.opened()[0].value, before.chopped(1)) << "without the %";
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(Caption("cb6"), QString::fromUtf8(c.shown));
    }
    // The meter took it.
    EXPECT_EQ(ShowView(), kViewQueries);
    EXPECT_EQ(Caption("cb6"), "25%");
}

// An entry of the tolerance list sends that tolerance, and never the level.
TEST_F(ToleranceViewTest, ChoosingAToleranceSendsIt) {
    ShowView();
    for (const char* entry : {"1%", "20%", "5%"}) {
        SCOPED_TRACE(entry);
        meter->clearTrace();
        ChooseEntry("cb6", QString::fromLatin1(entry));
        const std::string percent(entry, std::strlen(entry) - 1);
        EXPECT_EQ(Sent(), Commands{"COMParator:TOLerance:RANGe " + percent});
    }
    EXPECT_EQ(ShowView(), kViewQueries);
    EXPECT_EQ(Caption("cb6"), "5%");

    // The program's own write into the list sends nothing.
    meter->clearTrace();
    ShowListText(Find<QComboBox>("cb6"), QStringLiteral("20%"));
    QTest::qWait(100);
    EXPECT_TRUE(Sent().empty());

    // Without a meter a choice sends nothing; the view and its double-clicks stay put.
    Click("rbtn1");
    meter->clearTrace();
    ChooseEntry("cb6", QStringLiteral("10%"));
    ValueDialogs dialogs;
    DoubleClick("cb6");
    DoubleClick("bb55");
    EXPECT_TRUE(dialogs.opened().empty());
    EXPECT_TRUE(ViewShown());
    EXPECT_TRUE(meter->commands().empty());
}

}  // namespace
}  // namespace lcr::testing
