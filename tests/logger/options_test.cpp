// The command line: what it accepts, the commands --set stands for, and a
// refusal naming the option or value at fault for everything else.
#include "options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "port_path.h"

namespace lcr::logger {
namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

// Parsing only a port must give the defaults the other tests rely on. Readings come every 500 ms
// with no count or duration limit, as CSV to standard output (an empty output path), with no
// settings, not quiet, and reconnecting after a lost meter. count and duration are only tested for
// falseness, so an unset limit must test false.
TEST(CommandLine, DefaultsAreTheWindowsCycleUntilInterrupted) {
    const CommandLine line = ParseCommandLine({"ttyUSB0"});
    ASSERT_EQ(line.action, Action::Log) << line.error;
    const LogOptions& o = line.options;
    EXPECT_EQ(o.port, "ttyUSB0");
    EXPECT_EQ(o.interval, 500ms);
    EXPECT_FALSE(o.count);
    EXPECT_FALSE(o.duration);
    EXPECT_EQ(o.output, "");
    EXPECT_FALSE(o.append);
    EXPECT_EQ(o.format, Format::Csv);
    EXPECT_TRUE(o.settings.empty());
    EXPECT_FALSE(o.quiet);
    EXPECT_TRUE(o.reconnect);
}

// Mixes the separate-value and --name=value spellings and puts the port after every option.
// Seconds arrive as decimal text and are stored as durations: interval 0.2 becomes 200 ms and
// duration 1.5 becomes 1500 ms.
TEST(CommandLine, TakesEveryOptionInBothSpellings) {
    const CommandLine line = ParseCommandLine({"--interval", "0.2", "--count=5", "--duration",
                                               "1.5", "--output=out.csv", "--append", "--format",
                                               "jsonl", "--quiet", "--no-reconnect", "sim-QM713"});
    ASSERT_EQ(line.action, Action::Log) << line.error;
    const LogOptions& o = line.options;
    EXPECT_EQ(o.port, "sim-QM713");
    EXPECT_EQ(o.interval, 200ms);
    EXPECT_EQ(o.count, 5);
    EXPECT_EQ(o.duration, 1500ms);
    EXPECT_EQ(o.output, "out.csv");
    EXPECT_TRUE(o.append);
    EXPECT_EQ(o.format, Format::JsonLines);
    EXPECT_TRUE(o.quiet);
    EXPECT_FALSE(o.reconnect);

    // After "--", an argument that starts with dashes is still taken as the port. --help is chosen
    // even though an unknown option follows it, so help does not wait for the rest of the line to
    // be valid.
    EXPECT_EQ(ParseCommandLine({"--", "--odd-name"}).options.port, "--odd-name");
    EXPECT_EQ(ParseCommandLine({"--list-ports"}).action, Action::ListPorts);
    EXPECT_EQ(ParseCommandLine({"--version"}).action, Action::Version);
    EXPECT_EQ(ParseCommandLine({"--help", "--bogus"}).action, Action::Help);
}

// Each --set adds one Setting in order, so a name given twice yields two commands rather than one
// merged. The expected list shows the value rules: "1k" becomes 1000, "120Hz" becomes 120 and
// "+600" loses its sign. Words are upper-cased whatever their case, so "med" and "SLOW" both come
// out in capitals.
TEST(CommandLine, SettingsBecomeTheirCommandsInTheOrderGiven) {
    const CommandLine line = ParseCommandLine({"--set",
                                               "function=c",
                                               "--set",
                                               "secondary=esr",
                                               "--set",
                                               "frequency=1k",
                                               "--set",
                                               "frequency=120Hz",
                                               "--set",
                                               "level=+600",
                                               "--set",
                                               "bias=0",
                                               "--set",
                                               "range=auto",
                                               "--set",
                                               "range=100000",
                                               "--set",
                                               "speed=med",
                                               "--set=speed=SLOW",
                                               "p"});
    ASSERT_EQ(line.action, Action::Log) << line.error;
    std::vector<std::string> commands;
    for (const Setting& s : line.options.settings) {
        commands.push_back(s.command);
    }
    EXPECT_EQ(commands, (std::vector<std::string>{
                            "FUNCtion:IMPedance:A C",
                            "FUNCtion:IMPedance:B ESR",
                            "FREQuency:CW 1000",
                            "FREQuency:CW 120",
                            "VOLTage:LEVel 600",
                            "BIAS:VOLTage:LEVel 0",
                            "FUNCtion:IMPedance:RANGe AUTO",
                            "FUNCtion:IMPedance:RANGe 100000",
                            "APERture MED",
                            "APERture SLOW",
                        }));
    // Besides its command, each Setting keeps the argument as typed, so a later failure can name
    // what the user wrote.
    EXPECT_EQ(line.options.settings.front().argument, "function=c");
}

// A case passes when its named text appears anywhere in the error, so the wording around it may
// change; the quotes in the named texts pin how an option and its value are shown.
TEST(CommandLine, RefusesNamingTheOptionOrValue) {
    struct Case {
        Args args;
        std::string named;  // the refusal must contain this
    };
    // From the cases: an interval of 0.1 s is refused, a decimal comma is refused, count must be a
    // whole number above zero and duration must be above zero. A flag given a value with = is
    // refused. For settings, level 99 and 2001, bias -1 and 1501, and frequency 9, 100001, 100.5
    // and 1e12 are all refused.
    const std::vector<Case> cases = {
        {{}, "missing PORT"},
        {{"a", "b"}, "'b'"},
        {{"--interval", "0.1", "p"}, "--interval '0.1'"},
        {{"--interval", "0,5", "p"}, "--interval '0,5'"},
        {{"--count", "0", "p"}, "--count '0'"},
        {{"--count", "2.5", "p"}, "--count '2.5'"},
        {{"--duration", "0", "p"}, "--duration '0'"},
        {{"--duration", "-3", "p"}, "--duration '-3'"},
        {{"--format", "xml", "p"}, "--format 'xml'"},
        {{"--append", "p"}, "--append needs --output"},
        {{"p", "--output"}, "'--output' needs a value"},
        {{"--quiet=yes", "p"}, "'--quiet' takes no value"},
        {{"-q", "p"}, "unknown option '-q'"},
        {{"--bogus", "p"}, "unknown option '--bogus'"},
        {{"--list-ports", "p"}, "--list-ports takes no PORT"},
        // Settings: the bounds of the window's value dialogs, and its words.
        {{"--set", "level=99", "p"}, "level=99"},
        {{"--set", "level=2001", "p"}, "level=2001"},
        {{"--set", "level=1.5", "p"}, "level=1.5"},
        {{"--set", "bias=1501", "p"}, "bias=1501"},
        {{"--set", "bias=-1", "p"}, "bias=-1"},
        {{"--set", "frequency=9", "p"}, "frequency=9"},
        {{"--set", "frequency=100001", "p"}, "frequency=100001"},
        {{"--set", "frequency=100.5", "p"}, "frequency=100.5"},
        {{"--set", "frequency=1e12", "p"}, "frequency=1e12"},
        {{"--set", "frequency=fast", "p"}, "frequency=fast"},
        {{"--set", "function=Q", "p"}, "function=Q"},
        {{"--set", "secondary=R", "p"}, "secondary=R"},
        {{"--set", "range=500", "p"}, "range=500"},
        {{"--set", "range=1kΩ", "p"}, "range=1kΩ"},
        {{"--set", "speed=TURBO", "p"}, "speed=TURBO"},
        {{"--set", "colour=red", "p"}, "unknown setting 'colour'"},
        {{"--set", "level", "p"}, "NAME=VALUE"},
    };
    // The loop reports every failure at the same place, so SCOPED_TRACE tags each one with the
    // case's expected text.
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        SCOPED_TRACE(c.named);
        EXPECT_EQ(line.action, Action::Refuse);
        EXPECT_NE(line.error.find(c.named), std::string::npos) << line.error;
    }
}

