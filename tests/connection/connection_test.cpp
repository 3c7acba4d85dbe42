/*
 * Tests of the connect and disconnect key rbtn1 against the simulated meter linked under ports/:
 * the commands a connect sends and their order, the window and shared state it leaves, the
 * readings that follow, and what happens for a missing port, a held port, a short identification,
 * a silent meter and a close at several points. Each test plugs the meter in before OpenWindow,
 * because the port list is read when the port is picked. ClickConnectButton returns only after the
 * handler ends, so gPara, gMainFunc and gPortThread are checked straight after it. A MessageBoxes
 * is created before the click, so its timer answers the modal reports that the click raises while
 * it runs. Tests that loop over cases call ResetSharedState and reset the window themselves, since
 * SetUp runs once for the whole loop.
 */
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <set>

#include <QAction>

#include "connection_fixture.h"
#include "connection_texts.h"

namespace lcr::testing {
namespace {

using namespace std::chrono_literals;
using Commands = std::vector<std::string>;

// EnabledKeys walks kKeys in order, so "all enabled" compares equal to the whole list.
const std::vector<std::string> kAllKeys = kKeys;
// Only rbtn1 of kKeys stays enabled while disconnected.
const std::vector<std::string> kConnectOnly = {"rbtn1"};

TEST_F(ConnectionTest, ConnectRunsTheSequenceInOrderAndShowsLiveReadings) {
    PlugIn("QM713");
    // AUTO is set here so that gMainFunc and the LLs8882 indicator have a known value to check.
    // The fetch reply gives the readings checked at the end.
    meter->setReply("FUNCtion:IMPedance:A?", "AUTO");
    meter->setReply("FETCH:INT?", "R,1.2345k,Q,0.0012");
    OpenWindow();

    ClickConnectButton();

    // Sent drops cmd::kFetch, so the worker's polling does not appear between these commands.
    EXPECT_EQ(Sent(),
              (Commands{"SYSTem:REMote:INT", "DISPlay:PAGE MEAS", "*IDN?", "FUNCtion:IMPedance:A?",
                        "FUNCtion:IMPedance:B?", "VOLTage:LEVel?", "BIAS:VOLTage:LEVel?",
                        "FREQuency:CW?", "FUNCtion:IMPedance:RANGe?", "APERture?"}));
    // Each command went out as its text and one line feed, nothing else.
    for (const std::string& command : meter->commands()) {
        EXPECT_EQ(command.find('\r'), std::string::npos) << command;
    }
    // A reading between a command and its reply would have landed here.
    EXPECT_EQ(gPara.model, "QM713");
    EXPECT_EQ(gPara.showmodel, "QM713");
    EXPECT_EQ(gPara.ver, "1.02");
    EXPECT_FALSE(gPara.sn.empty());
    EXPECT_EQ(gMainFunc, "AUTO");
    // No reply is set for FUNCtion:IMPedance:B?, so any member of the secondary cycle is accepted.
    EXPECT_TRUE((std::set<std::string>{"THR", "ESR", "X", "D", "Q"}.contains(gSubFunc)))
        << gSubFunc;

    EXPECT_EQ(Caption("rbtn1"), "DisConnect device");
    EXPECT_EQ(Caption("LLs8881"), "RMT");
    EXPECT_EQ(Caption("LLs8882"), "主参自动");
    EXPECT_EQ(gPara.comstate, 1);
    EXPECT_EQ(EnabledKeys(), kAllKeys);
    EXPECT_FALSE(Find<QWidget>("c1")->isEnabled());
    for (const char* list : {"cb2", "cb4", "cb5"}) {
        EXPECT_TRUE(Find<QWidget>(list)->isEnabled()) << list;
    }
    // After a connect the focus rests on rbtnq.
    EXPECT_EQ(window->focusWidget(), Find<QWidget>("rbtnq"));

    // Readings arrive from the worker, so this waits up to kWaitMs for the first one.
    // "R,1.2345k,Q,0.0012" splits into R / 1.2345 / kΩ / Q / 0.0012, and gReadingUnit keeps the
    // unit without its prefix.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Caption("LLs2").isEmpty(); }, kWaitMs));
    EXPECT_EQ(Caption("LLs1"), "R");
    EXPECT_EQ(Caption("LLs2"), "1.2345");
    EXPECT_EQ(Caption("LLs3"), "kΩ");
    EXPECT_EQ(Caption("LLs4"), "Q");
    EXPECT_EQ(Caption("LLs5"), "0.0012");
    EXPECT_EQ(Caption("LLs6"), "");
    EXPECT_EQ(gReadingUnit, "Ω");
}

TEST_F(ConnectionTest, WithoutAChosenPortTheClickOnlyAsksForOne) {
    PlugIn();
    // The window is built directly here, so PickPort never runs and c1 has no port chosen.
    window = std::make_unique<TFrmMain>();
    window->show();
    MessageBoxes boxes;

    ClickConnectButton();

    EXPECT_EQ(boxes.texts(), QStringList{"Please select serial port first！"});
    EXPECT_EQ(Caption("rbtn1"), "Connecting device");
    EXPECT_EQ(EnabledKeys(), kConnectOnly);
    EXPECT_TRUE(Find<QWidget>("rbtnq")->isEnabled());
    EXPECT_EQ(gPara.comstate, 0);
    EXPECT_EQ(gPortThread, nullptr);
    EXPECT_TRUE(meter->commands().empty());
}

TEST_F(ConnectionTest, APortThatCannotBeOpenedIsReportedAndLeavesTheWindowDisconnected) {
    PlugIn();
    OpenWindow();
    // Another program holds the port.
    const PortOpenResult holder = OpenCommPort(meter->slavePath(), 9600);
    ASSERT_TRUE(holder.ok());
    MessageBoxes boxes;

    ClickConnectButton();

    ASSERT_EQ(boxes.texts().size(), 1);
    // The report names the port by its list entry kPortName, not by the device path.
    EXPECT_TRUE(boxes.texts()[0].contains(QString::fromLatin1(kPortName))) << boxes.texts()[0];
    EXPECT_TRUE(boxes.texts()[0].contains("Another program is using it.")) << boxes.texts()[0];
    EXPECT_EQ(Caption("rbtn1"), "Connecting device");
    EXPECT_EQ(Caption("LLs8881"), "");
    EXPECT_EQ(gPara.comstate, 0);
    EXPECT_EQ(gPortThread, nullptr);
    EXPECT_TRUE(Find<QWidget>("c1")->isEnabled());
    EXPECT_EQ(EnabledKeys(), kConnectOnly);
    EXPECT_TRUE(meter->commands().empty());

    // Nothing was left holding the port: once the other program lets go, it connects.
    CloseCommPort(holder.handle);
    // Connect throws unless the caption reads connected, so this proves the same window can
    // connect once the port is released.
    Connect();
    EXPECT_EQ(EnabledKeys(), kAllKeys);
}

TEST(PortOpenFailureText, NamesThePortTheReasonAndTheDevicesGroupForPermission) {
    // With lang at 1 the text is expected in English.
    gPara.lang = 1;
    QTemporaryDir dir;
    const std::string device = dir.filePath("ttyUSB0").toStdString();
    std::ofstream(device) << "";
    // An empty regular file with mode 0660 stands for the device. Its group is the test's
    // effective group, which getgrgid names for both %1 places.
    std::filesystem::permissions(device, std::filesystem::perms(0660));
    const group* own = ::getgrgid(::getegid());
    ASSERT_NE(own, nullptr);

    // The handle is kInvalidPort, and the reason string is what the text repeats after the colon.
    const QString text = PortOpenFailureText(
        "ttyUSB0", device,
        {kInvalidPort, PortError::PermissionDenied, EACCES, "Permission denied"});

    EXPECT_EQ(text, QString("Serial port ttyUSB0 could not be opened: Permission denied.\n"
                            "The user must be a member of the group \"%1\" that owns the device.\n"
                            "Join it with: sudo usermod -aG %1 $USER, then log in again.")
                        .arg(own->gr_name));
}

TEST_F(ConnectionTest, ASilentMeterLeavesTheConnectedStateAfterThreeUnansweredExchanges) {
    sim::MeterOptions silent;
    silent.silent = true;
    PlugIn(silent);
    OpenWindow();
    const auto start = std::chrono::steady_clock::now();

    ClickConnectButton();

    // Each of the first three exchanges waited out its 3-second reply limit.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 9s);
    EXPECT_EQ(Sent(), (Commands{"SYSTem:REMote:INT", "DISPlay:PAGE MEAS", "*IDN?"}));
    EXPECT_EQ(Caption("rbtn1"), "DisConnect device");
    EXPECT_EQ(Caption("LLs8881"), "RMT");
    EXPECT_EQ(EnabledKeys(), kAllKeys);
    EXPECT_EQ(gPara.comstate, 1);
}

TEST_F(ConnectionTest, AShortIdentificationIsReportedAndStoresWhatItHolds) {
    struct Case {
        const char* reply;
        const char* model;  // what gPara.model holds afterwards
    };
    // "x,QM712,1.02" stores the model QM712 but keeps the old version and serial. A bare "QM712"
    // leaves the model at "before". Both cases raise one report that quotes the reply.
    for (const Case& c : {Case{"x,QM712,1.02", "QM712"}, Case{"QM712", "before"}}) {
        SCOPED_TRACE(c.reply);
        ResetSharedState();
        gPara.model = "before";
        gPara.ver = "old version";
        gPara.sn = "old serial";
        PlugIn("QM712").setReply("*IDN?", c.reply);
        OpenWindow();
        MessageBoxes boxes;

        ClickConnectButton();

        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts()[0].contains(QString("\"%1\"").arg(c.reply))) << boxes.texts()[0];
        EXPECT_EQ(gPara.model, c.model);
        EXPECT_EQ(gPara.ver, "old version");
        EXPECT_EQ(gPara.sn, "old serial");
        EXPECT_EQ(Sent(), (Commands{"SYSTem:REMote:INT", "DISPlay:PAGE MEAS", "*IDN?"}));
        EXPECT_EQ(Caption("rbtn1"), "DisConnect device");
        EXPECT_EQ(EnabledKeys(), kAllKeys);
        // The next case's OpenWindow then builds a fresh window, and PlugIn replaces the meter.
        window.reset();
    }
}

TEST_F(ConnectionTest, DisconnectReturnsTheMeterToLocalAndShowsConnectOnlyAfterTheWorkerEnded) {
    PlugIn("QM713");
    OpenWindow();
    Connect();
    const std::string mainFunc = gMainFunc;
    // Slow replies keep the worker inside its exchanges for a while.
    meter->setReplyDelay(150ms);
    meter->clearTrace();
    // Samples the window throughout the disconnect's waits.
    bool captionBeforeEnd = false;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        // This flags any moment when the caption has already changed while gPortThread is still
        // set. The caption may change only after the worker has ended.
        captionBeforeEnd |= Caption("rbtn1") != "DisConnect device" && gPortThread != nullptr;
    });
    sampler.start(1);
    // Either language's caption means connected.
    gPara.lang = 0;

    ClickConnectButton();

    sampler.stop();
    EXPECT_FALSE(captionBeforeEnd);
    // A disconnect adds only LOCal, and the read-back values such as gMainFunc stay as they were.
    EXPECT_EQ(Sent(), Commands{"SYSTem:LOCal"});
    EXPECT_EQ(Caption("LLs8881"), "USB");
    EXPECT_EQ(Caption("rbtn1"), "连接设备");
    EXPECT_EQ(gPara.comstate, 0);
    EXPECT_EQ(gPortThread, nullptr);
    EXPECT_EQ(gMainFunc, mainFunc);
    EXPECT_TRUE(Find<QWidget>("c1")->isEnabled());
    EXPECT_TRUE(Find<QWidget>("rbtnq")->isEnabled());
    EXPECT_EQ(EnabledKeys(), kConnectOnly);
    EXPECT_EQ(window->focusWidget(), Find<QWidget>("rbtnq"));

    // The worker has ended and the port is closed: nothing more is sent and
    // another program can open it.
    meter->clearTrace();
    // If 800 ms pass with no command, polling has stopped. A successful OpenCommPort afterwards
    // shows the port was released.
    QTest::qWait(800);
    EXPECT_TRUE(meter->commands().empty());
    const PortOpenResult again = OpenCommPort(meter->slavePath(), 9600);
    EXPECT_TRUE(again.ok()) << again.reason;
    CloseCommPort(again.handle);
}

