/*
 * Tests the read-back of the meter's settings after connecting: the queries it sends, their order,
 * and how the replies fill the level list cb2, frequency list cb4, range list cb5, bias bb33 and
 * speed caption LLs8883. The fixture's Answer sets fixed replies for the five queries, and
 * ListsEnabled checks that a read-back, even a broken one, leaves the three lists usable. Tests
 * either run the whole connection with Connect or call ReadOther directly, and clear the meter's
 * trace just before the call under test so that Sent holds only its commands.
 */
#include <array>

#include "connection_fixture.h"

namespace lcr::testing {
namespace {

using Commands = std::vector<std::string>;

// Every connection sends these before the read-back, so each expected trace for a model begins
// with them.
const Commands kConnectCommands = {"SYSTem:REMote:INT", "DISPlay:PAGE MEAS", "*IDN?",
                                   "FUNCtion:IMPedance:A?", "FUNCtion:IMPedance:B?"};

const QStringList kFourLevels = {"100mV", "300mV", "600mV", "1000mV"};
const QStringList kFourFrequencies = {"100Hz", "120Hz", "1kHz", "10kHz"};
const QStringList kSixFrequencies = {"100Hz", "120Hz", "1kHz", "10kHz", "40kHz", "100kHz"};

class ReadBackTest : public ConnectionTest {
  protected:
    // Fixed answers for the read-back's queries.
    void Answer(const char* level, const char* bias, const char* frequency, const char* range,
                const char* speed) {
        meter->setReply("VOLTage:LEVel?", level);
        meter->setReply("BIAS:VOLTage:LEVel?", bias);
        meter->setReply("FREQuency:CW?", frequency);
        meter->setReply("FUNCtion:IMPedance:RANGe?", range);
        meter->setReply("APERture?", speed);
    }

    // All three lists must be enabled after any read-back, whether it ended early or not.
    bool ListsEnabled() const {
        return Find<QWidget>("cb2")->isEnabled() && Find<QWidget>("cb4")->isEnabled() &&
               Find<QWidget>("cb5")->isEnabled();
    }
};

// One window meets every model in turn, as after swapping meters, so the
// table also shows that nothing of the model before lingers.
TEST_F(ReadBackTest, EachModelGetsItsLevelFrequencyAndBiasAsTheModelTableSays) {
    struct Row {
        const char* model;
        const char* levelReply;
        const char* frequencyReply;
        QStringList levelEntries;
        const char* levelText;
        QStringList frequencyEntries;
        const char* frequencyText;
        // When false the bias query is absent from the trace and both bb33 and lbl3 are hidden.
        bool bias;  // queried, and shown with its caption
    };
    const Row rows[] = {
        {"QM710", "300", "40k", {"300mV", "600mV"}, "300mV", kSixFrequencies, "40kHz", false},
        // The bias caption comes back after a model without bias.
        {"QM711", "1000", "120", kFourLevels, "1000mV", kFourFrequencies, "120Hz", true},
        // No entry reads "250mV": no selection, no text.
        {"QM712", "250", "100k", kFourLevels, "", kSixFrequencies, "100kHz", true},
        // The text is shown although no entry reads so; the frequency entries
        // of the model before are gone.
        {"QM713", "250", "10000", kFourLevels, "250mV", {}, "10kHz", true},
        {"HALDEN 6180", "600", "1k", {"300mV", "600mV"}, "600mV", kSixFrequencies, "1kHz", false},
        {"HALDEN 6182", "100", "120", kFourLevels, "100mV", {}, "120Hz", true},
        {"QM710B", "600", "10k", {"600mV"}, "600mV", kFourFrequencies, "10kHz", false},
        // A model not in the table: level and frequency queried, lists untouched.
        {"LCR-X1", "300", "100", {"600mV"}, "600mV", kFourFrequencies, "10kHz", true},
    };
    // One window for all rows rather than OpenWindow per model, so a control left over from the
    // model before would show up in the next row.
    window = std::make_unique<TFrmMain>();
    window->show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.model);
        PlugIn(row.model);
        // Bias, range and speed replies are the same for every model; "10000" for the range is
        // shown as "10kΩ".
        Answer(row.levelReply, "25", row.frequencyReply, "10000", "SLOW");
        PickPort();

