/*
 * Turns lcrdesk-log's arguments into a CommandLine: an action with the logging options, or a
 * refusal with its message. Parser walks the arguments once, with split matching each against
 * kOptions and taking its value, and apply checking and storing it; checks that involve several
 * options run after the walk. Each --set NAME=VALUE becomes a meter command through
 * SettingCommand, which reuses the dialogs' ValueRule, range and speed rows, so a bound or word is
 * checked as in the window.
 */
#include "options.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "protocol.h"
#include "reading.h"
#include "value_rules.h"

namespace lcr::logger {

const std::string_view kUsage = R"(Usage: lcrdesk-log [OPTION]... PORT
Logs the readings of an LCR meter to CSV or JSON lines, without a window.

  PORT                  a device name or path (ttyUSB0, /dev/ttyACM0) or the
                        name of a link in the ports folder (sim-QM713; see
                        Files below)
  --list-ports          print the ports the window would list, one a line, and exit
  --interval SECONDS    time between readings (default 0.5; at least 0.2)
  --count N             stop after N readings
  --duration SECONDS    stop after this time (with --count: whichever comes first)
                        (default: until SIGINT, SIGTERM or SIGHUP)
  --output FILE         write there instead of standard output; an existing
                        file is refused unless --append is given
  --append              add to an existing --output file
  --format csv|jsonl    CSV with one header row (default) or one JSON object a line
  --set NAME=VALUE      before logging, set (repeatable, sent in the order given):
                          function=AUTO|R|C|L|Z|ECAP|DCR
                          secondary=THR|ESR|X|D|Q
                          frequency=HZ      10 to 100000, e.g. 1000 or 1k
                          level=MV          100 to 2000
                          bias=MV           0 to 1500
                          range=AUTO|100|1000|10000|100000
                          speed=FAST|MED|SLOW
  --quiet               no progress line and no notes, only errors
  --no-reconnect        exit with status 1 when the meter is lost instead of
                        waiting for it to come back
  --help                show this help and exit
  --version             show the version and exit

Fields: time,model,serial,primary,value,unit,secondary,secondary_value,
secondary_unit,status. Values are in base SI units (ohm, farad, henry, degree)
with "." as decimal point; status is ok, OL, error or lost.

Exit status: 0 after --count, --duration or a stop signal; 1 when the meter
does not identify itself, refuses a setting, is lost with --no-reconnect, or
the output cannot be written; 2 for a wrong option or value, or a port that
cannot be opened.
)";

namespace {

constexpr double kMinIntervalSeconds = 0.2;
// 1e9 s is 1e12 ms, far below the roughly 9.2e18 a signed 64-bit count holds.
constexpr double kMaxSeconds = 1e9;  // keeps milliseconds well inside 64 bits

constexpr std::array<std::string_view, 7> kFunctionWords = {"AUTO", "R",    "C",  "L",
                                                            "Z",    "ECAP", "DCR"};
constexpr std::array<std::string_view, 5> kSecondaryWords = {"THR", "ESR", "X", "D", "Q"};

// ASCII only and independent of the locale; other bytes, UTF-8 among them, pass unchanged.
std::string Upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    return out;
}

// Builds the choices for an error message, e.g. THR|ESR|X|D|Q.
template <std::size_t N>
std::string Joined(const std::array<std::string_view, N>& words) {
    std::string out;
    for (std::string_view word : words) {
        out += out.empty() ? "" : "|";
        out += word;
    }
    return out;
}

// A word of `words`, in any case.
template <std::size_t N>
std::optional<std::string_view> WordOf(const std::array<std::string_view, N>& words,
                                       std::string_view value) {
    // The table's own word is returned, not the typed one, so "ecap" sends ECAP.
    const std::string upper = Upper(value);
    for (std::string_view word : words) {
        if (word == upper) {
            return word;
        }
    }
    return std::nullopt;
}

// Precondition: the rule has bounds, as the level, bias and frequency rules passed to it do.
std::string BoundsText(const ValueRule& rule) {
    return std::to_string(rule.bounds->min) + " to " + std::to_string(rule.bounds->max);
}

