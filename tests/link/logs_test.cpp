// The daily logs: names, line format, midnight, failures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <ctime>
#include <thread>

#include "link_fixture.h"

namespace lcr::testing {
namespace {

std::chrono::system_clock::time_point LocalTimePoint(int year, int month, int day, int hour,
                                                     int minute, int second, int millis) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t)) +
           std::chrono::milliseconds(millis);
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Logs : public LinkTest {};

TEST_F(Logs, LinesAreStampedAndCrossMidnightIntoTheNewDaysFiles) {
    auto now = LocalTimePoint(2026, 12, 31, 23, 59, 59, 998);
    SetLogClock([&] { return now; });
    WriteLog("before");
    WriteLog("R,1e3,,Q,0.001,", kReadingLogSuffix);
    now = LocalTimePoint(2027, 1, 1, 0, 0, 0, 7);
    WriteLog("after");
    WriteLog("R,2e3,,Q,0.001,", kReadingLogSuffix);

    const auto log = dir / "log";
    EXPECT_EQ(ReadAll(log / "2026-12-31.log"), "2026-12-31 23:59:59:998, before\r\n");
    EXPECT_EQ(ReadAll(log / "2026-12-31_new.log"), "2026-12-31 23:59:59:998, R,1e3,,Q,0.001,\r\n");
    EXPECT_EQ(ReadAll(log / "2027-01-01.log"), "2027-01-01 00:00:00:007, after\r\n");
    EXPECT_EQ(ReadAll(log / "2027-01-01_new.log"), "2027-01-01 00:00:00:007, R,2e3,,Q,0.001,\r\n");
}

TEST_F(Logs, AnEmptyTextStillGivesAStampedLine) {
    SetLogClock([] { return LocalTimePoint(2026, 3, 4, 5, 6, 7, 89); });
    WriteLog("");
    EXPECT_EQ(ReadAll(dir / "log" / "2026-03-04.log"), "2026-03-04 05:06:07:089, \r\n");
}

TEST_F(Logs, EachCallWritesOneLineOfValidUtf8) {
    struct Case {
        std::string text;
        std::string logged;
    };
    const std::string kFffd = "\uFFFD";
    const Case cases[] = {
        {"串口3 Ω μ \U0001F600", "串口3 Ω μ \U0001F600"},
        {"R,1k\r\n2001-01-01 00:00:00:000, forged",
         "R,1k\\x0d\\x0a2001-01-01 00:00:00:000, forged"},
        {std::string("a\0b\tc\x1b[2J\x7f", 10), "a\\x00b\\x09c\\x1b[2J\\x7f"},
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},          // C1 control (CSI)
        {"C:\\x0a", "C:\\x5cx0a"},  // a backslash cannot fake an escape
        {"\xff\xfe"
         "A",
         kFffd + kFffd + "A"},  // bytes that never start a character
        {"\xe4\xb8"
         "A",
         kFffd + "A"},                                        // a character broken off: one U+FFFD
        {"\xc0\xaf", kFffd + kFffd},                          // overlong "/"
        {"\xed\xa0\x80", kFffd + kFffd + kFffd},              // a surrogate
        {"\xf4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // past U+10FFFF
        {"\xe4\xb8", kFffd},                                  // broken off at the end
    };
    SetLogClock([] { return LocalTimePoint(2026, 3, 4, 5, 6, 7, 89); });
    std::string expected;
    for (const Case& c : cases) {
        WriteLog(c.text);
        expected += "2026-03-04 05:06:07:089, " + c.logged + "\r\n";
    }
    EXPECT_EQ(ReadAll(dir / "log" / "2026-03-04.log"), expected);
}

// RLIMIT_FSIZE stands in for a full disk: writes past it stop short. SIGXFSZ
// is ignored meanwhile, so the process gets EFBIG instead of being killed.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &mSaved);
        mSavedHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = mSaved;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &mSaved);
        ::signal(SIGXFSZ, mSavedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit mSaved{};
    sighandler_t mSavedHandler = SIG_DFL;
};

TEST_F(Logs, ALineTheDiskCannotTakeWholeIsTakenBackWhole) {
    SetLogClock([] { return LocalTimePoint(2026, 3, 4, 5, 6, 7, 89); });
    WriteLog("first");
    const auto file = dir / "log" / "2026-03-04.log";
    const std::string first = "2026-03-04 05:06:07:089, first\r\n";
    ASSERT_EQ(ReadAll(file), first);
    {
        // Room for one short line (31 bytes) but not for a long one.
        FileSizeLimit limit(first.size() + 40);
        WriteLog(std::string(200, 'x'));
        WriteLog("fits");
        WriteLog(std::string(200, 'y'));
    }
    EXPECT_EQ(ReadAll(file), first + "2026-03-04 05:06:07:089, fits\r\n");
}

// The day's files stay open between lines; one removed meanwhile, or its
// whole folder, is made again by the next line.
TEST_F(Logs, ARemovedFileOrFolderIsMadeAgainByTheNextLine) {
    SetLogClock([] { return LocalTimePoint(2026, 3, 4, 5, 6, 7, 89); });
    const auto log = dir / "log";
    for (const auto& removed : {log / "2026-03-04.log", log}) {
        SCOPED_TRACE(removed.string());
        WriteLog("before");
        WriteLog("reading", kReadingLogSuffix);
        std::filesystem::remove_all(removed);

        WriteLog("after");
        EXPECT_EQ(ReadAll(log / "2026-03-04.log"), "2026-03-04 05:06:07:089, after\r\n");
    }
}

TEST_F(Logs, AFolderThatCannotBeMadeIsSilentlySkipped) {
    // Only one level is created: a missing parent means no log, and no error.
    SetLogDir((dir / "missing" / "log").string());
    WriteLog("lost");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(Logs, LinesFromTwoThreadsNeverInterleave) {
    const std::string a(200, 'a');
    const std::string b(200, 'b');
    std::thread first([&] {
        for (int i = 0; i < 200; ++i)
            WriteLog(a);
    });
    for (int i = 0; i < 200; ++i)
        WriteLog(b);
    first.join();

    const auto texts = logTexts();
    EXPECT_EQ(texts.size(), 400u);
    EXPECT_EQ(CountOf(texts, a), 200u);
    EXPECT_EQ(CountOf(texts, b), 200u);
}

}  // namespace
}  // namespace lcr::testing