TEST_F(ConnectionTest, ClosingWhileConnectedSendsLocalOnceAndEndsTheWorker) {
    PlugIn("QM713");
    OpenWindow();
    Connect();
    meter->clearTrace();

    window->close();

    EXPECT_EQ(Sent(), Commands{"SYSTem:LOCal"});
    EXPECT_EQ(gPortThread, nullptr);
    meter->clearTrace();
    QTest::qWait(800);
    EXPECT_TRUE(meter->commands().empty()) << "the worker still polls";
    const PortOpenResult again = OpenCommPort(meter->slavePath(), 9600);
    EXPECT_TRUE(again.ok()) << again.reason;
    CloseCommPort(again.handle);
}

TEST_F(ConnectionTest, ClosingWithASilentMeterWaitsForNoReadingAfterTheLastCommand) {
    PlugIn("QM713");
    OpenWindow();
    Connect();
    meter->setSilent(true);
    meter->clearTrace();

    window->close();

    // Here commands() is used rather than Sent, so a fetch sent after LOCal would also fail the
    // check.
    EXPECT_EQ(meter->commands(), Commands{"SYSTem:LOCal"});
    EXPECT_EQ(gPortThread, nullptr);
}

// A close request at any point of a connect ends it there, and the program with
// it; the meter is returned to local control exactly when it was put under remote.
TEST_F(ConnectionTest, ACloseDuringTheConnectEndsItAndReturnsARemoteMeterToLocal) {
    enum class Close { PendingAtClick, InFirstPause, AtReport };
    struct Case {
        const char* when;
        Close close;
        Commands sent;
        int boxes;
    };
    const Case cases[] = {
        // Escape right after the click: the close comes with the click's first
        // events, before the worker exists.
        {"pending at the click", Close::PendingAtClick, {}, 0},
        {"in the pause before the first command", Close::InFirstPause, {}, 0},
        // The system closes the window while the report of a short
        // identification waits for OK: the meter is under remote control.
        {"while a report is open",
         Close::AtReport,
         {"SYSTem:REMote:INT", "DISPlay:PAGE MEAS", "*IDN?", "SYSTem:LOCal"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        ResetSharedState();
        // The two-field reply "x,QM713" is a short identification, which raises the report used by
        // AtReport. The other two cases close before *IDN? goes out.
        PlugIn("QM713").setReply("*IDN?", "x,QM713");
        OpenWindow();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        MessageBoxes boxes([&] {
            if (c.close == Close::AtReport) {
                window->close();
            }
        });
        if (c.close == Close::PendingAtClick) {
            // Queued, the trigger of tact1 runs with the first events the click processes.
            QMetaObject::invokeMethod(Find<QAction>("tact1"), &QAction::trigger,
                                      Qt::QueuedConnection);
        } else if (c.close == Close::InFirstPause) {
            QTimer::singleShot(50, [&] { QTest::keyClick(window.get(), Qt::Key_Escape); });
        }

        ClickConnectButton();

        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(boxes.texts().size(), c.boxes);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(gPortThread, nullptr);
        // This is a snapshot taken after the close. If it changes within 800 ms, a worker or timer
        // is still sending.
        const Commands before = meter->commands();
        QTest::qWait(800);
        EXPECT_EQ(meter->commands(), before) << "something still talks to the meter";
        window.reset();
    }
}

TEST_F(ConnectionTest, ClosingWhileDisconnectedSendsNothing) {
    PlugIn("QM713");
    OpenWindow();
    Connect();
    // The second click disconnects, so the close below starts from the disconnected state.
    ClickConnectButton();
    ASSERT_EQ(Caption("rbtn1"), "Connecting device");
    meter->clearTrace();

    window->close();

    // A short wait lets any command that the close might queue reach the meter before the check.
    QTest::qWait(100);
    EXPECT_TRUE(meter->commands().empty());
}

}  // namespace
}  // namespace lcr::testing
