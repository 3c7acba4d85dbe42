// A meter whose port hangs up (the cable pulled): shown as lost, and connected
// again by the window itself when its port is back.
#include <algorithm>
#include <chrono>

#include "connection_fixture.h"

namespace lcr::testing {
namespace {

using namespace std::chrono_literals;
using Commands = std::vector<std::string>;

const std::vector<std::string> kConnectOnly = {"rbtn1"};
const Commands kQm713Sequence = {"SYSTem:REMote:INT",
                                 "DISPlay:PAGE MEAS",
                                 "*IDN?",
                                 "FUNCtion:IMPedance:A?",
                                 "FUNCtion:IMPedance:B?",
                                 "VOLTage:LEVel?",
                                 "BIAS:VOLTage:LEVel?",
                                 "FREQuency:CW?",
                                 "FUNCtion:IMPedance:RANGe?",
                                 "APERture?"};

class LostMeterTest : public ConnectionTest {
  protected:
    // Connected, with live readings, then the cable pulled.
    void ConnectAndLose() {
        PlugIn("QM713").setReply("FETCH:INT?", "R,1.2345k,Q,0.0012");
        OpenWindow();
        Connect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Caption("LLs2") == "1.2345"; }, kWaitMs));
        meter->vanish();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Caption("LLs8881") == "LOST"; }, kWaitMs));
    }

    std::size_t LogCount(const std::string& line) const {
        const std::vector<std::string> texts = LogTexts();
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), line));
    }

    bool ConnectedAgain() const { return Caption("LLs8881") == "RMT" && EnabledKeys() == kKeys; }
};

TEST_F(LostMeterTest, IsShownLostAndConnectedAgainByItselfWhenItsPortIsBack) {
    MessageBoxes boxes;
    ConnectAndLose();

    for (const char* label : {"LLs1", "LLs2", "LLs3", "LLs4", "LLs5", "LLs6"}) {
        EXPECT_EQ(Caption(label), "") << label;
    }
    EXPECT_EQ(gReadingUnit, "");
    EXPECT_EQ(EnabledKeys(), kConnectOnly);
    EXPECT_TRUE(Find<QWidget>("rbtnq")->isEnabled());
    EXPECT_EQ(Caption("rbtn1"), "DisConnect device");
    EXPECT_EQ(LogCount("port lost: " + PortDevice()), 1u);

    // The cable is back.
    PlugIn("QM713").setReply("FETCH:INT?", "C,47.0n,D,0.0100");

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ConnectedAgain() && Caption("LLs2") == "47.0"; }, kWaitMs));
    EXPECT_EQ(Sent(), kQm713Sequence);
    EXPECT_EQ(Caption("rbtn1"), "DisConnect device");
    EXPECT_EQ(gPara.comstate, 1);
    EXPECT_EQ(LogCount("port back: " + PortDevice()), 1u);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// The port is back but held by another program at first: tried again at each
// check without a word, connected once free, as the model it now is.
TEST_F(LostMeterTest, ComesBackAsAnotherModelAndIsConnectedAsThatModelOnceItsPortIsFree) {
    MessageBoxes boxes;
    ConnectAndLose();
    ASSERT_EQ(gPara.model, "QM713");

    PortOpenResult holder;
    PlugIn("QM711", [&](sim::PtyMeter& next) { holder = OpenCommPort(next.slavePath(), 9600); });
    ASSERT_TRUE(holder.ok()) << holder.reason;
    QTest::qWait(2500);  // two checks find it busy
    EXPECT_EQ(Caption("LLs8881"), "LOST");
    EXPECT_TRUE(meter->commands().empty());
    EXPECT_TRUE(boxes.texts().isEmpty());

    CloseCommPort(holder.handle);

    ASSERT_TRUE(QTest::qWaitFor([&] { return ConnectedAgain(); }, kWaitMs));
    EXPECT_EQ(gPara.model, "QM711");
    EXPECT_EQ(Entries("cb4"), (QStringList{"100Hz", "120Hz", "1kHz", "10kHz"}));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(LostMeterTest, ADisconnectWhileLostEndsTheWatchAndLeavesTheWindowDisconnected) {
    ConnectAndLose();

    const auto start = std::chrono::steady_clock::now();
    ClickConnectButton();

    EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms)
        << "the disconnect waited for a reply that cannot come";
    EXPECT_EQ(Caption("rbtn1"), "Connecting device");
    EXPECT_EQ(Caption("LLs8881"), "USB");
    EXPECT_EQ(gPara.comstate, 0);
    EXPECT_EQ(gPortThread, nullptr);
    EXPECT_EQ(EnabledKeys(), kConnectOnly);
    EXPECT_TRUE(Find<QWidget>("c1")->isEnabled());

    // The cable is back: nothing happens until the operator connects.
    PlugIn("QM711").setReply("FETCH:INT?", "L,1.500m,Q,12.0");
    QTest::qWait(2500);
    EXPECT_TRUE(meter->commands().empty());
    EXPECT_EQ(Caption("rbtn1"), "Connecting device");

    Connect();
    EXPECT_EQ(gPara.model, "QM711");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Caption("LLs2") == "1.500"; }, kWaitMs));
}

}  // namespace
}  // namespace lcr::testing
