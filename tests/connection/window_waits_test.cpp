// While an exchange waits for the meter, the window's events run: what may
// happen then is safe.
#include <algorithm>
#include <chrono>

#include "connection_fixture.h"
#include "ui_send.h"

namespace lcr::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Commands = std::vector<std::string>;

bool Received(const sim::PtyMeter& meter, std::string_view command) {
    const Commands commands = meter.commands();
    return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// The exchange under way is given up, "SYSTem:LOCal" goes out once, the close
// waits for its reply only, and nothing is left running.
TEST_F(ConnectionTest,
       ACloseDuringAnExchangeWithASilentMeterSendsLocalOnceAndLeavesNothingRunning) {
    enum class During { ConnectsFirstCommand, Reading };
    struct Case {
        const char* when;
        During during;
    };
    for (const Case& c : {Case{"during the connect's first command", During::ConnectsFirstCommand},
                          Case{"during a reading", During::Reading}}) {
        SCOPED_TRACE(c.when);
        ResetSharedState();
        PlugIn("QM713");
        OpenWindow();
        Clock::time_point closed;
        const auto closeWindow = [&] {
            closed = Clock::now();
            window->close();
        };
        if (c.during == During::ConnectsFirstCommand) {
            meter->setSilent(true);
            QTimer closer;  // the window's events run while the command waits
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (Received(*meter, cmd::kRemote)) {
                    closer.stop();
                    closeWindow();
                }
            });
            closer.start(10);
            ClickConnectButton();
        } else {
            Connect();
            meter->setSilent(true);
            meter->clearTrace();
            ASSERT_TRUE(
                meter->waitFor([](const Commands& commands) { return !commands.empty(); }, 10s));
            closeWindow();
        }

        // Giving up nothing would take one more reply limit (3 s) on top.
        EXPECT_LT(Clock::now() - closed, 5s);
        const Commands sent = meter->commands();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), cmd::kLocal), 1);
        EXPECT_EQ(sent.back(), cmd::kLocal);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(gPortThread, nullptr);
        EXPECT_FALSE(ExchangeRunning());
        QTest::qWait(800);
        EXPECT_EQ(meter->commands(), sent) << "something still talks to the meter";
        window.reset();
    }
}

// A second handler that starts while a handler's exchange waits for its reply
// (a list choice during the connect's identification) is served after that
// exchange, never inside it, and each gets its own reply.
TEST_F(ConnectionTest, AHandlerStartedDuringAnExchangeIsServedAfterItNeverInsideIt) {
    PlugIn("QM713").setReplyDelay(300ms);
    OpenWindow();
    std::string listReply = "not sent";
    QTimer listChoice;
    QObject::connect(&listChoice, &QTimer::timeout, [&] {
        if (Received(*meter, cmd::kIdentify)) {
            listChoice.stop();
            listReply = UiSend("FREQuency:CW 1000");
        }
    });
    listChoice.start(5);

    ClickConnectButton();

    EXPECT_EQ(listReply, "exec success");
    EXPECT_EQ(gPara.model, "QM713");
    EXPECT_EQ(Sent(), (Commands{"SYSTem:REMote:INT", "DISPlay:PAGE MEAS", "*IDN?",
                                "FREQuency:CW 1000", "FUNCtion:IMPedance:A?",
                                "FUNCtion:IMPedance:B?", "VOLTage:LEVel?", "BIAS:VOLTage:LEVel?",
                                "FREQuency:CW?", "FUNCtion:IMPedance:RANGe?", "APERture?"}));
    EXPECT_EQ(Caption("rbtn1"), "DisConnect device");
}

}  // namespace
}  // namespace lcr::testing
