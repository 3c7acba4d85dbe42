// The serial transport against a real pseudo-terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "meter_sim.h"
#include "process_cpu.h"
#include "serial_port.h"
#include "text_utils.h"

namespace lcr {
namespace {

using testing::ProcessCpuSeconds;

using namespace std::chrono_literals;

// Pairs one input text with the pieces SplitText should return.
struct SplitCase {
    std::string text;
    std::vector<std::string> items;
};

TEST(SplitText, KeepsInnerEmptiesAndDropsABlankTail) {
    // Only a last piece that is empty or all blanks is dropped ("a, " gives just "a"); other
    // pieces keep their spaces, as " x " and "QM713 " show.
    const SplitCase cases[] = {
        {"a,b,,c", {"a", "b", "", "c"}},
        {"a,b,", {"a", "b"}},
        {"a, ", {"a"}},
        {"", {}},
        {" x ", {" x "}},
        {"x,QM713 ,1.02,y,123", {"x", "QM713 ", "1.02", "y", "123"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitText(c.text, ","), c.items) << "text: '" << c.text << "'";
    }
}

TEST(HexToText, DecodesPairsAndIgnoresAnOddDigit) {
    // Two hex digits make one byte: "414" keeps only "A" and drops the lone 4.
    EXPECT_EQ(HexToText("41420A"), "AB\n");
    EXPECT_EQ(HexToText("414"), "A");
    EXPECT_EQ(HexToText(""), "");
    // The expected string is built with an explicit length because the decoded bytes include a
    // zero byte.
    EXPECT_EQ(HexToText("FF00"), std::string("\xFF\0", 2));
}

TEST(TrimText, RemovesBlanksAndControlsAtBothEnds) {
    EXPECT_EQ(TrimText("  exec success\r\n"), "exec success");
    // Bytes at or below space are stripped from both ends, but the trailing DEL (0x7f) stays, so
    // it does not count as a control here.
    EXPECT_EQ(TrimText("\t\x01 a b \x7f"), "a b \x7f");
    EXPECT_EQ(TrimText(" \n "), "");
}

class Transport : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test opens the pty's slave at 9600 baud; the assertion stops the test at once if
        // the open fails and prints the reason.
        const PortOpenResult opened = OpenCommPort(pty.slavePath(), 9600);
        ASSERT_TRUE(opened.ok()) << opened.reason;
        port = opened.handle;
    }
    void TearDown() override { CloseCommPort(port); }