// A whole number within the rule's bounds, sent as its plain decimal text.
std::optional<std::string> BoundedValueCommand(const ValueRule& rule, std::string_view name,
                                               std::string_view value, std::string& error) {
    // The text checked and sent is to_string of the parsed number, not the typed text, and
    // CheckValue applies the same bounds as the dialog's confirm button: level=2500 is refused
    // with "level must be 100 to 2000 mV".
    const std::optional<int> number = ParseWholeNumber(value);
    if (!number) {
        error = std::string(name) + " must be a whole number of " + std::string(rule.unit);
        return std::nullopt;
    }
    const std::string text = std::to_string(*number);
    if (CheckValue(rule, text) != ValueCheck::Accepted) {
        error = std::string(name) + " must be " + BoundsText(rule) + " " + std::string(rule.unit);
        return std::nullopt;
    }
    return ValueCommand(rule, text);
}

std::optional<std::string> FrequencyCommand(std::string_view value, std::string& error) {
    // "1.5k" gives 1500, which is whole and goes on as the text "1500"; "1.5" is not whole and is
    // refused here.
    const std::optional<double> hertz = HertzFromText(value);
    // Far beyond the bounds, but inside an int, so the bounds check sees it.
    constexpr double kFarBeyond = 1e9;
    if (!hertz || *hertz != std::floor(*hertz) || std::fabs(*hertz) > kFarBeyond) {
        error = "frequency must be a whole number of hertz, e.g. 1000 or 1k";
        return std::nullopt;
    }
    // 200k passes the check above as 200000 and is then refused by the bounds with "frequency must
    // be 10 to 100000 HZ".
    return BoundedValueCommand(kFrequencyRule, "frequency",
                               std::to_string(static_cast<long long>(*hertz)), error);
}

std::optional<std::string> RangeSetCommand(std::string_view value) {
    // Upper-cased so a word argument matches in any case; the rows are looked up by the argument
    // as the meter takes it.
    const RangeRow* row = RangeByArgument(Upper(value));
    return row != nullptr ? std::optional(RangeCommand(*row)) : std::nullopt;
}

// The command's own word (MED) or the meter's (MEDium), in any case.
std::optional<std::string> SpeedSetCommand(std::string_view value) {
    // "med", "MED" and "medium" all pick the MEDium row and send its command, APERture MED.
    const std::string upper = Upper(value);
    for (const SpeedRow& row : SpeedRows()) {
        if (Upper(SpeedArgument(row)) == upper || Upper(row.word) == upper) {
            return std::string(row.command);
        }
    }
    return std::nullopt;
}

// Lists the command words, FAST|MED|SLOW, although the meter's words are accepted too.
std::string SpeedChoices() {
    std::string out;
    for (const SpeedRow& row : SpeedRows()) {
        out += out.empty() ? "" : "|";
        out += SpeedArgument(row);
    }
    return out;
}

std::string RangeChoices() {
    std::string out;
    for (const RangeRow& row : RangeRows()) {
        out += out.empty() ? "" : "|";
        out += row.argument;
    }
    return out;
}

// Each branch either returns the command or sets error and falls through to nullopt; an unknown
// name lists the known ones.
std::optional<std::string> SettingCommand(std::string_view name, std::string_view value,
                                          std::string& error) {
    if (name == "function") {
        if (const auto word = WordOf(kFunctionWords, value)) {
            return std::string(cmd::kPrimarySet) + std::string(*word);
        }
        error = "function must be one of " + Joined(kFunctionWords);
    } else if (name == "secondary") {
        if (const auto word = WordOf(kSecondaryWords, value)) {
            return std::string(cmd::kSecondarySet) + std::string(*word);
        }
        error = "secondary must be one of " + Joined(kSecondaryWords);
    } else if (name == "frequency") {
        return FrequencyCommand(value, error);
    } else if (name == "level") {
        return BoundedValueCommand(kLevelRule, name, value, error);
    } else if (name == "bias") {
        return BoundedValueCommand(kBiasRule, name, value, error);
    } else if (name == "range") {
        if (auto command = RangeSetCommand(value)) {
            return command;
        }
        error = "range must be one of " + RangeChoices();
    } else if (name == "speed") {
        if (auto command = SpeedSetCommand(value)) {
            return command;
        }
        error = "speed must be one of " + SpeedChoices();
    } else {
        error = "unknown setting '" + std::string(name) +
                "' (function, secondary, frequency, level, bias, range, speed)";
    }
    return std::nullopt;
}

