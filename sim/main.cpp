// lcrdesk-sim: a simulated LCR meter on a pseudo-terminal, published as a link
// in the ports folder that lcrdesk lists (PortsDir()), so the program can be
// used without hardware.
#include <getopt.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_paths.h"
#include "lcr_version.h"
#include "meter_sim.h"
#include "si_text.h"

namespace fs = std::filesystem;
using lcr::sim::Component;
using lcr::sim::ComponentKind;
using lcr::sim::MeterOptions;

namespace {

// Run returns kExitFailure when the ports folder, the meter or the link cannot be made; main
// returns kExitUsage for any UsageError, and 0 comes only from Run after a signal or a vanish.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Printed by --help with lcr::kFilesHelp after it; the exit statuses it lists are the ones main
// and Run return.
constexpr const char* kUsage = R"(Usage: lcrdesk-sim [OPTION]...
A simulated LCR meter on a pseudo-terminal. It publishes the terminal as the
link PORTS-DIR/NAME, which lcrdesk lists among its ports, and answers the
meter's command set until it gets SIGINT (Ctrl+C), SIGTERM or SIGHUP.

Meter:
  --model TEXT         identification text: QM710, QM710B, QM711, QM712,
                       QM713 (default), "HALDEN 6180" or "HALDEN 6182"; it
                       decides the levels, frequencies and bias offered
  --component PART     the part on the test leads (default R:1k):
                         R:VALUE               a resistor
                         C:VALUE[,esr=OHMS]    a capacitor with its ESR
                         L:VALUE[,r=OHMS]      an inductor with its winding
                                               resistance
                       values take an SI prefix p n u m k M, e.g.
                       C:100n,esr=0.5 or L:10m,r=2
  --tray PART;PART;... a tray of parts put on the leads in turn, each for
                       the part time, with the leads open (OL readings) for a
                       second after it; after the last part the tray starts
                       again. Replaces --component. Quote it for the shell:
                       --tray 'C:100n;C:110n;C:94n'
  --part-seconds S     how long each part of the tray stays on the leads
                       (default 3; fractions allowed)
  --seed N             seed of the reading noise (default 1); the serial
                       number is SIM followed by it in five digits

Line behaviour:
  --lf                 end replies with LF alone (default CR LF)
  --delay-ms N         wait N milliseconds before each reply (default 0)
  --chunk N            write each reply in pieces of N bytes (default: whole)
  --chunk-gap-ms N     pause between those pieces (default 20)
  --pace               take 9600-baud wire time, about 1.04 ms, for every
                       byte received and sent
  --silent             never answer
  --cmd-err-every N    answer every Nth "FETCH:INT?" with "cmd err"
  --vanish-after-s S   after S seconds close the terminal as an unplugged
                       cable would, remove the link and exit

Publishing:
  --ports-dir DIR      folder of the link, created if missing (default: the
                       folder "ports" that lcrdesk lists, see Files below)
  --name NAME          name of the link (default sim-MODEL with blanks as
                       "-", e.g. sim-QM713, sim-HALDEN-6182)
  --trace FILE         append every command line received to FILE
  --help               show this help and exit
  --version            show the version and exit

Besides the commands lcrdesk sends, the meter answers
  SYSTem:APOFf OFF|5|15|30|60       automatic power-off, off or minutes;
  SYSTem:APOFf?                     answers "OFF" or the minutes
  DISPlay:BRIGhtness 30|50|70|100   display brightness in per cent;
  DISPlay:BRIGhtness?               answers the percentage
Settings are answered "exec success", refused ones "exec err", unknown
commands "cmd err". "FREQuency:CW?" answers plain hertz on QM713 and HALDEN
6182 and the list entry without "Hz" ("120", "1k", "40k") on the other models.

Exit status: 0 after one of those signals or a vanish; 1 when the terminal or the
link cannot be made; 2 for a wrong option.
)";

