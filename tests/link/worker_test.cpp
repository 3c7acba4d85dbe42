// The polling worker and its command exchange, against the simulated meter.
#include <gtest/gtest.h>

#include <thread>

#include "link_fixture.h"
#include "protocol.h"

namespace lcr::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// This is an upper bound for waits that normally end much sooner, so a slow machine does not fail
// them.
constexpr auto kGenerous = 10s;

class Worker : public LinkTest {
  protected:
    // Builds a fresh simulated meter on a pty and a worker on its slave, asserts the port opened,
    // and publishes the worker in gPortThread before starting it so the polling finds it. A later
    // call replaces both pointers, so a loop resets the worker before calling again.
    void startWorker(sim::MeterOptions options = {}) {
        meter = std::make_unique<sim::PtyMeter>(std::move(options));
        worker = std::make_unique<TsmThread>(meter->slavePath(), &sink);
        ASSERT_TRUE(worker->portOpen()) << worker->openResult().reason;
        gPortThread = worker.get();
        worker->start();
    }
    // The connect sequence's first exchange, which lets the polling begin.
    void firstExchange() { worker->send(CommandFrame(cmd::kRemote)); }

    bool waitForCommand(std::string_view command, std::size_t count = 1) {
        // Re-evaluates the count on the meter's recorded commands until it is reached or kGenerous
        // passes, and returns false on timeout.
        return meter->waitFor(
            [&](const std::vector<std::string>& cmds) { return CountOf(cmds, command) >= count; },
            kGenerous);
    }

    RecordingSink sink;
    std::unique_ptr<sim::PtyMeter> meter;
    std::unique_ptr<TsmThread> worker;
};

TEST_F(Worker, WritesACommandAsItsTextAndOneLineFeed) {
    startWorker();
    // The bytes on the wire are the command and one line feed, 17 + 1 = 18, and gPortIdle is set
    // once the exchange ends.
    EXPECT_EQ(worker->send(CommandFrame("FREQuency:CW 1000")), "exec success");
    EXPECT_EQ(meter->received(), "FREQuency:CW 1000\n");
    EXPECT_EQ(meter->received().size(), 18u);
    EXPECT_TRUE(gPortIdle);
}

TEST_F(Worker, RepliesComeBackTrimmedWhateverTheirLineEnd) {
    // With chunkSize 3 the meter sends its reply in 3-byte pieces; both line ends give the same
    // text, with the surrounding blanks trimmed off.
    for (const std::string lineEnd : {"\r\n", "\n"}) {
        sim::MeterOptions options;
        options.lineEnd = lineEnd;
        options.chunkSize = 3;
        startWorker(options);
        meter->setReply("*IDN?", "  LCR-SIM,QM713,1.02,HW1,SN7  ");
        EXPECT_EQ(worker->send(CommandFrame(cmd::kIdentify)), "LCR-SIM,QM713,1.02,HW1,SN7");
        worker.reset();
    }
}

TEST_F(Worker, ASilentMeterGivesAnEmptyReplyAfterTheLimit) {
    sim::MeterOptions options;
    options.silent = true;
    startWorker(options);
    const auto start = Clock::now();
    // A silent meter yields an empty reply only after the 3 s reply limit, and the port is still
    // marked idle afterwards.
    EXPECT_EQ(worker->send(CommandFrame(cmd::kIdentify)), "");
    EXPECT_GE(Clock::now() - start, 3s);
    EXPECT_TRUE(gPortIdle);
}

TEST_F(Worker, AReplyThatCameAfterItsLimitIsNotTakenForTheNextOne) {
    startWorker();
    meter->setReply("VOLTage:LEVel?", "600");
    // The 3.5 s delay is past the 3 s limit, so the identification reply arrives late; after the 1
    // s sleep it is queued, and the level query must still return "600", not that text.
    meter->setReplyDelay(3500ms);
    EXPECT_EQ(worker->send(CommandFrame(cmd::kIdentify)), "");
    meter->setReplyDelay(0ms);
    std::this_thread::sleep_for(1s);  // the late identification reply is now waiting
    EXPECT_EQ(worker->send(CommandFrame(cmd::kLevelQuery)), "600");
}

TEST_F(Worker, APortThatNeverOpenedLogsSixAttemptsAndFailsEveryWriteAtOnce) {
    // Constructing the worker on a missing path tries the open six times and logs each attempt;
    // afterwards send returns "" within a second and logs "send bad." once.
    TsmThread dead((dir / "ttyNONE").string(), &sink);
    EXPECT_FALSE(dead.portOpen());
    EXPECT_EQ(dead.openResult().error, PortError::NotFound);
    EXPECT_EQ(CountOf(logTexts(), "串口4294967295"), 6u);

    const auto start = Clock::now();
    EXPECT_EQ(dead.send(CommandFrame(cmd::kIdentify)), "");
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(CountOf(logTexts(), "send bad."), 1u);
    EXPECT_TRUE(gPortIdle);
}

