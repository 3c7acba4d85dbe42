// NULL, HOLD and the MAX, MIN and AVG recordings against the simulated meter:
// what each click sends, bb3 and bb2, and the worker's cycles they change.
#include <QRegularExpression>

#include "connection_fixture.h"

namespace lcr::testing {
namespace {

using Commands = std::vector<std::string>;

bool IsPolling(const std::string& command) {
    return command == cmd::kFetch || command == cmd::kRecordedValue;
}

// Cycles of the worker that asked for the recorded value after their reading.
int RecordingCycles(const Commands& trace) {
    int cycles = 0;
    for (std::size_t i = 0; i + 1 < trace.size(); ++i) {
        cycles += trace[i] == cmd::kFetch && trace[i + 1] == cmd::kRecordedValue ? 1 : 0;
    }
    return cycles;
}

int Count(const Commands& trace, std::string_view command) {
    return static_cast<int>(std::count(trace.begin(), trace.end(), command));
}

class ReadingModesTest : public ConnectedWindowTest {
  protected:
    // What the keys sent, the worker's queries left out.
    Commands Handled() const {
        Commands handled;
        for (const std::string& command : meter->commands()) {
            if (!IsPolling(command)) {
                handled.push_back(command);
            }
        }
        return handled;
    }

    // Clicks `key` and returns what it sent.
    Commands ClickSending(const char* key) {
        meter->clearTrace();
        Click(key);
        return Handled();
    }

    bool TraceReaches(const std::function<bool(const Commands&)>& pred) const {
        return meter->waitFor(pred, std::chrono::milliseconds(kWaitMs));
    }

    // Waits until the worker has sent nothing for longer than one cycle, so
    // a cycle begun before HOLD has ended.
    void WaitForQuietPort() {
        std::size_t seen = 0;
        do {
            seen = meter->commands().size();
            QTest::qWait(800);
        } while (meter->commands().size() != seen);
    }

    bool RecordedValueShown() {
        static const QRegularExpression kValue(QStringLiteral("^[0-9.]+k?Ω$"));
        return QTest::qWaitFor([&] { return kValue.match(Caption("bb2")).hasMatch(); }, kWaitMs);
    }
};

TEST_F(ReadingModesTest, RecordingModesShareOneStateInBb3) {
    EXPECT_EQ(ClickSending("rbtn12"), Commands{"FUNCtion:COM MAX"});
    EXPECT_EQ(Caption("bb3"), "MAX");
    EXPECT_TRUE(TraceReaches([](const Commands& t) { return RecordingCycles(t) >= 2; }))
        << "every cycle asks for the recorded value after its reading";
    EXPECT_TRUE(RecordedValueShown()) << Caption("bb2");

    // Straight to another mode: no "FUNCtion:COM OFF" in between.
    EXPECT_EQ(ClickSending("rbtn13"), Commands{"FUNCtion:COM MIN"});
    EXPECT_EQ(Caption("bb3"), "MIN");
    EXPECT_TRUE(RecordedValueShown()) << Caption("bb2");

    EXPECT_EQ(ClickSending("rbtn12"), Commands{"FUNCtion:COM MAX"});
    EXPECT_EQ(Caption("bb3"), "MAX");
    EXPECT_EQ(ClickSending("rbtn12"), Commands{"FUNCtion:COM OFF"});
    EXPECT_EQ(Caption("bb3"), "");
    EXPECT_EQ(Caption("bb2"), "");

    // A query already under way may still come; after it, the cycles are
    // readings alone, and nothing more appears in bb2.
    meter->clearTrace();
    ASSERT_TRUE(TraceReaches([](const Commands& t) { return Count(t, cmd::kFetch) >= 3; }));
    const Commands trace = meter->commands();
    const auto firstFetch = std::find(trace.begin(), trace.end(), cmd::kFetch);
    EXPECT_EQ(std::count(firstFetch, trace.end(), cmd::kRecordedValue), 0);
    QTest::qWait(200);
    EXPECT_EQ(Caption("bb2"), "");
    EXPECT_EQ(EnabledKeys(), kKeys);
}

TEST_F(ReadingModesTest, AvgRecordsTooAndItsValueGoesWithTheWorker) {
    EXPECT_EQ(ClickSending("rbtn14"), Commands{"FUNCtion:COM AVG"});
    EXPECT_EQ(Caption("bb3"), "AVG");
    ASSERT_TRUE(RecordedValueShown());

    // The disconnect ends the worker and its value; bb3 keeps the mode.
    Click("rbtn1");
    EXPECT_EQ(Caption("bb2"), "");
    EXPECT_EQ(Caption("bb3"), "AVG");

    // A new worker does not record: the next click of AVG switches it off.
    Connect();
    meter->clearTrace();
    ASSERT_TRUE(TraceReaches([](const Commands& t) { return Count(t, cmd::kFetch) >= 2; }));
    EXPECT_EQ(Count(meter->commands(), cmd::kRecordedValue), 0);
    EXPECT_EQ(ClickSending("rbtn14"), Commands{"FUNCtion:COM OFF"});
    EXPECT_EQ(ClickSending("rbtn14"), Commands{"FUNCtion:COM AVG"});
    ASSERT_TRUE(RecordedValueShown());

    // A vanished device takes its value with it.
    meter->vanish();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Caption("bb2").isEmpty(); }, kWaitMs));
}

TEST_F(ReadingModesTest, NullSwitchesOnThenOffAndEndsHold) {
    gHoldOn = true;
    EXPECT_EQ(ClickSending("rbtn7"), Commands{"FUNCtion:DEV:MODE ON"});
    EXPECT_FALSE(gHoldOn);
    EXPECT_EQ(ClickSending("rbtn7"), Commands{"FUNCtion:DEV:MODE OFF"});
    EXPECT_EQ(ClickSending("rbtn7"), Commands{"FUNCtion:DEV:MODE ON"});
    EXPECT_EQ(EnabledKeys(), kKeys);
}

// HOLD stops the whole cycle, the recorded value's query with it. A list
// choice does not release it; a key in the button frame does.
TEST_F(ReadingModesTest, HoldStopsPollingUntilAFrameKey) {
    Click("rbtn12");
    ASSERT_TRUE(TraceReaches([](const Commands& t) { return RecordingCycles(t) >= 1; }));

    EXPECT_TRUE(ClickSending("rbtn10").empty());
    EXPECT_TRUE(gHoldOn);
    EXPECT_EQ(EnabledKeys(), kKeys);
    WaitForQuietPort();
    meter->clearTrace();

    ChooseEntry("cb5", QStringLiteral("1kΩ"));
    QTest::qWait(1500);
    EXPECT_EQ(meter->commands(), Commands{"FUNCtion:IMPedance:RANGe 1000"});
    EXPECT_TRUE(gHoldOn);

    Click("rbtn4");
    EXPECT_FALSE(gHoldOn);
    EXPECT_TRUE(TraceReaches([](const Commands& t) { return RecordingCycles(t) >= 1; }));

    // A second click of HOLD releases it as well.
    Click("rbtn10");
    WaitForQuietPort();
    Click("rbtn10");
    EXPECT_FALSE(gHoldOn);
    meter->clearTrace();
    EXPECT_TRUE(TraceReaches([](const Commands& t) { return Count(t, cmd::kFetch) >= 1; }));
}

}  // namespace
}  // namespace lcr::testing