// What ParseArguments gathers: the options handed to the meter, and the folder and name of the
// link; portsDir and name are given defaults only when left empty.
struct Settings {
    MeterOptions meter;
    std::string portsDir;
    std::string name;
};

// The codes start at 256, above any char value, so what getopt_long returns for a long option
// never equals a short option letter or the '?' it returns on an error.
enum Option {
    kModel = 256,
    kComponent,
    kLf,
    kDelay,
    kChunk,
    kChunkGap,
    kSilent,
    kCmdErrEvery,
    kVanishAfter,
    kPace,
    kTrace,
    kPortsDir,
    kName,
    kSeed,
    kTray,
    kPartSeconds,
    kHelp,
    kVersion,
};

// Each long option returns its code from Option; the all-null entry ends the list, as getopt_long
// needs.
const option kOptions[] = {
    {"model", required_argument, nullptr, kModel},
    {"component", required_argument, nullptr, kComponent},
    {"lf", no_argument, nullptr, kLf},
    {"delay-ms", required_argument, nullptr, kDelay},
    {"chunk", required_argument, nullptr, kChunk},
    {"chunk-gap-ms", required_argument, nullptr, kChunkGap},
    {"silent", no_argument, nullptr, kSilent},
    {"cmd-err-every", required_argument, nullptr, kCmdErrEvery},
    {"vanish-after-s", required_argument, nullptr, kVanishAfter},
    {"pace", no_argument, nullptr, kPace},
    {"trace", required_argument, nullptr, kTrace},
    {"ports-dir", required_argument, nullptr, kPortsDir},
    {"name", required_argument, nullptr, kName},
    {"seed", required_argument, nullptr, kSeed},
    {"tray", required_argument, nullptr, kTray},
    {"part-seconds", required_argument, nullptr, kPartSeconds},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// Thrown for any wrong command line; main catches it, prints the message with a hint to --help and
// exits with kExitUsage.
struct UsageError {
    std::string message;
};

// Only the whole text as a decimal of 0 or more is taken: "12" gives 12, while "", "12x", "-3",
// "+5", " 5" and a number beyond long give nothing, since from_chars reads no '+' or blanks.
std::optional<long> ParseCount(std::string_view text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

// `option` is the option's name without its dashes, used only in the message.
long CountArg(const char* option, const char* text) {
    const auto value = ParseCount(text);
    if (!value) {
        throw UsageError{std::string("--") + option + " needs a whole number, not '" + text + "'"};
    }
    return *value;
}

// A positive number of seconds, fractions allowed ("0.5").
std::chrono::milliseconds SecondsArg(const char* option, const char* text) {
    const std::string_view view(text);
    double seconds = 0.0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), seconds);
    // The negated comparison also refuses "nan", which from_chars reads; the upper bound refuses
    // "inf" and keeps the millisecond count well inside long.
    if (view.empty() || error != std::errc{} || end != view.data() + view.size() ||
        !(seconds > 0.0) || seconds > 1e6) {
        throw UsageError{std::string("--") + option + " needs a positive number of seconds, not '" +
                         text + "'"};
    }
    // Rounded to the nearest millisecond but never below one: "2.5" gives 2500 ms, and "0.0004"
    // would round to 0 and becomes 1 ms.
    return std::chrono::milliseconds(std::max(1L, std::lround(seconds * 1000.0)));
}