// Seconds as given on the command line, "." as decimal point whatever the locale.
std::optional<std::chrono::milliseconds> Seconds(std::string_view text, double min,
                                                 bool minIncluded) {
    // Above kMaxSeconds or below min fails, and equal to min fails only when min is excluded:
    // --interval 0.2 passes, --duration 0 is refused.
    const std::optional<double> seconds = ParseFloat(text);
    if (!seconds || *seconds > kMaxSeconds || *seconds < min || (!minIncluded && *seconds == min)) {
        return std::nullopt;
    }
    // Rounded to the nearest millisecond: 0.2004 s gives 200 ms.
    return std::chrono::milliseconds(std::llround(*seconds * 1000.0));
}

// takesValue decides whether split reads "=value" or the next argument, and whether a value given
// to a flag is refused.
struct OptionDef {
    std::string_view name;
    bool takesValue;
};

constexpr std::array<OptionDef, 12> kOptions = {{
    {"list-ports", false},
    {"interval", true},
    {"count", true},
    {"duration", true},
    {"output", true},
    {"append", false},
    {"format", true},
    {"set", true},
    {"quiet", false},
    {"no-reconnect", false},
    {"help", false},
    {"version", false},
}};

const OptionDef* FindOption(std::string_view name) {
    for (const OptionDef& option : kOptions) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

class Parser {
  public:
    explicit Parser(const std::vector<std::string>& args) : mArgs(args) {}

    CommandLine run() {
        bool listPorts = false;
        std::vector<std::string> positional;
        // mNext is shared with split, which advances it past a value given as the following
        // argument.
        for (mNext = 0; mNext < mArgs.size();) {
            const std::string& arg = mArgs[mNext++];
            // "--" ends the options: every argument after it is positional, even one starting with
            // a dash.
            if (arg == "--") {
                positional.insert(positional.end(), mArgs.begin() + static_cast<long>(mNext),
                                  mArgs.end());
                break;
            }
            // A lone "-" is positional; "-q" and other single-dash forms reach split and are
            // refused as unknown.
            if (!arg.starts_with("-") || arg == "-") {
                positional.push_back(arg);
                continue;
            }
            std::string_view name;
            std::optional<std::string> value;
            if (!split(arg, name, value)) {
                return refuse(mError);
            }
            // --help and --version return as soon as they are met, without looking at later
            // arguments; an error before them has already refused.
            if (name == "help") {
                return ofAction(Action::Help);
            }
            if (name == "version") {
                return ofAction(Action::Version);
            }
            // Only noted here: whether a PORT was also given is known only after the walk.
            if (name == "list-ports") {
                listPorts = true;
            } else if (!apply(name, *value)) {
                return refuse(mError);
            }
        }
        // Checked after the walk, so --append may come before or after --output.
        if (mLine.options.append && mLine.options.output.empty()) {
            return refuse("--append needs --output");
        }
        if (listPorts) {
            return positional.empty() ? ofAction(Action::ListPorts)
                                      : refuse("--list-ports takes no PORT");
        }
        // Exactly one PORT: none, or a second one, is refused, with the extra one named.
        if (positional.empty()) {
            return refuse("missing PORT");
        }
        if (positional.size() > 1) {
            return refuse("one PORT only, got '" + positional[1] + "' as well");
        }
        mLine.options.port = positional.front();
        return ofAction(Action::Log);
    }

  private:
    // "--name=value" or "--name value"; a value only where the option takes one.
    bool split(const std::string& arg, std::string_view& name, std::optional<std::string>& value) {
        // "--format=jsonl" splits at the first '=' into format and jsonl; "--format jsonl" takes
        // jsonl from the next argument whatever it starts with, so "--output --quiet" names a file
        // --quiet.
        std::string_view text = arg;
        if (!text.starts_with("--")) {
            mError = "unknown option '" + arg + "'";
            return false;
        }
        text.remove_prefix(2);
        const std::size_t equals = text.find('=');
        name = text.substr(0, equals);
        const OptionDef* option = FindOption(name);
        if (option == nullptr) {
            mError = "unknown option '--" + std::string(name) + "'";
            return false;
        }
        if (equals != std::string_view::npos) {
            if (!option->takesValue) {
                mError = "option '--" + std::string(name) + "' takes no value";
                return false;
            }
            value = std::string(text.substr(equals + 1));
        } else if (option->takesValue) {
            if (mNext >= mArgs.size()) {
                mError = "option '--" + std::string(name) + "' needs a value";
                return false;
            }
            value = mArgs[mNext++];
        } else {
            // A flag gets an empty value, so every successful split leaves value set.
            value = std::string();
        }
        return true;
    }

    // A repeated option replaces the earlier value, except --set, whose commands are kept in the
    // order given. Messages read e.g. "--count '0': needs a whole number of readings, at least 1".
    bool apply(std::string_view name, const std::string& value) {
        LogOptions& o = mLine.options;
        const auto wrong = [&](std::string_view why) {
            mError = "--" + std::string(name) + " '" + value + "': " + std::string(why);
            return false;
        };
        if (name == "interval") {
            const auto interval = Seconds(value, kMinIntervalSeconds, true);
            if (!interval) {
                return wrong("needs a number of seconds, at least 0.2");
            }
            o.interval = *interval;
        } else if (name == "count") {
            const std::optional<int> count = ParseWholeNumber(value);
            if (!count || *count < 1) {
                return wrong("needs a whole number of readings, at least 1");
            }
            o.count = count;
        } else if (name == "duration") {
            const auto duration = Seconds(value, 0, false);
            if (!duration) {
                return wrong("needs a number of seconds above 0");
            }
            o.duration = duration;
        } else if (name == "output") {
            // "--output=" reaches here with an empty value.
            if (value.empty()) {
                return wrong("needs a file name");
            }
            o.output = value;
        } else if (name == "append") {
            o.append = true;
        } else if (name == "format") {
            // Format names match exactly: "CSV" is refused, unlike the setting words.
            if (value == "csv") {
                o.format = Format::Csv;
            } else if (value == "jsonl") {
                o.format = Format::JsonLines;
            } else {
                return wrong("must be csv or jsonl");
            }
        } else if (name == "set") {
            std::string why;
            // The setting is checked and turned into its command now, so a bad one is refused
            // before any port is opened.
            std::optional<Setting> setting = ParseSetting(value, why);
            if (!setting) {
                return wrong(why);
            }
            o.settings.push_back(std::move(*setting));
        } else if (name == "quiet") {
            o.quiet = true;
        } else if (name == "no-reconnect") {
            o.reconnect = false;
        }
        return true;
    }

    // Starts from a fresh CommandLine, so options already parsed are dropped.
    CommandLine refuse(std::string error) {
        CommandLine line;
        line.action = Action::Refuse;
        line.error = std::move(error);
        return line;
    }

    // Returns a copy of the options gathered so far, with the action set.
    CommandLine ofAction(Action action) {
        mLine.action = action;
        return mLine;
    }

    const std::vector<std::string>& mArgs;
    std::size_t mNext = 0;
    CommandLine mLine;
    std::string mError;
};

}  // namespace

// The Parser lives only for this call and holds a reference to args, which outlives it.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    return Parser(args).run();
}

std::optional<Setting> ParseSetting(std::string_view nameValue, std::string& error) {
    // Splits at the first '=', so the value may itself contain one; "level" without '=' is
    // refused.
    const std::size_t equals = nameValue.find('=');
    if (equals == std::string_view::npos) {
        error = "needs NAME=VALUE";
        return std::nullopt;
    }
    std::optional<std::string> command =
        SettingCommand(nameValue.substr(0, equals), nameValue.substr(equals + 1), error);
    if (!command) {
        return std::nullopt;
    }
    // Keeps the argument as given beside its command.
    return Setting{std::string(nameValue), std::move(*command)};
}

}  // namespace lcr::logger
