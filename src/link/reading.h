// Reading replies and number texts: split, scaled, formatted. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lcr {

// The six display parts of one "FETCH:INT?" reply. Texts are UTF-8.
struct ReadingParts {
    std::string p1;  // primary name
    std::string p2;  // primary number
    std::string p3;  // primary unit
    std::string p4;  // secondary name
    std::string p5;  // secondary number
    std::string p6;  // secondary unit

    bool operator==(const ReadingParts&) const = default;
};

// Splits a reading reply; parts the reply lacks stay empty. A unit beginning
// with "u" shows micro as "μ" and keeps at most two characters after it.
ReadingParts GetPV(std::string_view s1);

// The program's general number text: at most 15 significant digits, no
// trailing zeros, fixed notation from 1e-5 up to 15 integer digits, otherwise
// scientific with "E" ("1E-6").
std::string FormatFloat(double value);

// Reads a decimal number ("-1.5", "2.5e+03"); nullopt unless the whole text is one.
std::optional<double> ParseFloat(std::string_view text);

// A whole decimal number with an optional sign, blanks around it allowed (as
// the settings file and the meter write them); nullopt for anything else.
std::optional<int> ParseWholeNumber(std::string_view text);

// "1.2345e-06" -> "1.2345u", "1500" -> "1.5k", "47" and "4.7e+01" -> "47",
// "" -> "". nullopt when a part read as a number is not one (e.g. "cmd err").
std::optional<std::string> EngToPrefixed(std::string_view text);

// The reading log's text: prefixes folded into exponents ("1.2345","k" ->
// "1.2345e3",""), a "deg" or empty secondary unit left alone, joined by ",".
std::string ReadingLogLine(const ReadingParts& parts);

// One value of a reading in base SI units, for data files: the prefix folded
// into the number ("1.2345","k" -> 1234.5; "47.12","nF" -> 4.712e-08 "F";
// micro too) and the ohm sign for resistance-type quantities, as displayed.
struct BaseUnitValue {
    enum class Kind {
        Number,      // `value` holds it
        Overload,    // the meter showed OL
        Missing,     // the reply has no such value
        Unreadable,  // a text that is no number
    };
    Kind kind = Kind::Missing;
    double value = 0;
    std::string unit;  // without prefix: "Ω", "F", "H", "deg" or empty

    bool operator==(const BaseUnitValue&) const = default;
};

BaseUnitValue PrimaryInBaseUnits(const ReadingParts& parts);
BaseUnitValue SecondaryInBaseUnits(const ReadingParts& parts);

// What the display panel shows for one reading.
struct DisplayTexts {
    std::string LLs1, LLs2, LLs3, LLs4, LLs5, LLs6;
    std::string readingUnit;  // "Ω" or empty

    bool operator==(const DisplayTexts&) const = default;
};

// Applies the display rules: the ohm sign for resistance-type quantities, the
// capacitor symbol for ECAP, dashes in the secondary fields for DCR.
DisplayTexts DisplayForReading(const ReadingParts& parts, std::string_view mainFunc);

// The value a MAX, MIN or AVG recording holds, from the meter's answer to
// "FUNCtion:COMV?": given in the reading's form, its primary value with the
// unit the display gives it ("R,1.2351k,Q,0.0012" -> "1.2351kΩ"); given bare,
// as it came; nothing for no answer or an error word.
std::string RecordedValueText(std::string_view reply);

}  // namespace lcr