// "C:100n,esr=0.5" -> a 100 nF capacitor with 0.5 ohm ESR. `option` names
// where the part was given, for the message about a wrong one.
Component ParseComponent(std::string_view option, std::string_view part) {
    // fail builds the exception without throwing it, so each use reads "throw fail(...)" and every
    // message names the option and the part as given.
    const auto fail = [&](const std::string& why) {
        return UsageError{"--" + std::string(option) + " '" + std::string(part) + "': " + why};
    };
    // At least a kind letter, the colon and one value character are needed, so "R:" and "Rk" fail
    // here.
    if (part.size() < 3 || part[1] != ':') {
        throw fail("expected R:VALUE, C:VALUE[,esr=OHMS] or L:VALUE[,r=OHMS]");
    }
    Component component;
    // The kind letter is taken in either case.
    switch (part[0]) {
        case 'R':
        case 'r':
            component.kind = ComponentKind::Resistor;
            break;
        case 'C':
        case 'c':
            component.kind = ComponentKind::Capacitor;
            break;
        case 'L':
        case 'l':
            component.kind = ComponentKind::Inductor;
            break;
        default:
            throw fail("the kind is R, C or L");
    }
    std::string_view rest = part.substr(2);
    const std::size_t comma = rest.find(',');
    // The value runs to the first comma, or to the end when there is none, since substr(0, npos)
    // takes all of rest: "C:100n,esr=0.5" reads "100n".
    const auto value = lcr::sim::ParseSiNumber(rest.substr(0, comma));
    // Zero, negative and unreadable values are refused.
    if (!value || *value <= 0) {
        throw fail("the value must be a positive number with an optional SI prefix");
    }
    component.value = *value;
    if (comma == std::string_view::npos) {
        return component;
    }
    const std::string_view extra = rest.substr(comma + 1);
    // With no '=' in the extra text, find gives npos and key is the whole of it, which the size
    // comparison below catches.
    const std::string_view key = extra.substr(0, extra.find('='));
    // Refused: any extra text on a resistor, a key other than esr or r, and a key without '=';
    // either key is taken for a capacitor or an inductor alike.
    if (component.kind == ComponentKind::Resistor || (key != "esr" && key != "r") ||
        key.size() == extra.size()) {
        throw fail("only a capacitor or an inductor takes esr=OHMS or r=OHMS");
    }
    // The series resistance is read after the '=', with the same SI prefixes; unlike the value it
    // may be zero.
    const auto series = lcr::sim::ParseSiNumber(extra.substr(key.size() + 1));
    if (!series || *series < 0) {
        throw fail("the series resistance must be a number of ohms, 0 or more");
    }
    component.seriesR = *series;
    return component;
}

// "C:100n;C:110n" -> the parts of a tray, in order.
std::vector<Component> ParseTray(std::string_view parts) {
    std::vector<Component> tray;
    // The loop runs while start is at most the size, so the part after the last ';' is read:
    // "C:1n;C:2n" gives "C:1n", then find returns npos, end becomes 9 and "C:2n" is read, and
    // start 10 ends it. An empty --tray, ";;" or a trailing ';' yields an empty part and is
    // refused.
    for (std::size_t start = 0; start <= parts.size();) {
        const std::size_t end = std::min(parts.find(';', start), parts.size());
        const std::string_view part = parts.substr(start, end - start);
        if (part.empty()) {
            throw UsageError{"--tray '" + std::string(parts) + "': an empty part"};
        }
        tray.push_back(ParseComponent("tray", part));
        start = end + 1;
    }
    return tray;
}

// "HALDEN 6182" gives "sim-HALDEN-6182"; only blanks are replaced, in the copy taken by value.
std::string DefaultName(std::string model) {
    std::replace(model.begin(), model.end(), ' ', '-');
    return "sim-" + model;
}

