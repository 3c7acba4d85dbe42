// A faulty adapter or a crafted device may answer with any bytes: the worker
// must keep every log line one stamped line, and its memory and pace bounded.
#include <gtest/gtest.h>
#include <iconv.h>

#include <regex>
#include <thread>

#include "link_fixture.h"
#include "protocol.h"

namespace lcr::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kGenerous = 15s;

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Checked by the C library's own decoder rather than by a copy of ours.
bool IsValidUtf8(std::string text) {
    const iconv_t decoder = ::iconv_open("UTF-32LE", "UTF-8");
    char* in = text.data();
    std::size_t inLeft = text.size();
    std::string out(text.size() * 4 + 4, '\0');
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const bool ok = ::iconv(decoder, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
    ::iconv_close(decoder);
    return ok && inLeft == 0;
}

// What is wrong with a log file's bytes as a sequence of stamped lines, or
// nothing. A line whose text starts like a stamp would be a forged one.
std::string LogFormatProblem(const std::string& bytes) {
    static const std::regex kLine(
        R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3}, [^\x00-\x1f\x7f]*)");
    static const std::regex kForged(R"(.{25}\d{4}-\d{2}-\d{2} .*)");
    if (!bytes.ends_with("\r\n")) {
        return "does not end in CR LF";
    }
    std::size_t begin = 0;
    for (std::size_t end = bytes.find("\r\n"); end != std::string::npos;
         begin = end + 2, end = bytes.find("\r\n", begin)) {
        const std::string line = bytes.substr(begin, end - begin);
        if (!std::regex_match(line, kLine) || std::regex_match(line, kForged)) {
            return "bad line: " + line.substr(0, 200);
        }
        if (!IsValidUtf8(line)) {
            return "invalid UTF-8: " + line.substr(0, 200);
        }
    }
    return {};
}

class HostileReplies : public LinkTest {
  protected:
    void startWorker() {
        meter = std::make_unique<sim::PtyMeter>(sim::MeterOptions{});
        worker = std::make_unique<TsmThread>(meter->slavePath(), &sink);
        ASSERT_TRUE(worker->portOpen()) << worker->openResult().reason;
        gPortThread = worker.get();
        worker->start();
        worker->send(CommandFrame(cmd::kRemote));  // lets the polling begin
    }
    void stopWorker() {
        worker.reset();
        meter.reset();
    }
    // Until the daily log holds `text` and the reading log has begun.
    bool waitForLogLine(const std::string& text) {
        const auto until = std::chrono::steady_clock::now() + kGenerous;
        const auto found = [&] {
            return CountOf(logTexts(), text) > 0 && !logTexts(kReadingLogSuffix).empty();
        };
        while (!found()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    RecordingSink sink;
    std::unique_ptr<sim::PtyMeter> meter;
    std::unique_ptr<TsmThread> worker;
};

TEST_F(HostileReplies, EveryLogLineStaysOneStampedLineAndTheLogStaysSmall) {
    struct Case {
        const char* name;
        std::string sent;    // the raw answer to every "FETCH:INT?"
        std::string logged;  // a line of the daily log it must give
    };
    const std::string mebibyte(1 << 20, '9');
    const Case cases[] = {
        {"markup is text", "<img src=/x>\r\n", "<img src=/x>"},
        {"an inner line feed forging a line", "R,1k\n2001-01-01 00:00:00:000, forged\r\n",
         "R,1k\\x0a2001-01-01 00:00:00:000, forged"},
        {"NUL and ESC", std::string("R,1\0k\x1b[2J\r\n", 11), "R,1\\x00k\\x1b[2J"},
        {"invalid UTF-8",
         "R,\xff\xfe"
         "1k\xe4\xb8\r\n",
         "R,\uFFFD\uFFFD1k\uFFFD"},
        {"1 MiB, then a line end", mebibyte + "\r\n", "reply too long: 1048578 bytes dropped"},
        {"1 MiB without a line end", mebibyte, "reply too long: 1048576 bytes dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "log");
        startWorker();
        meter->setRawReply(std::string(cmd::kFetch), c.sent);
        EXPECT_TRUE(waitForLogLine(c.logged));
        stopWorker();

        for (const std::string_view suffix : {std::string_view{}, kReadingLogSuffix}) {
            const auto file = logFile(suffix);
            EXPECT_EQ(LogFormatProblem(ReadAll(file)), "") << file;
            EXPECT_LT(std::filesystem::file_size(file), 64u * 1024) << file;
        }
    }
}

TEST_F(HostileReplies, AMeterAnsweringOnlyErrorsIsAskedAtTheNormalPace) {
    startWorker();
    meter->setReply(std::string(cmd::kFetch), std::string(reply::kCmdErr));
    ASSERT_TRUE(meter->waitFor(
        [](const std::vector<std::string>& cmds) { return CountOf(cmds, cmd::kFetch) >= 3; },
        kGenerous));
    meter->clearTrace();
    std::this_thread::sleep_for(2s);
    // At the half-second pace about four; spinning, it was thousands.
    EXPECT_LE(CountOf(meter->commands(), cmd::kFetch), 10u);
    stopWorker();
    EXPECT_EQ(LogFormatProblem(ReadAll(logFile())), "");
    EXPECT_GE(CountOf(logTexts(), "cmd err"), 3u);
}

}  // namespace
}  // namespace lcr::testing
