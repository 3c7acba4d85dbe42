// The measurement function keys against the simulated meter: what each click
// sends, what it records and shows, and the button frame around it.
#include <QTimer>

#include "connection_fixture.h"

namespace lcr::testing {
namespace {

using Commands = std::vector<std::string>;

const Commands kReadBack = {"VOLTage:LEVel?", "BIAS:VOLTage:LEVel?", "FREQuency:CW?",
                            "FUNCtion:IMPedance:RANGe?", "APERture?"};

class FunctionKeysTest : public ConnectedWindowTest {
  protected:
    // The keys as the first events that run during `click` find them.
    std::vector<std::string> KeysUsableDuring(const std::function<void()>& click) {
        std::vector<std::string> usable = {"(no events ran)"};
        QTimer::singleShot(0, [&] { usable = EnabledKeys(); });
        click();
        return usable;
    }
};

// The next function comes from the program's record, whatever the meter
// holds; the meter's answer becomes the record.
TEST_F(FunctionKeysTest, PrimaryAndSecondaryKeysStepThroughTheirCycles) {
    struct Case {
        const char* key;
        const char* record;
        const char* next;
    };
    const Case cases[] = {
        {"rbtn2", "AUTO", "R"},   {"rbtn2", "R", "C"},    {"rbtn2", "C", "L"},
        {"rbtn2", "L", "Z"},      {"rbtn2", "Z", "AUTO"}, {"rbtn2", "ECAP", "AUTO"},
        {"rbtn2", "DCR", "AUTO"}, {"rbtn2", "", "AUTO"},  {"rbtn2", "cmd err", "AUTO"},
        {"rbtn3", "THR", "ESR"},  {"rbtn3", "ESR", "X"},  {"rbtn3", "X", "D"},
        {"rbtn3", "D", "Q"},      {"rbtn3", "Q", "THR"},  {"rbtn3", "", "THR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " from \"" + c.record + "\"");
        const bool primary = std::string_view(c.key) == "rbtn2";
        std::string& record = primary ? gMainFunc : gSubFunc;
        record = c.record;
        meter->clearTrace();

        Click(c.key);

        Commands expected = {
            (primary ? "FUNCtion:IMPedance:A " : "FUNCtion:IMPedance:B ") + std::string(c.next),
            primary ? "FUNCtion:IMPedance:A?" : "FUNCtion:IMPedance:B?"};
        if (primary) {  // the other settings follow the primary function
            expected.insert(expected.end(), kReadBack.begin(), kReadBack.end());
        }
        EXPECT_EQ(Sent(), expected);
        EXPECT_EQ(record, c.next);
        EXPECT_EQ(EnabledKeys(), kKeys);
    }
}

// "主参自动" says that the confirmed primary function is AUTO, also when ECAP
// or DCR replaced it.
TEST_F(FunctionKeysTest, ThePrimaryAutoIndicatorFollowsTheConfirmedFunction) {
    struct Step {
        const char* key;
        const char* function;  // as the meter confirms it
        const char* indicator;
    };
    const Step steps[] = {
        {"rbtn5", "ECAP", ""}, {"rbtn2", "AUTO", "主参自动"},
        {"rbtn6", "DCR", ""},  {"rbtn2", "AUTO", "主参自动"},
        {"rbtn2", "R", ""},
    };
    ASSERT_EQ(Caption("LLs8882"), "主参自动") << "the meter starts in AUTO";
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.key) + " to " + step.function);
        Click(step.key);
        EXPECT_EQ(gMainFunc, step.function);
        EXPECT_EQ(Caption("LLs8882"), QString::fromUtf8(step.indicator));
    }
}

TEST_F(FunctionKeysTest, TheCircuitKeyIsSentExceptInDcrAndEndsHoldEitherWay) {
    gHoldOn = true;
    Click("rbtn4");
    EXPECT_EQ(Sent(), Commands{"KEYS 18"});
    EXPECT_FALSE(gHoldOn);

    Click("rbtn6");
    ASSERT_EQ(gMainFunc, "DCR");
    meter->clearTrace();
    gHoldOn = true;
    Click("rbtn4");
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(gHoldOn);
    EXPECT_EQ(EnabledKeys(), kKeys);
}

// The keys are locked while the meter is waited for, and usable again
// however the click ends.
TEST_F(FunctionKeysTest, AnEmptyReplyStopsTheClickAndFreesTheKeys) {
    struct Case {
        const char* key;
        const char* unanswered;
        Commands sent;
    };
    const Case cases[] = {
        {"rbtn2", "FUNCtion:IMPedance:A R", {"FUNCtion:IMPedance:A R"}},
        {"rbtn3", "FUNCtion:IMPedance:B?", {"FUNCtion:IMPedance:B Q", "FUNCtion:IMPedance:B?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unanswered);
        gMainFunc = "AUTO";
        gSubFunc = "D";
        meter->setIgnored({c.unanswered});
        meter->clearTrace();

        EXPECT_TRUE(KeysUsableDuring([&] { Click(c.key); }).empty());

        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(gMainFunc, "AUTO");
        EXPECT_EQ(gSubFunc, "D");
        EXPECT_EQ(EnabledKeys(), kKeys);
        meter->setIgnored({});
    }
}

// Connected through the keys: what each changes, the next readings show.
TEST_F(FunctionKeysTest, TheNextReadingsShowWhatTheKeysChanged) {
    const auto shows = [&](const char* label, const QString& text) {
        return QTest::qWaitFor([&] { return Caption(label) == text; }, kWaitMs);
    };
    gMainFunc = "AUTO";
    Click("rbtn2");
    EXPECT_TRUE(shows("LLs1", "R"));
    Click("rbtn4");  // the circuit steps from AUTO to series
    EXPECT_TRUE(shows("LLs1", "Rs"));
    gSubFunc = "D";
    Click("rbtn3");
    EXPECT_TRUE(shows("LLs4", "Q"));
    Click("rbtn6");
    EXPECT_TRUE(shows("LLs1", "DCR"));
    EXPECT_TRUE(shows("LLs4", "------------"));
    Click("rbtn5");
    EXPECT_TRUE(shows("LLs1", "-|(-"));
}

// The report of a frequency reply that is no whole number comes once the keys
// are usable again, after a connect as after a function key.
TEST_F(ConnectionTest, AnUnreadableFrequencyIsReportedWithTheKeysUsable) {
    struct Case {
        const char* click;
        bool connectFirst;
    };
    for (const Case& c : {Case{"rbtn1", false}, Case{"rbtn6", true}}) {
        SCOPED_TRACE(c.click);
        ResetSharedState();
        PlugIn("HALDEN 6182");
        OpenWindow();
        if (c.connectFirst) {
            Connect();
        }
        meter->setReply("FREQuency:CW?", "exec err");
        std::vector<std::string> keysWhileShown;
        MessageBoxes boxes([&] { keysWhileShown = EnabledKeys(); });

        Click(c.click);

        EXPECT_EQ(boxes.texts(), QStringList{"'exec err' is not a valid integer value"});
        EXPECT_EQ(keysWhileShown, kKeys);
        EXPECT_EQ(Sent().back(), "FREQuency:CW?") << "the read-back ended there";
        EXPECT_EQ(Caption("rbtn1"), "DisConnect device");
        for (const char* list : {"cb2", "cb4", "cb5"}) {
            EXPECT_TRUE(Find<QWidget>(list)->isEnabled()) << list;
        }
        window.reset();
    }
}

}  // namespace
}  // namespace lcr::testing