TEST_F(Worker, PollsOnlyAfterTheFirstExchangeAndLogsEachReading) {
    startWorker();
    meter->setReply("FETCH:INT?", "R,1.2345k,Q,0.0012");
    // After 700 ms no FETCH:INT? has gone out, because polling waits for gPortIdle, which the
    // first exchange sets.
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(CountOf(meter->commands(), "FETCH:INT?"), 0u) << "no reading before gPortIdle";

    firstExchange();
    ASSERT_TRUE(sink.waitForReadings(2, kGenerous));
    EXPECT_EQ(sink.readings().front(), GetPV("R,1.2345k,Q,0.0012"));
    EXPECT_GE(CountOf(logTexts(), "R,1.2345k,Q,0.0012"), 1u);
    // The reading log writes the value with an exponent and leaves the unit field empty when the
    // reply has no unit.
    EXPECT_GE(CountOf(logTexts(kReadingLogSuffix), "R,1.2345e3,,Q,0.0012,"), 1u);
}

TEST_F(Worker, LogsAPhaseAngleUnfolded) {
    startWorker();
    meter->setReply("FETCH:INT?", "Z,1.234k,THR,-12.34deg");
    firstExchange();
    ASSERT_TRUE(sink.waitForReadings(1, kGenerous));
    // The worker is reset before the log is read, so its thread has ended and stopped writing.
    worker.reset();
    EXPECT_GE(CountOf(logTexts(kReadingLogSuffix), "Z,1.234e3,,THR,-12.34,deg"), 1u);
}

TEST_F(Worker, CyclesAreMoreThanHalfASecondApart) {
    startWorker();
    firstExchange();
    ASSERT_TRUE(waitForCommand("FETCH:INT?", 1));
    const auto first = Clock::now();
    // Three queries after the first span two cycles, and at least 1000 ms over two intervals means
    // the cycles are on average more than 500 ms apart.
    ASSERT_TRUE(waitForCommand("FETCH:INT?", 3));
    EXPECT_GE(Clock::now() - first, 1000ms);
}

TEST_F(Worker, AnErrorReplyIsSkippedAndTheNextQueryFollowsAtOnce) {
    sim::MeterOptions options;
    // With cmdErrEvery 2 the meter answers every second query with "cmd err"; the third query must
    // follow within 400 ms, the error is logged, and no reading is made of it.
    options.cmdErrEvery = 2;
    startWorker(options);
    firstExchange();
    ASSERT_TRUE(waitForCommand("FETCH:INT?", 2));  // the second one is answered "cmd err"
    const auto afterError = Clock::now();
    ASSERT_TRUE(waitForCommand("FETCH:INT?", 3));
    EXPECT_LT(Clock::now() - afterError, 400ms) << "no pause after an error reply";

    worker.reset();
    EXPECT_GE(CountOf(logTexts(), "cmd err"), 1u);
    const auto readings = sink.readings();
    EXPECT_TRUE(std::none_of(readings.begin(), readings.end(),
                             [](const ReadingParts& p) { return p.p1 == "cmd err"; }));
}

TEST_F(Worker, HoldStopsTheQueriesUntilItIsCleared) {
    startWorker();
    firstExchange();
    ASSERT_TRUE(waitForCommand("FETCH:INT?"));
    gHoldOn = true;
    // The 300 ms pause lets a cycle already under way finish before clearTrace; then 1.5 s with no
    // query shows the hold took effect.
    std::this_thread::sleep_for(300ms);  // a cycle under way may finish
    meter->clearTrace();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(CountOf(meter->commands(), "FETCH:INT?"), 0u);

    gHoldOn = false;
    EXPECT_TRUE(waitForCommand("FETCH:INT?"));
}

TEST_F(Worker, ARecordingModeMakesEachCycleTwoExchanges) {
    startWorker();
    // setSend3 adds a second query to each cycle. The first recorded command, the first exchange,
    // is removed, and the rest must alternate FETCH:INT? and FUNCtion:COMV? for three cycles.
    worker->setSend3(std::string(cmd::kRecordedValue));
    firstExchange();
    ASSERT_TRUE(waitForCommand("FUNCtion:COMV?", 3));
    auto commands = meter->commands();
    commands.erase(commands.begin());  // the first exchange
    ASSERT_GE(commands.size(), 6u);
    for (std::size_t i = 0; i + 1 < 6; i += 2) {
        EXPECT_EQ(commands[i], "FETCH:INT?");
        EXPECT_EQ(commands[i + 1], "FUNCtion:COMV?");
    }
}

TEST_F(Worker, AnExchangeDuringAReadingIsServedAfterItNeverInside) {
    sim::MeterOptions options;
    // With a 400 ms reply delay the identify is sent while the worker waits for the FETCH reply.
    // It must return the five comma fields of an identification, while the reading still starts
    // with R, C, L or Z.
    options.replyDelay = 400ms;
    startWorker(options);
    firstExchange();
    ASSERT_TRUE(waitForCommand("FETCH:INT?"));  // the worker now waits for its reply
    const std::string idn = worker->send(CommandFrame(cmd::kIdentify));

    EXPECT_EQ(SplitText(idn, ",").size(), 5u) << idn;  // not the reading's reply
    ASSERT_TRUE(sink.waitForReadings(1, kGenerous));
    EXPECT_NE(sink.readings().front().p1.find_first_of("RCLZ"), std::string::npos);
    const std::string bytes = meter->received();
    // The wire bytes show the identify written only after the whole FETCH line, so the two
    // exchanges never interleave.
    EXPECT_NE(bytes.find("FETCH:INT?\n*IDN?\n"), std::string::npos) << bytes;
}

