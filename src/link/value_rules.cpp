/*
 * Holds the tables and checks behind value entry: which typed characters a field takes, whether a
 * whole number lies within a rule's bounds, and the command built from a value, range row or speed
 * row. It also reads frequency text in hertz or kilohertz and writes it back. The lookups scan
 * static tables and return a pointer into them, or nullptr.
 */
#include "value_rules.h"

#include <array>

#include "reading.h"
#include "text_utils.h"

namespace lcr {

namespace {

constexpr char kBackspace = 8;
constexpr char kTab = 9;
constexpr char kEnter = 13;

constexpr std::array<RangeRow, 5> kRangeRows{{
    {"AUTO", "AUTO"},
    {"100Ω", "100"},
    {"1kΩ", "1000"},
    {"10kΩ", "10000"},
    {"100kΩ", "100000"},
}};

constexpr std::array<SpeedRow, 3> kSpeedRows{{
    {"FAST", cmd::kSpeedFast},
    {"MEDium", cmd::kSpeedMed},
    {"SLOW", cmd::kSpeedSlow},
}};

// A whole number written with more than this many characters is shown in kilohertz.
constexpr std::size_t kPlainHertzChars = 3;

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(tail[i]) != lower(suffix[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Backspace, tab and enter always pass, so editing and leaving the field work whatever characters
// the rule allows.
bool AcceptsTypedChar(const ValueRule& rule, char c) {
    return c == kBackspace || c == kTab || c == kEnter ||
           rule.typedChars.find(c) != std::string_view::npos;
}

ValueCheck CheckValue(const ValueRule& rule, std::string_view text) {
    // A rule without bounds accepts any text, even one that is not a number.
    if (!rule.bounds) {
        return ValueCheck::Accepted;
    }
    const std::optional<int> value = ParseWholeNumber(text);
    if (!value) {
        return ValueCheck::NotWholeNumber;
    }
    // Both bounds are inclusive: with bounds 1 to 100, 100 is accepted and 101 is OutOfBounds.
    return *value < rule.bounds->min || *value > rule.bounds->max ? ValueCheck::OutOfBounds
                                                                  : ValueCheck::Accepted;
}

std::string ValueCommand(const ValueRule& rule, std::string_view text) {
    return std::string(rule.commandPrefix) + TrimText(text);
}

std::span<const RangeRow> RangeRows() {
    return kRangeRows;
}

const RangeRow* RangeByEntry(std::string_view entry) {
    for (const RangeRow& row : kRangeRows) {
        if (row.entry == entry) {
            return &row;
        }
    }
    return nullptr;
}

const RangeRow* RangeByArgument(std::string_view argument) {
    for (const RangeRow& row : kRangeRows) {
        if (row.argument == argument) {
            return &row;
        }
    }
    return nullptr;
}

std::string RangeCommand(const RangeRow& row) {
    return std::string(cmd::kRangeSet) + std::string(row.argument);
}

std::span<const SpeedRow> SpeedRows() {
    return kSpeedRows;
}

const SpeedRow* SpeedByWord(std::string_view word) {
    for (const SpeedRow& row : kSpeedRows) {
        if (row.word == word) {
            return &row;
        }
    }
    return nullptr;
}

std::string_view SpeedArgument(const SpeedRow& row) {
    // The argument is whatever follows the command's last space; with no space, rfind gives npos,
    // npos + 1 wraps to 0, and the whole command is returned.
    return row.command.substr(row.command.rfind(' ') + 1);
}

std::optional<double> HertzFromText(std::string_view text) {
    std::string number = TrimText(text);
    if (EndsWithNoCase(number, "Hz")) {
        number.resize(number.size() - 2);
    }
    if (EndsWithNoCase(number, "k")) {
        // As an exponent the scaling stays exact: "1.001k" is 1001, not 1000.9999999999999.
        number.back() = 'e';
        number += '3';
        // After the swap, an "e" anywhere but second to last means the text already had one:
        // "1e3k" becomes "1e3e3", the first "e" is at 1 rather than 3, and it is refused.
        if (number.find_first_of("eE") != number.size() - 2) {
            return std::nullopt;  // "1e3k" carried an exponent of its own
        }
    }
    return ParseFloat(number);
}

std::string HertzText(int hertz) {
    std::string text = std::to_string(hertz);
    if (text.size() <= kPlainHertzChars) {
        return text;
    }
    // Above three characters the value turns to kilohertz: 1000 gives "1k" and 1500 gives "1.5k",
    // while 999 stays "999".
    return FormatFloat(hertz / 1000.0) + "k";
}

}  // namespace lcr
