// The lcrdesk-log program against the simulator: what it sends, what it
// writes, and how it ends.
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "meter_sim.h"

namespace lcr::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// The header row; its ten names set the column order the Field values index, with status last at
// index 9.
const std::string kHeader =
    "time,model,serial,primary,value,unit,secondary,secondary_value,secondary_unit,status";

// Splits on the whole separator text and always returns at least one part. A trailing separator
// leaves an empty last part: "a\r\nb\r\n" gives {"a", "b", ""}.
Lines Split(const std::string& text, std::string_view separator) {
    Lines parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;) {
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Complete CSV lines (the simulator's texts need no quoting); a last line
// without its CR LF is left out.
Lines CsvLines(const std::string& text) {
    Lines lines = Split(text, "\r\n");
    // Drops the last part. It is empty when the text ends in CR LF; otherwise it is the unfinished
    // line of a writer still running or stopped mid-line. Empty text gives no lines.
    lines.pop_back();
    return lines;
}

// The rows after the header, each as its ten fields.
std::vector<Lines> CsvRows(const std::string& text) {
    std::vector<Lines> rows;
    const Lines lines = CsvLines(text);
    // Index 0 is the header; a text without complete lines gives no rows.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        rows.push_back(Split(lines[i], ","));
    }
    return rows;
}

// Columns 7 and 8, the secondary value and unit, go unread here, so kStatus is pinned to 9.
enum Field { kTime, kModel, kSerial, kPrimary, kValue, kUnit, kSecondary, kStatus = 9 };

// A normal run sends these in order: remote control, the measurement page, identification, any
// settings, one fetch per reading, and local control at the end.
const std::string kRemote = "SYSTem:REMote:INT";
const std::string kPage = "DISPlay:PAGE MEAS";
const std::string kIdentify = "*IDN?";
const std::string kFetch = "FETCH:INT?";
const std::string kLocal = "SYSTem:LOCal";

// A reading with its primary value; the secondary may read OL (a resistor's
// D is noise around infinity on the simulator, as on a meter).
bool IsReading(const Lines& row) {
    // Status OL is accepted along with ok, so an out-of-range secondary does not fail a reading
    // whose primary value is present.
    return !row[kValue].empty() && (row[kStatus] == "ok" || row[kStatus] == "OL");
}

long CountOf(const Lines& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

class LoggerProgram : public ::testing::Test {
  protected:
    // A fresh folder per test, named with the process id and the test name, so parallel runs and
    // other tests never see its files; removing it first clears what an aborted earlier run left.
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("lcrdesk-log-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the built logger with dir as its folder; a test that starts several children in one
    // folder gives each its own stem.
    std::unique_ptr<ChildProcess> logger(std::vector<std::string> args,
                                         const std::string& stem = "log") {
        return std::make_unique<ChildProcess>(dir, std::string(LCR_BIN_DIR) + "/lcrdesk-log",
                                              std::move(args), stem);
    }
    // lcrdesk-sim publishing its link in the ports folder beside the programs.
    std::unique_ptr<ChildProcess> simulator(std::vector<std::string> args,
                                            const std::string& stem) {
        return std::make_unique<ChildProcess>(dir, std::string(LCR_BIN_DIR) + "/lcrdesk-sim",
                                              std::move(args), stem);
    }
    // A link name of this test's own, so parallel runs never share one.
    std::string linkName(const std::string& what) const {
        return "logtest-" + what + "-" + std::to_string(::getpid());
    }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    // Counts complete data rows in a file a running logger is still writing. A header-only or
    // empty text gives 0, and a half-written last line is not counted.
    std::size_t rowsIn(const std::string& path) const {
        const std::size_t lines = CsvLines(ReadFile(path)).size();
        return lines > 0 ? lines - 1 : 0;
    }

    fs::path dir;
};

TEST_F(LoggerProgram, LogsCountReadingsInBaseUnitsAfterTheHeader) {
    sim::MeterOptions options;
    options.seed = 7;  // serial SIM00007
    sim::PtyMeter meter(options);
    // Five readings 0.2 s apart; the 20 s limit on the exit turns a hung logger into a failure
    // rather than a blocked test.
    auto log = logger({"--count", "5", "--interval", "0.2", meter.slavePath()});
    ASSERT_EQ(log->exitCode(20s), 0) << log->err();

    const Lines lines = CsvLines(log->out());
    ASSERT_EQ(lines.size(), 6u) << log->out();
    EXPECT_EQ(lines[0], kHeader);
    std::string lastTime;
    for (const Lines& row : CsvRows(log->out())) {
        ASSERT_EQ(row.size(), 10u);
        EXPECT_EQ(row[kModel], "QM713");
        EXPECT_EQ(row[kSerial], "SIM00007");
        EXPECT_EQ(row[kPrimary], "R");
        const double ohms = std::stod(row[kValue]);  // the 1 kΩ default part, in ohms
        EXPECT_GT(ohms, 900);
        EXPECT_LT(ohms, 1100);
        EXPECT_EQ(row[kUnit], "Ω");
        EXPECT_TRUE(IsReading(row)) << row[kStatus];
        EXPECT_GT(row[kTime], lastTime);  // one format and offset: text order is time order
        lastTime = row[kTime];
    }
    // Exactly five fetches come between identification and local control: reaching the count ends
    // the loop with no extra query.
    EXPECT_EQ(meter.commands(),
              (Lines{kRemote, kPage, kIdentify, kFetch, kFetch, kFetch, kFetch, kFetch, kLocal}));
}

TEST_F(LoggerProgram, SendsTheSettingsInOrderBeforeTheFirstReading) {
    sim::PtyMeter meter(sim::MeterOptions{});
    // Each setting kind appears once. The expected commands show them sent after identification
    // and before the first fetch, in the order given.
    auto log = logger({"--count", "1", "--set", "function=C", "--set", "secondary=D", "--set",
                       "frequency=10k", "--set", "level=600", "--set", "bias=100", "--set",
                       "range=1000", "--set", "speed=SLOW", meter.slavePath()});
    ASSERT_EQ(log->exitCode(20s), 0) << log->err();
    EXPECT_EQ(meter.commands(),
              (Lines{kRemote, kPage, kIdentify, "FUNCtion:IMPedance:A C", "FUNCtion:IMPedance:B D",
                     "FREQuency:CW 10000", "VOLTage:LEVel 600", "BIAS:VOLTage:LEVel 100",
                     "FUNCtion:IMPedance:RANGe 1000", "APERture SLOW", kFetch, kLocal}));
    const std::vector<Lines> rows = CsvRows(log->out());
    ASSERT_EQ(rows.size(), 1u);
    // Only the first letter is checked, so either the series or the parallel capacitance form
    // passes.
    EXPECT_EQ(rows[0][kPrimary].front(), 'C') << "the meter measures capacitance now";
    EXPECT_EQ(rows[0][kSecondary], "D");
}

TEST_F(LoggerProgram, AValueOutOfBoundsIsRefusedBeforeAnythingIsSent) {
    sim::PtyMeter meter(sim::MeterOptions{});
    // One meter serves all seven runs. None may send anything, so a single empty received() after
    // the loop checks them all. Status 2 marks a refused command line, and since no output file
    // appears, the refusal comes before the file is opened.
    for (const std::string setting : {"level=99", "level=2001", "bias=1501", "frequency=9",
                                      "frequency=100001", "range=500", "speed=TURBO"}) {
        auto log = logger({"--set", setting, "--output", file("out.csv"), meter.slavePath()});
        EXPECT_EQ(log->exitCode(), 2) << setting;
        EXPECT_NE(log->err().find(setting), std::string::npos) << log->err();
    }
    EXPECT_EQ(meter.received(), "");
    EXPECT_FALSE(fs::exists(file("out.csv")));
}

TEST_F(LoggerProgram, ASettingTheMeterRefusesEndsTheRunBeforeAnyReading) {
    sim::MeterOptions options;
    options.model = "QM711";  // offers 100 Hz, 120 Hz, 1 kHz and 10 kHz only
    sim::PtyMeter meter(options);
    // The meter refuses the setting. The logger reports the argument together with the meter's
    // reply, still hands back local control, exits 1, and writes nothing to standard output, not
    // even the header.
    auto log = logger({"--set", "frequency=1500", meter.slavePath()});
    EXPECT_EQ(log->exitCode(20s), 1);
    EXPECT_NE(log->err().find("frequency=1500"), std::string::npos) << log->err();
    EXPECT_NE(log->err().find("exec err"), std::string::npos) << log->err();
    EXPECT_EQ(meter.commands(), (Lines{kRemote, kPage, kIdentify, "FREQuency:CW 1500", kLocal}));
    EXPECT_EQ(log->out(), "");
}

TEST_F(LoggerProgram, AStopSignalEndsWithLocalControlAndEveryReadingWritten) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        sim::PtyMeter meter(sim::MeterOptions{});
        const std::string out = file("stop-" + std::to_string(signal) + ".csv");
        auto log = logger({"--interval", "0.2", "--output", out, meter.slavePath()});
        // Two rows show the logger is in its reading loop when the signal arrives.
        ASSERT_TRUE(WaitUntil([&] { return rowsIn(out) >= 2; })) << log->err();
        log->signal(signal);
        ASSERT_EQ(log->exitCode(), 0) << log->err();

        const std::string text = ReadFile(out);
        // A file ending in CR LF has no cut-off row; with one row per fetch sent, no reading was
        // lost to the stop.
        EXPECT_TRUE(text.ends_with("\r\n"));
        const std::vector<Lines> rows = CsvRows(text);
        for (const Lines& row : rows) {
            ASSERT_EQ(row.size(), 10u);
            EXPECT_TRUE(IsReading(row)) << row[kStatus];
        }
        const Lines commands = meter.commands();
        EXPECT_EQ(commands.back(), kLocal);
        EXPECT_EQ(CountOf(commands, kFetch), static_cast<long>(rows.size()))
            << "the reading in flight is finished and written";
    }
}

TEST_F(LoggerProgram, APortThatCannotBeOpenedExitsWithStatusTwo) {
    // A file that exists but is not a terminal, so the open fails for a different reason than a
    // missing path does.
    const std::string plainFile = file("not-a-tty");
    std::ofstream(plainFile) << "not a terminal\n";
    struct Case {
        std::string port;
        std::string reason;
    };
    for (const Case& c : {Case{"no-such-port-" + std::to_string(::getpid()), "No such file"},
                          Case{plainFile, "no serial device"}}) {
        auto log = logger({"--output", file("out.csv"), c.port});
        EXPECT_EQ(log->exitCode(), 2) << c.port;
        const std::string err = log->err();
        EXPECT_NE(err.find(c.port), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(fs::exists(file("out.csv"))) << "a run that never started leaves no file";
    }
}

// As an operator outside the device's group: the advice the window gives.
TEST_F(LoggerProgram, APortRefusedForPermissionGetsTheWindowsAdvice) {
    const passwd* nobody = ::getpwnam("nobody");
    // Switching user needs root, and setpriv does the switch; without them the test is skipped
    // rather than failed.
    if (::geteuid() != 0 || nobody == nullptr || !fs::exists("/usr/bin/setpriv")) {
        GTEST_SKIP()
            << "needs root, the user nobody and setpriv to open a terminal as another user";
    }
    int master = -1;
    int slave = -1;
    char device[128] = {};
    // openpty gives a fresh terminal; the group owning its device node, read with stat, is what
    // the advice must name on this system.
    ASSERT_EQ(::openpty(&master, &slave, device, nullptr, nullptr), 0);
    struct stat info {};
    ASSERT_EQ(::stat(device, &info), 0);
    const group* owner = ::getgrgid(info.st_gid);
    ASSERT_NE(owner, nullptr);
    const std::string groupName = owner->gr_name;
    Launch asNobody;
    // setpriv runs the logger with nobody's user and group ids and no supplementary groups, so
    // neither owner nor group permissions let it in.
    asNobody.launcher = {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                         "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"};

    struct Case {
        mode_t mode;
        std::string advice;
    };
    // 0660 opens the device to its group, so joining that group is the advice; 0600 opens it to
    // the owner only, where no group would help.
    const Case cases[] = {
        {0660, "\nThe user must be a member of the group \"" + groupName +
                   "\" that owns the device.\nJoin it with: sudo usermod -aG " + groupName +
                   " $USER, then log in again.\n"},
        {0600,
         "\nThe device is open only to its owner: a udev rule or the administrator must "
         "grant access.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The device node's mode changes for each case in turn; master and slave stay open until
        // the end so the node stays in place.
        ASSERT_EQ(::chmod(device, c.mode), 0);
        ChildProcess log(dir, std::string(LCR_BIN_DIR) + "/lcrdesk-log", {device}, "log", asNobody);
        EXPECT_EQ(log.exitCode(), 2);
        const std::string err = log.err();
        // nobody's home cannot be written either: a note on the logs may come first.
        EXPECT_NE(
            err.find("lcrdesk-log: cannot open " + std::string(device) + ": Permission denied\n"),
            std::string::npos)
            << err;
        EXPECT_TRUE(err.ends_with(c.advice)) << err;
    }
    ::close(slave);
    ::close(master);
}

TEST_F(LoggerProgram, NoIdentificationExitsWithStatusOne) {
    sim::PtyMeter answersWrong(sim::MeterOptions{});
    // Two ways identification fails: a reply that is an error, and no reply at all. Each logger
    // gets its own stem since both run in the same folder.
    answersWrong.setReply(kIdentify, "cmd err");
    auto wrong = logger({answersWrong.slavePath()}, "wrong");
    EXPECT_EQ(wrong->exitCode(20s), 1);
    EXPECT_NE(wrong->err().find("cmd err"), std::string::npos) << wrong->err();

    sim::MeterOptions silent;
    silent.silent = true;
    sim::PtyMeter meter(silent);
    auto log = logger({meter.slavePath()}, "silent");
    // 30 s is well above the 3 s answer time the error names, leaving room for a slow machine.
    EXPECT_EQ(log->exitCode(30s), 1);
    EXPECT_NE(log->err().find("*IDN?"), std::string::npos) << log->err();
    EXPECT_NE(log->err().find("within 3 s"), std::string::npos) << log->err();
    EXPECT_EQ(log->out(), "");
}

TEST_F(LoggerProgram, ALostMeterGetsALostRowAndReadingsResumeWhenItReturns) {
    // The simulator publishes its link in the ports folder under a name unique to this process,
    // and the logger is given only that bare name.
    const std::string name = linkName("vanish");
    auto first = simulator({"--name", name, "--vanish-after-s", "1.5"}, "sim1");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(fs::path(LCR_BIN_DIR) / "ports" / name); }))
        << first->err();
    const std::string out = file("out.csv");
    auto log = logger({"--interval", "0.2", "--output", out, name});
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(out).find(",lost") != std::string::npos; }))
        << log->err();
    EXPECT_EQ(first->exitCode(), 0);

    // Same name with seed 2. The returning meter's rows carry serial SIM00002 and the first
    // meter's carry SIM00001, which is how the rows below are told apart.
    auto second = simulator({"--name", name, "--seed", "2"}, "sim2");
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(out).find("SIM00002") != std::string::npos; }, 20s))
        << log->err();
    log->signal(SIGINT);
    EXPECT_EQ(log->exitCode(), 0) << log->err();
    second->signal(SIGTERM);
    EXPECT_EQ(second->exitCode(), 0);

    // Readings of the first meter, one lost row, readings of the one that came back.
    std::string statuses;
    for (const Lines& row : CsvRows(ReadFile(out))) {
        const bool lost = row[kStatus] == "lost";
        statuses += lost ? 'L' : (row[kSerial] == "SIM00001" ? '1' : '2');
        EXPECT_TRUE(lost || IsReading(row)) << row[kStatus];
    }
    EXPECT_TRUE(statuses.starts_with("1")) << statuses;
    EXPECT_EQ(statuses.find_first_not_of('1'), statuses.find('L')) << statuses;
    EXPECT_EQ(statuses.substr(statuses.find('L') + 1).find_first_not_of('2'), std::string::npos)
        << statuses;
    EXPECT_NE(log->err().find("reconnected"), std::string::npos) << log->err();
}