        Connect();

        // Expected order: the connection's commands, the level query, the bias query only for
        // models with bias, then frequency, range and speed.
        Commands expected = kConnectCommands;
        expected.push_back("VOLTage:LEVel?");
        if (row.bias) {
            expected.push_back("BIAS:VOLTage:LEVel?");
        }
        expected.insert(expected.end(),
                        {"FREQuency:CW?", "FUNCtion:IMPedance:RANGe?", "APERture?"});
        EXPECT_EQ(Sent(), expected);
        EXPECT_EQ(Entries("cb2"), row.levelEntries);
        EXPECT_EQ(Caption("cb2"), QString(row.levelText));
        EXPECT_EQ(Entries("cb4"), row.frequencyEntries);
        EXPECT_EQ(Caption("cb4"), QString(row.frequencyText));
        EXPECT_EQ(!Find<QWidget>("bb33")->isHidden(), row.bias);
        EXPECT_EQ(!Find<QWidget>("lbl3")->isHidden(), row.bias);
        if (row.bias) {
            EXPECT_EQ(Caption("bb33"), "25mV");
        }
        EXPECT_EQ(Caption("cb5"), "10kΩ");
        EXPECT_EQ(Caption("LLs8883"), "SLOW");
        EXPECT_TRUE(ListsEnabled());

        // Disconnects, which brings rbtn1 back to its connecting caption so the next row's Connect
        // starts from the disconnected state.
        ClickConnectButton();
        ASSERT_EQ(Caption("rbtn1"), "Connecting device");
    }
}

TEST_F(ReadBackTest, FreeFrequencyModelsShowHertzOrKilohertzWithTheLocalesSeparator) {
    PlugIn("QM713");
    OpenWindow();
    Connect();
    struct Case {
        QLocale locale;
        const char* reply;
        const char* shown;
    };
    const Case cases[] = {
        {QLocale::c(), "100000", "100kHz"},
        {QLocale::c(), "10000", "10kHz"},
        {QLocale::c(), "1000", "1kHz"},
        {QLocale::c(), "1500", "1.5kHz"},
        {QLocale::c(), "120", "120Hz"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "1234567", "1234.567kHz"},
        {QLocale(QLocale::German, QLocale::Germany), "1500", "1,5kHz"},
    };
    // The reply is in hertz: 1500 becomes 1.5kHz and 1234567 becomes 1234.567kHz, with the default
    // locale's decimal separator and no digit grouping.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        QLocale::setDefault(c.locale);
        meter->setReply("FREQuency:CW?", c.reply);

        window->ReadOther();

        EXPECT_EQ(Caption("cb4"), QString(c.shown));
        EXPECT_EQ(Entries("cb4"), QStringList{});
        // However often it runs, the level list holds the four entries once.
        EXPECT_EQ(Entries("cb2"), kFourLevels);
    }
}

// The level and bias replies still come; only the frequency fails, and range and speed are never
// asked.
TEST_F(ReadBackTest, AFrequencyThatIsNoWholeNumberIsReportedAndEndsTheReadBack) {
    PlugIn("HALDEN 6182");
    OpenWindow();
    Connect();
    meter->setReply("FREQuency:CW?", "exec err");
    meter->clearTrace();
    MessageBoxes boxes;

    window->ReadOther();

    EXPECT_EQ(boxes.texts(), QStringList{"'exec err' is not a valid integer value"});
    EXPECT_EQ(Sent(), (Commands{"VOLTage:LEVel?", "BIAS:VOLTage:LEVel?", "FREQuency:CW?"}));
    EXPECT_TRUE(ListsEnabled());
}