// Options may come in any order and a later one replaces an earlier one of the same kind; checks
// that need several options wait until after the loop.
Settings ParseArguments(int argc, char** argv) {
    Settings settings;
    bool partSecondsGiven = false;
    int option = 0;
    // With opterr at 0 getopt_long prints nothing itself; an unknown option or a missing value
    // comes back as '?' and reaches the default case.
    opterr = 0;
    // The empty short-option string means only the long options are known.
    while ((option = getopt_long(argc, argv, "", kOptions, nullptr)) != -1) {
        switch (option) {
            case kModel:
                settings.meter.model = optarg;
                break;
            case kComponent:
                settings.meter.component = ParseComponent("component", optarg);
                break;
            case kLf:
                settings.meter.lineEnd = "\n";
                break;
            case kDelay:
                settings.meter.replyDelay = std::chrono::milliseconds(CountArg("delay-ms", optarg));
                break;
            case kChunk:
                settings.meter.chunkSize = static_cast<std::size_t>(CountArg("chunk", optarg));
                break;
            case kChunkGap:
                settings.meter.chunkGap =
                    std::chrono::milliseconds(CountArg("chunk-gap-ms", optarg));
                break;
            case kSilent:
                settings.meter.silent = true;
                break;
            case kCmdErrEvery:
                settings.meter.cmdErrEvery = static_cast<int>(CountArg("cmd-err-every", optarg));
                break;
            case kVanishAfter:
                settings.meter.vanishAfter = SecondsArg("vanish-after-s", optarg);
                break;
            case kPace:
                settings.meter.pace = true;
                break;
            case kTrace:
                settings.meter.traceFile = optarg;
                break;
            case kPortsDir:
                settings.portsDir = optarg;
                break;
            case kName:
                settings.name = optarg;
                break;
            case kSeed:
                settings.meter.seed = static_cast<unsigned>(CountArg("seed", optarg));
                break;
            case kTray:
                settings.meter.tray = ParseTray(optarg);
                break;
            case kPartSeconds:
                settings.meter.partTime = SecondsArg("part-seconds", optarg);
                partSecondsGiven = true;
                break;
            case kHelp:
                // --help and --version end the program as soon as they are reached: options before
                // them have been checked already, those after them are never read.
                std::printf("%s\n%s", kUsage, lcr::kFilesHelp);
                std::exit(0);
            case kVersion:
                std::printf("lcrdesk-sim %s\n", lcr::kVersion);
                std::exit(0);
            default:
                // argv[optind - 1] is the last element getopt_long took, normally the option it
                // could not use.
                throw UsageError{std::string("unknown option or missing value: ") +
                                 argv[optind - 1]};
        }
    }
    // Words that are no option are refused; GNU getopt_long moves them behind the options, so the
    // first of them is at optind.
    if (optind < argc) {
        throw UsageError{std::string("unexpected argument: ") + argv[optind]};
    }
    // Checked after the loop so that --part-seconds may come before or after --tray; without a
    // tray it would have no effect.
    if (partSecondsGiven && settings.meter.tray.empty()) {
        throw UsageError{"--part-seconds needs --tray"};
    }
    // Defaults are filled in after the loop, so a --model given anywhere on the line decides the
    // default name.
    if (settings.portsDir.empty()) {
        settings.portsDir = lcr::PortsDir();
    }
    if (settings.name.empty()) {
        settings.name = DefaultName(settings.meter.model);
    }
    // The name must be one entry inside the ports folder: ".", ".." or a slash would put the link
    // somewhere else.
    if (settings.name == "." || settings.name == ".." ||
        settings.name.find('/') != std::string::npos) {
        throw UsageError{"--name must be a plain file name, not '" + settings.name + "'"};
    }
    if (settings.meter.model.empty()) {
        throw UsageError{"--model must not be empty"};
    }
    return settings;
}

