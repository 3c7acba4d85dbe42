// What the meter accepts as a typed or chosen setting: the rows of the five
// value-entry dialogs, the range list and the speed words, and the frequency
// texts. The window's dialogs and lists and the headless logger read the same
// rows, so a bound or a word is written once. No Qt.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "protocol.h"

namespace lcr {

// ---- Value-entry dialogs ----

struct ValueBounds {
    int min;  // inclusive
    int max;  // inclusive
};

struct ValueRule {
    std::string_view unit;              // the unit label beside the value ("mV", "HZ", "%")
    std::string_view typedChars;        // printable characters the edit box lets through
    std::optional<ValueBounds> bounds;  // none: the value goes to the meter as typed
    std::string_view commandPrefix;     // ends in one blank; the value follows
};

inline constexpr ValueRule kLevelRule{"mV", "0123456789.", ValueBounds{100, 2000}, cmd::kLevelSet};
inline constexpr ValueRule kBiasRule{"mV", "0123456789.", ValueBounds{0, 1500}, cmd::kBiasSet};
// Whole hertz: no point. The bounds are those of the two free-frequency models.
inline constexpr ValueRule kFrequencyRule{"HZ", "0123456789", ValueBounds{10, 100000},
                                          cmd::kFrequencySet};
// The unit label is set by the opener from the meter's nominal value.
inline constexpr ValueRule kNominalRule{"", "0123456789.Mk", std::nullopt, cmd::kNominalSet};
inline constexpr ValueRule kToleranceRule{"%", "0123456789.", ValueBounds{1, 50},
                                          cmd::kToleranceSet};

// Backspace, Tab and Enter pass in every dialog; other characters only when
// the rule lists them.
bool AcceptsTypedChar(const ValueRule& rule, char c);

enum class ValueCheck {
    Accepted,
    NotWholeNumber,  // a rule with bounds needs a whole number (a typed point fails here)
    OutOfBounds,
};

// The check the confirm button makes before anything is sent.
ValueCheck CheckValue(const ValueRule& rule, std::string_view text);

// The command for a value (without its line feed): the prefix and the text
// with blanks at both ends removed.
std::string ValueCommand(const ValueRule& rule, std::string_view text);

// ---- Range list ----

struct RangeRow {
    std::string_view entry;     // as the list shows it: "1kΩ"
    std::string_view argument;  // as the meter takes and answers it: "1000"
};

std::span<const RangeRow> RangeRows();
const RangeRow* RangeByEntry(std::string_view entry);
const RangeRow* RangeByArgument(std::string_view argument);
std::string RangeCommand(const RangeRow& row);

// ---- Measuring speed ----

struct SpeedRow {
    std::string_view word;     // as the meter answers "APERture?": "MEDium"
    std::string_view command;  // the setting command: "APERture MED"
};

// In the order the SPEED button steps through them: FAST, MEDium, SLOW.
std::span<const SpeedRow> SpeedRows();
const SpeedRow* SpeedByWord(std::string_view word);
// The command's own word: "FAST", "MED", "SLOW".
std::string_view SpeedArgument(const SpeedRow& row);

// ---- Frequency texts ----

// "1kHz", "1k", "1.5kHz" -> 1000, 1000, 1500; "120Hz", "120" -> 120 (the unit
// in any case). nullopt for a text that is no number of hertz.
std::optional<double> HertzFromText(std::string_view text);

// 120 -> "120"; 1000 -> "1k"; 12345 -> "12.345k": kilohertz once the whole
// number has more than three characters, "." as decimal point.
std::string HertzText(int hertz);

}  // namespace lcr