TEST_F(LoggerProgram, WithoutReconnectALostMeterEndsTheRunWithStatusOne) {
    sim::PtyMeter meter(sim::MeterOptions{});
    const std::string out = file("out.csv");
    auto log = logger({"--no-reconnect", "--interval", "0.2", "--output", out, meter.slavePath()});
    ASSERT_TRUE(WaitUntil([&] { return rowsIn(out) >= 2; })) << log->err();
    // The meter vanishes mid-run. Without reconnect, the logger writes one lost row carrying the
    // serial of the meter it had, then exits 1.
    meter.vanish();
    EXPECT_EQ(log->exitCode(), 1);
    const std::vector<Lines> rows = CsvRows(ReadFile(out));
    EXPECT_EQ(rows.back()[kStatus], "lost");
    EXPECT_EQ(rows.back()[kSerial], "SIM00001");
    EXPECT_NE(log->err().find("lost"), std::string::npos) << log->err();
}

TEST_F(LoggerProgram, ListsThePortsFolderAsTheWindowDoes) {
    const std::string name = linkName("list");
    auto sim = simulator({"--name", name}, "sim");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(fs::path(LCR_BIN_DIR) / "ports" / name); }));
    auto list = logger({"--list-ports"});
    EXPECT_EQ(list->exitCode(), 0);
    const Lines names = Split(list->out(), "\n");
    // The listing is split into lines, and this test's link name must appear exactly once.
    EXPECT_EQ(CountOf(names, name), 1) << list->out();
    sim->signal(SIGTERM);
    EXPECT_EQ(sim->exitCode(), 0);
}