    void meterWrites(std::string_view bytes) {
        // Writes on the master end as the meter would; a short write fails the test.
        ASSERT_EQ(::write(pty.master(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Lets written bytes reach the other side's queue as one chunk.
    void settle() { std::this_thread::sleep_for(50ms); }

    sim::PtyPair pty;
    PortHandle port = kInvalidPort;
};

TEST_F(Transport, OneChunkFormsAsTheMeterSendsThem) {
    struct Case {
        std::string sent;
        std::string read;
    };
    // ReadReply removes each CR LF pair and nothing else: a bare LF stays, a CR before the pair
    // stays, and two lines in one chunk join without a separator.
    const Case cases[] = {
        {"exec success\r\n", "exec success"},
        {"ON\n", "ON\n"},      // a lone line feed stays; send() trims it
        {"A\r\nB\r\n", "AB"},  // two lines in one chunk
        {"x\r\r\n", "x\r"},    // only the pair goes
    };
    for (const auto& c : cases) {
        meterWrites(c.sent);
        settle();
        const ReadResult r = ReadReply(port, 3);
        EXPECT_EQ(r.status, ReadStatus::Line);
        EXPECT_EQ(r.text, c.read);
    }
}

TEST_F(Transport, CollectsAReplyArrivingInChunks) {
    // The reply arrives in two writes 100 ms apart, and ReadReply keeps reading until the line
    // end, joining "R,1.23" and "45k,Q,0.0012".
    std::thread meter([this] {
        meterWrites("R,1.23");
        std::this_thread::sleep_for(100ms);
        meterWrites("45k,Q,0.0012\r\n");
    });
    const ReadResult r = ReadReply(port, 3);
    meter.join();
    EXPECT_EQ(r.status, ReadStatus::Line);
    EXPECT_EQ(r.text, "R,1.2345k,Q,0.0012");
}

TEST_F(Transport, ALineFeedInsideAChunkDoesNotEndTheReply) {
    // The first chunk holds a line feed in its middle, yet the reply comes back only after the
    // second chunk, which ends in a line feed, and both chunks are joined.
    meterWrites("A\nB");
    settle();
    std::thread meter([this] {
        std::this_thread::sleep_for(100ms);
        meterWrites("C\n");
    });
    const ReadResult r = ReadReply(port, 3);
    meter.join();
    EXPECT_EQ(r.text, "A\nBC\n");
}

TEST_F(Transport, SilenceEndsAfterTheLimitWithoutBurningCpu) {
    // CPU time is measured around a 1-second timeout; less than 0.25 s of CPU means the wait
    // blocked instead of looping.
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const ReadResult r = ReadReply(port, 1);
    const auto waited = std::chrono::steady_clock::now() - start;
    const double cpu = ProcessCpuSeconds() - cpuBefore;

    EXPECT_EQ(r.status, ReadStatus::TimedOut);
    EXPECT_TRUE(r.text.empty());
    EXPECT_GE(waited, 1s);
    EXPECT_LT(cpu, 0.25) << "the wait must sleep in poll(), not spin";
}

TEST_F(Transport, BytesWithoutALineEndAreNoReplyButKept) {
    // Bytes with no line end time out with empty text, but they come back in partial instead of
    // being lost.
    meterWrites("R,1.23");
    const ReadResult r = ReadReply(port, 1);
    EXPECT_EQ(r.status, ReadStatus::TimedOut);
    EXPECT_TRUE(r.text.empty());
    EXPECT_EQ(r.partial, "R,1.23");
}

TEST_F(Transport, MoreThan256WaitingBytesAreTakenInCappedReads) {
    const std::string longLine = std::string(600, 'x') + "\r\n";
    meterWrites(longLine);
    settle();
    // 602 bytes are queued yet InQueueCount reports 256, and ReadReply still assembles all 600
    // characters.
    EXPECT_EQ(InQueueCount(port), 256);
    const ReadResult r = ReadReply(port, 3);
    EXPECT_EQ(r.status, ReadStatus::Line);
    EXPECT_EQ(r.text, std::string(600, 'x'));
}

TEST_F(Transport, AReplyPastTheLimitIsReadToItsEndButNotKept) {
    struct Case {
        std::string sent;
        ReadStatus status;
        std::size_t kept;  // bytes of text or partial
        std::size_t dropped;
    };
    // The limit counts the CR LF: most plus CR LF is exactly kMaxReplyBytes and is kept. One more
    // x makes kMaxReplyBytes + 1 bytes, all counted in dropped. kMaxReplyBytes bytes with no line
    // end stay as partial, while 100000 are all dropped.
    const std::string most(kMaxReplyBytes - 2, 'x');  // with CR LF exactly the limit
    const Case cases[] = {
        {most + "\r\n", ReadStatus::Line, most.size(), 0},
        {most + "x\r\n", ReadStatus::Line, 0, kMaxReplyBytes + 1},
        {std::string(kMaxReplyBytes, 'x'), ReadStatus::TimedOut, kMaxReplyBytes, 0},
        {std::string(100'000, 'x'), ReadStatus::TimedOut, 0, 100'000},
    };
    for (const Case& c : cases) {
        // The pty takes only a few KiB at a time: the meter writes while we read.
        std::thread meter([&] { meterWrites(c.sent); });
        const ReadResult r = ReadReply(port, 1);
        meter.join();
        EXPECT_EQ(r.status, c.status) << c.sent.size();
        EXPECT_EQ(r.text.size() + r.partial.size(), c.kept) << c.sent.size();
        EXPECT_EQ(r.dropped, c.dropped) << c.sent.size();
    }
}

TEST_F(Transport, DiscardDropsALateReply) {
    meterWrites("late\r\n");
    settle();
    // DiscardInput reports success and leaves nothing in the queue.
    EXPECT_TRUE(DiscardInput(port));
    EXPECT_EQ(InQueueCount(port), 0);
}

TEST_F(Transport, WritesEveryByteExactly) {
    ASSERT_EQ(WriteAll(port, "FREQuency:CW 1000\n"), WriteStatus::Ok);
    settle();
    char buf[64];
    const ssize_t got = ::read(pty.master(), buf, sizeof buf);
    // read returns -1 on failure, so the length is clamped to 0 before building the string.
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(std::max<ssize_t>(got, 0))),
              "FREQuency:CW 1000\n");
}

TEST_F(Transport, AVanishedDeviceEndsTheReadAtOnce) {
    // With the master closed, ReadReply returns HungUp well within its 3 s limit, and later writes
    // and discards fail too.
    pty.closeMaster();
    const auto start = std::chrono::steady_clock::now();
    const ReadResult r = ReadReply(port, 3);
    EXPECT_EQ(r.status, ReadStatus::HungUp);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(WriteAll(port, "*IDN?\n"), WriteStatus::HungUp);
    EXPECT_FALSE(DiscardInput(port));
}

TEST(OpenCommPort, ReportsWhyAnOpenFailed) {
    const auto dir = std::filesystem::temp_directory_path() / "lcr-open-test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "plain") << "not a tty";

    // A missing path gives NotFound with a reason to show, and a regular file gives NotATerminal.
    const PortOpenResult missing = OpenCommPort((dir / "ttyNONE").string(), 9600);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.error, PortError::NotFound);
    EXPECT_FALSE(missing.reason.empty());

    const PortOpenResult file = OpenCommPort((dir / "plain").string(), 9600);
    EXPECT_EQ(file.error, PortError::NotATerminal);
    std::filesystem::remove_all(dir);
}

TEST(OpenCommPort, ASecondOpenOfAHeldPortIsBusyAndFreedByClose) {
    sim::PtyPair pty;
    const PortOpenResult first = OpenCommPort(pty.slavePath(), 9600);
    ASSERT_TRUE(first.ok()) << first.reason;

    // The second open of a slave that is still held fails as Busy; after CloseCommPort a third
    // open of the same path succeeds.
    const PortOpenResult second = OpenCommPort(pty.slavePath(), 9600);
    EXPECT_FALSE(second.ok());
    EXPECT_EQ(second.error, PortError::Busy);

    CloseCommPort(first.handle);
    const PortOpenResult third = OpenCommPort(pty.slavePath(), 9600);
    EXPECT_TRUE(third.ok()) << third.reason;
    CloseCommPort(third.handle);
}

}  // namespace
}  // namespace lcr