TEST_F(Worker, StopsWithinOneCycleAndReleasesThePort) {
    startWorker();
    firstExchange();
    ASSERT_TRUE(waitForCommand("FETCH:INT?"));
    gStopPolling = true;
    const auto start = Clock::now();
    // The worker sets gPortThread to null when it leaves; a stop within 4 s allows one exchange,
    // and a fresh open of the slave succeeding shows the port was closed.
    while (gPortThread != nullptr && Clock::now() - start < kGenerous) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(gPortThread, nullptr);
    EXPECT_LT(Clock::now() - start, 4s);  // one exchange at the most
    EXPECT_FALSE(worker->running());

    const PortOpenResult again = OpenCommPort(meter->slavePath(), 9600);
    EXPECT_TRUE(again.ok()) << again.reason;
    CloseCommPort(again.handle);
}

TEST_F(Worker, AReadingThatOverlapsTheStopIsStillLogged) {
    startWorker();
    meter->setReply("FETCH:INT?", "R,4.321k,Q,0.0100");
    meter->setReplyDelay(300ms);
    firstExchange();
    ASSERT_TRUE(waitForCommand("FETCH:INT?"));

    // The stop comes while the meter holds its answer for 300 ms; resetting the worker waits for
    // it, and exactly one query and one logged reading result.
    gStopPolling = true;  // while the meter still prepares its answer
    worker.reset();

    EXPECT_EQ(CountOf(meter->commands(), "FETCH:INT?"), 1u);
    EXPECT_EQ(CountOf(logTexts(), "R,4.321k,Q,0.0100"), 1u);
}

// What closing the window relies on: the reading and any exchange waiting for
// the port are given up at once, and the last exchange that follows is served.
TEST_F(Worker, StoppedAndAbandonedExchangesEndAtOnceAndALastExchangeIsServed) {
    startWorker();
    meter->setReply("VOLTage:LEVel?", "600");
    firstExchange();
    ASSERT_TRUE(waitForCommand("FETCH:INT?"));
    // After the meter goes silent and its trace is cleared, the worker sends one more query whose
    // reply never comes, and the handler's send then waits behind it for the port.
    meter->setSilent(true);
    meter->clearTrace();
    ASSERT_TRUE(waitForCommand("FETCH:INT?"));  // the worker now waits for a reply that never comes
    std::string waiting = "unset";
    std::thread handler([&] { waiting = worker->send(CommandFrame(cmd::kIdentify)); });
    std::this_thread::sleep_for(200ms);  // the handler's exchange waits for the port

    const auto start = Clock::now();
    // stopPolling and abandonExchange together must end the pending read and the waiting send well
    // under the 3 s reply limit, with the handler getting "".
    worker->stopPolling();
    worker->abandonExchange();
    handler.join();
    while (worker->running() && Clock::now() - start < kGenerous) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_LT(Clock::now() - start, 2s) << "a reply was waited for";
    EXPECT_EQ(waiting, "");
    EXPECT_FALSE(worker->running());
    EXPECT_EQ(gPortThread, worker.get()) << "the worker stays for a last exchange";

    meter->setSilent(false);
    EXPECT_EQ(worker->send(CommandFrame(cmd::kLevelQuery)), "600");
    // After clearTrace only the pending query and the later level query were written, so the
    // abandoned identify never reached the meter.
    EXPECT_EQ(meter->commands(), (std::vector<std::string>{"FETCH:INT?", "VOLTage:LEVel?"}))
        << "the abandoned exchange went out";
}

TEST_F(Worker, AVanishedDeviceEndsPollingAndLaterExchangesReturnAtOnce) {
    startWorker();
    firstExchange();
    ASSERT_TRUE(waitForCommand("FETCH:INT?"));
    // Setting gHoldOn first shows the loss is noticed even while queries are held.
    gHoldOn = true;  // a held worker sees the loss as well
    meter->vanish();
    // After vanish the send returns "", and the sink reports the loss.
    EXPECT_EQ(worker->send(CommandFrame(cmd::kIdentify)), "");
    ASSERT_TRUE(sink.waitForLoss(kGenerous));
    EXPECT_FALSE(worker->running());
    EXPECT_TRUE(worker->vanished());
    // gPortThread still points at the worker, so later senders reach it and get "" within a
    // second, and "port lost:" with the path is logged.
    EXPECT_EQ(gPortThread, worker.get()) << "senders still find the worker";

    const auto start = Clock::now();
    EXPECT_EQ(worker->send(CommandFrame(cmd::kLocal)), "");
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_GE(CountOf(logTexts(), "port lost: " + meter->slavePath()), 1u);
}

}  // namespace
}  // namespace lcr::testing