// Python's json module reads every line; returns its ASCII-only dump of them.
std::string CheckedJson(const fs::path& dir, const std::string& path) {
    // A nonzero exit fails the test, but the output is still returned, so the checks that follow
    // show what was parsed.
    ChildProcess check(dir, LCR_PYTHON, {LCR_CHECK_JSONL, path}, "check");
    EXPECT_EQ(check.exitCode(), 0) << check.err();
    return check.out();
}

TEST_F(LoggerProgram, JsonLinesReadWithAJsonParserIncludingHostileMeterText) {
    sim::MeterOptions options;
    options.component = {sim::ComponentKind::Capacitor, 100e-9, 0.5};
    // With an error answer every second time, the test expects two of the four readings with
    // status ok and two with null value and unit. A split into 3 parts means the text occurs
    // exactly twice.
    options.cmdErrEvery = 2;
    sim::PtyMeter meter(options);
    const std::string out = file("out.jsonl");
    auto log = logger({"--format", "jsonl", "--count", "4", "--interval", "0.2", "--output", out,
                       meter.slavePath()});
    ASSERT_EQ(log->exitCode(20s), 0) << log->err();
    const std::string parsed = CheckedJson(dir, out);
    EXPECT_EQ(Split(parsed, R"("status": "ok")").size(), 3u) << parsed;
    EXPECT_EQ(Split(parsed, R"("value": null, "unit": null)").size(), 3u) << parsed;
    EXPECT_NE(parsed.find(R"("unit": "F")"), std::string::npos) << parsed;

    sim::PtyMeter hostile(sim::MeterOptions{});
    // The replies carry control characters, quotes, backslashes and bytes that are not valid UTF-8
    // in the model, serial, primary and secondary fields. Every line must still parse, and the
    // expected dumps show how each field was escaped or replaced. The value "1.5k" is written in
    // base units, 1500.
    hostile.setReply(kIdentify, "X,Q\x01M\"7\\13,1,2,S\xffN");
    hostile.setReply(kFetch, "R\x1b[2J,1.5k,Q\xc2\x9b,0.1");
    const std::string hostileOut = file("hostile.jsonl");
    auto hostileLog = logger({"--format", "jsonl", "--count", "2", "--interval", "0.2", "--output",
                              hostileOut, hostile.slavePath()},
                             "hostile");
    ASSERT_EQ(hostileLog->exitCode(20s), 0) << hostileLog->err();
    const std::string hostileParsed = CheckedJson(dir, hostileOut);
    for (const std::string expected :
         {R"("model": "Q\u0001M\"7\\13")", R"("serial": "S\ufffdN")", R"("primary": "R\u001b[2J")",
          R"("value": 1500,)", R"("secondary": "Q\u009b")"}) {
        EXPECT_NE(hostileParsed.find(expected), std::string::npos)
            << expected << " in " << hostileParsed;
    }
}

}  // namespace
}  // namespace lcr::testing
