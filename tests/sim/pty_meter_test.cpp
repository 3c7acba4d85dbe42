// The simulated meter on a pseudo-terminal, seen from a plain POSIX client.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "meter_sim.h"
#include "process_cpu.h"
#include "pty_client.h"

namespace lcr::sim::testing {
namespace {

using lcr::testing::ProcessCpuSeconds;

using Clock = std::chrono::steady_clock;

// Compared without a line end, since each test appends the one it expects. With "\r\n" it is 35
// bytes, the count used by the chunking test.
const std::string kIdentity = "LCR-SIM,QM713,1.02,HW1.0,SIM00001";

TEST(PtyMeter, EndsRepliesAsConfigured) {
    // Each pass builds a fresh meter and client, so the line end is set before the first reply.
    // The literals are copied into std::string so that `kIdentity + lineEnd` concatenates.
    for (const std::string lineEnd : {"\r\n", "\n"}) {
        MeterOptions options;
        options.lineEnd = lineEnd;
        PtyMeter meter(options);
        PtyClient client(meter.slavePath());
        ASSERT_TRUE(client.isOpen());
        EXPECT_EQ(client.ask("*IDN?"), kIdentity + lineEnd);
        // A client's own CR before the line feed does not disturb the meter.
        EXPECT_EQ(client.ask("FREQuency:CW?\r"), "1000" + lineEnd);
    }
}

TEST(PtyMeter, TracesEveryByteAndEveryLine) {
    const auto traceFile = std::filesystem::temp_directory_path() /
                           ("sim-trace-" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(traceFile);
    MeterOptions options;
    options.traceFile = traceFile.string();
    {
        PtyMeter meter(options);
        PtyClient client(meter.slavePath());
        // "VOLT" has no line feed, so the meter keeps it as an unfinished line. The ask of
        // "age:LEVel?" after the clear completes it as "VOLTage:LEVel?", which is why that ask is
        // answered with a level.
        const std::string bytes = "FREQuency:CW 1000\r\n*IDN?\nVOLT";
        ASSERT_TRUE(client.send(bytes));
        // Waiting on the parsed command list makes sure both complete lines have been taken in
        // before the replies and the record are checked.
        ASSERT_TRUE(meter.waitFor([](const auto& lines) { return lines.size() >= 2; }, 5s));
        EXPECT_EQ(client.readLine(), "exec success\r\n");
        EXPECT_EQ(client.readLine(), kIdentity + "\r\n");
        EXPECT_EQ(meter.received(), bytes);
        // Commands lose only their line feed: the client's CR stays in the recorded command.
        EXPECT_EQ(meter.commands(), (std::vector<std::string>{"FREQuency:CW 1000\r", "*IDN?"}));

        // clearTrace empties the in-memory record only. The trace file checked below still holds
        // the bytes from before the clear.
        meter.clearTrace();
        EXPECT_TRUE(meter.received().empty());
        EXPECT_TRUE(meter.commands().empty());
        EXPECT_EQ(client.ask("age:LEVel?"), "600\r\n") << "the line began before the clear";
    }
    // The file is read only after the meter's scope has ended and the meter has been destroyed. It
    // holds the raw bytes, CRs included, across the clear.
    std::ifstream in(traceFile, std::ios::binary);
    std::stringstream trace;
    trace << in.rdbuf();
    EXPECT_EQ(trace.str(), "FREQuency:CW 1000\r\n*IDN?\nVOLTage:LEVel?\n");
    std::filesystem::remove(traceFile);
}

TEST(PtyMeter, WritesRepliesInChunks) {
    MeterOptions options;
    options.chunkSize = 10;
    options.chunkGap = 300ms;
    PtyMeter meter(options);
    PtyClient client(meter.slavePath());
    std::vector<std::string> reads;
    const auto start = Clock::now();
    ASSERT_TRUE(client.send("*IDN?\n"));
    EXPECT_EQ(client.readLine(5s, &reads), kIdentity + "\r\n");
    // With chunkSize 10 the 35-byte reply goes out as 10, 10, 10 and 5 bytes. That makes three 300
    // ms gaps, so at least 900 ms in all.
    EXPECT_GE(Clock::now() - start, 3 * 300ms) << "35 bytes: four chunks, three gaps";
    // More than one read() result shows the reply did not arrive at once. The first read must be
    // exactly the first 10-byte chunk.
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(reads.front(), kIdentity.substr(0, 10));
}

// With cmdErrEvery 2, the second and fourth readings get "cmd err". The *IDN? between them does
// not advance the count.
TEST(PtyMeter, AnswersEveryNthReadingWithCmdErr) {
    MeterOptions options;
    options.cmdErrEvery = 2;
    options.component = {ComponentKind::Resistor, 1000, 0};
    PtyMeter meter(options);
    PtyClient client(meter.slavePath());
    std::vector<std::string> replies;
    for (const std::string command :
         {"FETCH:INT?", "FETCH:INT?", "*IDN?", "FETCH:INT?", "FETCH:INT?"}) {
        replies.push_back(client.ask(command));
    }
    EXPECT_TRUE(replies[0].starts_with("R,"));
    EXPECT_EQ(replies[1], "cmd err\r\n");
    EXPECT_EQ(replies[2], kIdentity + "\r\n") << "only readings count";
    EXPECT_TRUE(replies[3].starts_with("R,"));
    EXPECT_EQ(replies[4], "cmd err\r\n");
}

TEST(PtyMeter, RunTimeChangesTakeEffectOnTheNextCommand) {
    MeterOptions options;
    options.silent = true;
    PtyMeter meter(options);
    PtyClient client(meter.slavePath());
    ASSERT_TRUE(client.send("*IDN?\n"));
    // readLine gives an empty string when no byte arrives within its limit, which is how silence
    // is detected here.
    EXPECT_EQ(client.readLine(500ms), "") << "a silent meter never answers";

    meter.setSilent(false);
    EXPECT_EQ(client.ask("*IDN?"), kIdentity + "\r\n");

    meter.setIgnored({"VOLTage:LEVel?"});
    // The set reply is sent exactly as given, spaces included, with the configured line end
    // appended.
    meter.setReply("FREQuency:CW?", "  exec err  ");
    ASSERT_TRUE(client.send("VOLTage:LEVel?\n"));
    EXPECT_EQ(client.readLine(500ms), "");
    EXPECT_EQ(client.ask("FREQuency:CW?\r"), "  exec err  \r\n") << "matched without the CR";
    EXPECT_EQ(client.ask("APERture?"), "FAST\r\n");

    meter.setReplyDelay(300ms);
    const auto start = Clock::now();
    EXPECT_EQ(client.ask("APERture?"), "FAST\r\n");
    EXPECT_GE(Clock::now() - start, 300ms);
}

TEST(PtyMeter, AnswersQueuedCommandsInOrder) {
    MeterOptions options;
    options.replyDelay = 100ms;
    PtyMeter meter(options);
    PtyClient client(meter.slavePath());
    // The set and the query are sent in one write. The "120" reply shows the set had taken effect
    // before the query was answered, and replyDelay keeps each answer from overtaking the next
    // command.
    ASSERT_TRUE(client.send("FREQuency:CW 120\nFREQuency:CW?\nAPERture?\n"));
    EXPECT_EQ(client.readLine(), "exec success\r\n");
    EXPECT_EQ(client.readLine(), "120\r\n");
    EXPECT_EQ(client.readLine(), "FAST\r\n");
}

TEST(PtyMeter, PaceTakesTheWireTimeOfEveryByte) {
    MeterOptions options;
    options.pace = true;
    PtyMeter meter(options);
    PtyClient client(meter.slavePath());
    // Timing starts before the command is sent, so both directions' wire time falls inside the
    // measured span.
    const auto start = Clock::now();
    EXPECT_EQ(client.ask("*IDN?"), kIdentity + "\r\n");
    // 6 bytes in and 35 out at 9600 baud, 8N1: 41 * 1.0417 ms.
    EXPECT_GE(Clock::now() - start, 42ms);
}

TEST(PtyMeter, VanishingHangsUpTheClient) {
    {
        MeterOptions options;
        // This first block vanishes on a timer after the first answer; the second vanishes on an
        // explicit call.
        options.vanishAfter = 300ms;
        PtyMeter meter(options);
        PtyClient client(meter.slavePath());
        EXPECT_EQ(client.ask("*IDN?"), kIdentity + "\r\n");
        // sawHangUp counts POLLHUP, POLLERR, a zero-byte read or EIO as the other end having gone.
        EXPECT_TRUE(client.sawHangUp(5s));
        EXPECT_TRUE(meter.vanished());
    }
    {
        PtyMeter meter(MeterOptions{});
        PtyClient client(meter.slavePath());
        EXPECT_FALSE(meter.vanished());
        meter.vanish();
        EXPECT_TRUE(meter.vanished());
        EXPECT_TRUE(client.sawHangUp(5s));
    }
}

TEST(PtyMeter, IdlesWithoutCpuAndStopsCleanly) {
    const double before = ProcessCpuSeconds();
    {
        PtyMeter meter(MeterOptions{});
        PtyClient client(meter.slavePath());
        EXPECT_EQ(client.ask("*IDN?"), kIdentity + "\r\n");
        // The idle second is where a busy-waiting thread would pile up CPU time. Leaving the scope
        // must also stop the meter before the measurement is taken.
        std::this_thread::sleep_for(1s);
    }
    EXPECT_LT(ProcessCpuSeconds() - before, 0.2) << "the meter's thread waits in poll()";
}

}  // namespace
}  // namespace lcr::sim::testing