TEST_F(ReadBackTest, RangeAndSpeedRepliesAreShownByExactComparison) {
    PlugIn("QM711");
    OpenWindow();
    Connect();
    struct Case {
        int lang;
        const char* rangeReply;
        const char* speedReply;
        const char* range;  // the selected entry of cb5, empty for none
        const char* speed;  // LLs8883 afterwards
    };
    // A known speed word is shown in the chosen language, MEDium as "MED" or "中速"; an unknown one
    // keeps the caption from the case before, here "慢速".
    const Case cases[] = {
        {1, "100", "FAST", "100Ω", "FAST"},
        {1, "1000", "MEDium", "1kΩ", "MED"},
        {1, "100000", "SLOW", "100kΩ", "SLOW"},
        {0, "AUTO", "MEDium", "AUTO", "中速"},
        {0, "10000", "FAST", "10kΩ", "快速"},
        {0, "100", "SLOW", "100Ω", "慢速"},
        // Not a range of the list, not a speed word: nothing selected, caption kept.
        {1, "1k", "MED", "", "慢速"},
        {1, "auto", "fast", "", "慢速"},
    };
    // Range and speed must match a list entry or a speed word exactly: "1k" is not "1kΩ" and
    // "auto" is not "AUTO".
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rangeReply) + " " + c.speedReply);
        gPara.lang = c.lang;
        meter->setReply("FUNCtion:IMPedance:RANGe?", c.rangeReply);
        meter->setReply("APERture?", c.speedReply);

        window->ReadOther();

        EXPECT_EQ(Caption("cb5"), QString(c.range));
        // The list has a selection exactly when a range is expected.
        EXPECT_EQ(Find<QComboBox>("cb5")->currentIndex() >= 0, *c.range != '\0');
        EXPECT_EQ(Caption("LLs8883"), QString(c.speed));
    }
}

// Each case waits out the 3-second reply limit once.
TEST_F(ReadBackTest, AnEmptyReplyEndsTheReadBackAtThatStep) {
    const std::array<const char*, 5> queries = {"VOLTage:LEVel?", "BIAS:VOLTage:LEVel?",
                                                "FREQuency:CW?", "FUNCtion:IMPedance:RANGe?",
                                                "APERture?"};
    const std::array<const char*, 5> controls = {"cb2", "bb33", "cb4", "cb5", "LLs8883"};
    const std::array<QString, 5> before = {"600mV", "25mV", "1kHz", "10kΩ", "SLOW"};
    const std::array<QString, 5> after = {"300mV", "50mV", "120Hz", "100Ω", "FAST"};
    PlugIn("QM711");
    OpenWindow();
    Connect();
    // Each step first fills every control with the before answers, then repeats the read-back with
    // the after answers while the meter leaves the query at this step unanswered.
    for (std::size_t step = 0; step < queries.size(); ++step) {
        SCOPED_TRACE(queries[step]);
        Answer("600", "25", "1k", "10000", "SLOW");
        window->ReadOther();
        Answer("300", "50", "120", "100", "FAST");
        // The ignored query is still sent, so the trace ends with it.
        meter->setIgnored({queries[step]});
        meter->clearTrace();

        window->ReadOther();

        meter->setIgnored({});
        EXPECT_EQ(Sent(), Commands(queries.begin(), queries.begin() + step + 1));
        for (std::size_t i = 0; i < controls.size(); ++i) {
            // For step 2, the frequency query: cb2 shows "300mV" and bb33 "50mV", while cb4 keeps
            // "1kHz", cb5 "10kΩ" and LLs8883 "SLOW".
            EXPECT_EQ(Caption(controls[i]), i < step ? after[i] : before[i]) << controls[i];
        }
        EXPECT_TRUE(ListsEnabled());
    }
}

}  // namespace
}  // namespace lcr::testing