TEST(ResolvePort, PathsBareNamesAndLinksBesideTheProgram) {
    namespace fs = std::filesystem;
    // A private ports folder named with the process id, so concurrent runs never share it; it
    // holds one link to an existing device and one dangling link.
    const fs::path ports =
        fs::temp_directory_path() / ("lcr-log-ports-" + std::to_string(getpid()));
    fs::create_directories(ports);
    fs::create_symlink("/dev/null", ports / "sim-QM713");
    fs::create_symlink("/dev/pts/999999", ports / "gone");  // a link whose meter has ended

    // A bare name with an entry in the folder resolves to that entry. "gone" does so too though
    // its target is missing, so the link's presence decides, not whether its device still exists.
    EXPECT_EQ(ResolvePort("sim-QM713", ports.string()), (ports / "sim-QM713").string());
    EXPECT_EQ(ResolvePort("gone", ports.string()), (ports / "gone").string());
    // A bare name with no link falls back to /dev; a name containing a slash, absolute or
    // relative, is returned unchanged even when it matches a link.
    EXPECT_EQ(ResolvePort("ttyUSB0", ports.string()), "/dev/ttyUSB0");
    EXPECT_EQ(ResolvePort("/dev/ttyACM0", ports.string()), "/dev/ttyACM0");
    EXPECT_EQ(ResolvePort("./sim-QM713", ports.string()), "./sim-QM713");
    fs::remove_all(ports);
}

}  // namespace
}  // namespace lcr::logger