// Makes `link` point at `target`. A link left behind by a simulator that
// died is replaced; one that still leads to a terminal is someone else's.
bool PublishLink(const fs::path& link, const std::string& target, std::string& why) {
    // lstat, not stat, looks at the link itself, so a link whose terminal is gone is still found
    // and can be judged stale.
    struct stat info {};
    if (::lstat(link.c_str(), &info) == 0) {
        if (!S_ISLNK(info.st_mode)) {
            why = link.string() + " exists and is not a link";
            return false;
        }
        std::error_code error;
        const fs::path old = fs::read_symlink(link, error);
        // A link is stale when it leads to this meter's own terminal path or to nothing that
        // exists; only then is it replaced.
        const bool stale = old == target || !fs::exists(old, error);
        if (!stale) {
            why = link.string() + " already leads to " + old.string() +
                  " (another simulator?); choose another --name";
            return false;
        }
        ::unlink(link.c_str());
    }
    // If the unlink above failed, this symlink fails too and its error is the one reported.
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        why = "cannot create " + link.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Removes the link only while it still leads to this meter's terminal, so a link another simulator
// has since published is left alone; errors are ignored.
void RemoveOwnLink(const fs::path& link, const std::string& target) {
    std::error_code error;
    if (fs::read_symlink(link, error) == target && !error) {
        fs::remove(link, error);
    }
}

// Waits for SIGINT, SIGTERM or SIGHUP (true), or until `limit` has passed (false).
bool WaitForStop(const sigset_t& stopSignals, std::chrono::milliseconds limit) {
    for (;;) {
        int got = 0;
        // A limit of zero or less waits for a signal without end; 2500 ms becomes a timeout of 2 s
        // and 500000000 ns.
        if (limit.count() > 0) {
            const timespec timeout{static_cast<time_t>(limit.count() / 1000),
                                   static_cast<long>(limit.count() % 1000) * 1'000'000};
            got = ::sigtimedwait(&stopSignals, nullptr, &timeout);
        } else {
            got = ::sigwaitinfo(&stopSignals, nullptr);
        }
        // sigtimedwait and sigwaitinfo return the signal's number, which is above zero; -1 with
        // EINTR means some other signal broke the wait, which then starts again with the full
        // limit.
        if (got > 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;  // EAGAIN: the time limit
        }
    }
}

int Run(const Settings& settings) {
    // Blocked before the meter's thread starts, so only sigtimedwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // SIGHUP is among them, so closing the terminal that started the simulator stops it the same
    // way, and its link is still removed.
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::error_code error;
    // A folder that already exists is no error.
    fs::create_directories(settings.portsDir, error);
    if (error) {
        std::fprintf(stderr, "lcrdesk-sim: cannot create %s: %s\n", settings.portsDir.c_str(),
                     error.message().c_str());
        return kExitFailure;
    }
    // Held in an optional so the meter is built inside the try yet lives on after it; a
    // constructor that throws ends the run with kExitFailure.
    std::optional<lcr::sim::PtyMeter> meter;
    try {
        MeterOptions options = settings.meter;
        options.keepTrace = false;  // a long run would only collect it
        meter.emplace(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lcrdesk-sim: %s\n", e.what());
        return kExitFailure;
    }
    const fs::path link = fs::path(settings.portsDir) / settings.name;
    std::string why;
    // The link is published only after the meter exists, since its target is the meter's terminal
    // path.
    if (!PublishLink(link, meter->slavePath(), why)) {
        std::fprintf(stderr, "lcrdesk-sim: %s\n", why.c_str());
        return kExitFailure;
    }
    std::printf("lcrdesk-sim: %s on %s, link %s\n", settings.meter.model.c_str(),
                meter->slavePath().c_str(), link.c_str());
    // Flushed so that a parent reading a pipe sees the line at once; stdout to a pipe is fully
    // buffered.
    std::fflush(stdout);

    const bool signalled = WaitForStop(stopSignals, settings.meter.vanishAfter);
    if (!signalled) {
        meter->vanish();  // the meter's own timer has normally done it already
    }
    // Reached on both ways out, so the link goes before the meter is destroyed at the end of Run.
    RemoveOwnLink(link, meter->slavePath());
    std::printf("lcrdesk-sim: %s\n", signalled ? "stopped" : "vanished");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    try {
        settings = ParseArguments(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "lcrdesk-sim: %s\nTry 'lcrdesk-sim --help'.\n", e.message.c_str());
        return kExitUsage;
    }
    // A model outside the known list is only warned about; the run goes on with it.
    const auto& known = lcr::sim::KnownModels();
    if (std::find(known.begin(), known.end(), settings.meter.model) == known.end()) {
        std::fprintf(stderr,
                     "lcrdesk-sim: warning: '%s' is none of the seven known models; it accepts "
                     "every level and frequency\n",
                     settings.meter.model.c_str());
    }
    return Run(settings);
}
