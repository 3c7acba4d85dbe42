#include "reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace lcr {
namespace {

TEST(GetPV, SplitsReplies) {
    struct Case {
        std::string reply;
        ReadingParts expected;
    };
    const std::vector<Case> cases = {
        {"R,1.2345k,Q,0.0012", {"R", "1.2345", "k", "Q", "0.0012", ""}},
        {"Cp,47.12n,D,0.0051", {"Cp", "47.12", "n", "D", "0.0051", ""}},
        {"Ls,12.5uH,Q,3.2", {"Ls", "12.5", "μH", "Q", "3.2", ""}},
        {"Z,-1.5,THR,-12.34deg", {"Z", "-1.5", "", "THR", "-12.34", "deg"}},
        // No number character: the whole field is the unit.
        {"OL,OL,D,OL", {"OL", "", "OL", "D", "", "OL"}},
        {"exec err", {"exec err", "", "", "", "", ""}},
        {"", {"", "", "", "", "", ""}},
        // Without a second comma the value lands in the secondary parts.
        {"R,1.2345k", {"R", "", "", "", "1.2345", "k"}},
        {"A,1,B,2,3", {"A", "1", "", "B", "2,3", ""}},
        // Micro keeps at most two characters after it, counted as characters.
        {"R,1uOhm,Q,1", {"R", "1", "μOh", "Q", "1", ""}},
        {"R,1uΩΩΩ,Q,1u", {"R", "1", "μΩΩ", "Q", "1", "μ"}},
        // "e" and "+" are not number characters, but digits after them are.
        {"C,1.5e-06F,D,2e+", {"C", "1.5e-06", "F", "D", "2", "e+"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(GetPV(c.reply), c.expected);
    }
}

TEST(FormatFloat, GeneralNumberText) {
    struct Case {
        double value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {2500, "2500"},
        {1234.5, "1234.5"},
        {0.0015, "0.0015"},
        {1e-6, "1E-6"},
        {1.5e-6, "1.5E-6"},
        {0.00001, "0.00001"},
        {0.0000099, "9.9E-6"},
        {123456789012345678.0, "1.23456789012346E17"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        // Rounding to 15 digits can carry into the next power of ten.
        {9.9999999999999999e14, "1E15"},
        {0.1 + 0.2, "0.3"},
        {1.2345 * 1e6, "1234500"},
        {2.0 / 3.0, "0.666666666666667"},
        {-2.5, "-2.5"},
        {-1.5e-6, "-1.5E-6"},
        {0.0, "0"},
        {-0.0, "0"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {std::nan(""), "NAN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FormatFloat(c.value), c.expected);
    }
}

TEST(ParseFloat, AcceptsOnlyWholeDecimalNumbers) {
    struct Case {
        std::string text;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {"-1.5", -1.5},        {"2.5e+03", 2500},
        {"1E-6", 1e-6},        {"+3", 3},
        {".5", 0.5},           {"5.", 5},
        {"", std::nullopt},    {" 1", std::nullopt},
        {"1 ", std::nullopt},  {"1x", std::nullopt},
        {"1,5", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"0x10", std::nullopt},
        {"e5", std::nullopt},  {"1e", std::nullopt},
        {"1e+", std::nullopt}, {".", std::nullopt},
        {"-", std::nullopt},   {"--1", std::nullopt},
        {"+-1", std::nullopt}, {"1e999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(ParseFloat(c.text), c.expected);
    }
}

TEST(ParseWholeNumber, AcceptsOnlyWholeDecimalNumbers) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"5", 5},
        {" 12 ", 12},
        {"-3", -3},
        {"+4", 4},
        {"0", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"3x", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"+-1", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(lcr::ParseWholeNumber(text), expected) << '"' << text << '"';
    }
}

TEST(EngToPrefixed, ScalesByTextLength) {
    struct Case {
        std::string text;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"1.2345e-06", "1.2345u"},
        {"4.7e-09", "4.7n"},
        {"1e-03", "1m"},
        {"12.5e-06", "12.5u"},
        {"2.2e-12", "2.2p"},
        {"10.0e-12", "10p"},
        {"-4.7e-09", "-4.7n"},
        {"2.5e+03", "2.5k"},
        {"1.5e6", "1.5M"},
        {"1.5e+00", "0.0015k"},
        {"1500", "1.5k"},
        {"150000", "0.15M"},
        {"100", "0.1k"},
        {"1000", "1k"},
        {"", ""},
        // Too short for a prefix: the number itself, never an empty text.
        {"47", "47"},
        {"4.7e+01", "47"},
        {"5e+00", "5"},
        {"-4", "-4"},
        {".5", "0.5"},
        // Upper-case E is no exponent: six characters, so divided by a million.
        {"1.2E-6", "1.2E-12M"},
        // A part read as a number that is not one.
        {"cmd err", std::nullopt},
        {"abc", std::nullopt},
        {"ok", std::nullopt},
        {"e-06", std::nullopt},
        {"1.5e", std::nullopt},
        {"1.5e-0x", std::nullopt},
        {"1e99999999999", std::nullopt},
        {"1e+400", std::nullopt},
        {"1e-400", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(EngToPrefixed(c.text), c.expected);
    }
}

// Negative exponents outside the meter's usual form keep their value instead
// of taking the prefix that the length of mantissa × 10^k points at.
TEST(EngToPrefixed, OtherNegativeExponentFormsKeepTheirValue) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"1.5e-07", "150n"},        // length rule: 15u
        {"1.234e-02", "12.34m"},    // length rule: 0.1234m
        {"1234.5e-06", "1234.5u"},  // length rule: 1.2345n
        {"1.5e-13", "0.15p"},       // length rule: 15p
        {"0e-03", "0m"},            // length rule: empty
        {"2e-00", "2"},             // length rule: empty
        // However many zeros the exponent is written with.
        {"1e-" + std::string(120, '0') + "1", "100m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EngToPrefixed(c.text), c.expected);
    }
}

TEST(ReadingLogLine, FoldsPrefixesIntoExponents) {
    struct Case {
        ReadingParts parts;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"R", "1.2345", "k", "Q", "0.0012", ""}, "R,1.2345e3,,Q,0.0012,"},
        {{"Cp", "47.0", "nF", "D", "0.0051", ""}, "Cp,47.0e-9,F,D,0.0051,"},
        {{"Cs", "10.5", "μF", "D", "0.01", ""}, "Cs,10.5,μF,D,0.01,"},
        {{"Z", "1.2", "p", "THR", "12.3", "deg"}, "Z,1.2e-12,,THR,12.3,deg"},
        {{"Ls", "1.5", "mH", "ESR", "2.2", "k"}, "Ls,1.5e-3,H,ESR,2.2e3,"},
        {{"R", "1.2", "M", "X", "3", "pF"}, "R,1.2e6,,X,3e-12,F"},
        // The unit keeps at most two characters after the prefix.
        {{"R", "1", "kOhm", "", "", ""}, "R,1e3,Oh,,,"},
        {{"R", "1", "kΩΩΩ", "", "", ""}, "R,1e3,ΩΩ,,,"},
        // Each test sees the unit as the test before left it.
        {{"L", "2", "mkH", "", "", ""}, "L,2e-3e3,H,,,"},
        {{"", "", "", "", "", ""}, ",,,,,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ReadingLogLine(c.parts), c.expected);
    }
}

TEST(DisplayForReading, AppliesDisplayRules) {
    const std::string dashes12(12, '-');
    const std::string dashes14(14, '-');
    struct Case {
        ReadingParts parts;
        std::string mainFunc;
        DisplayTexts expected;
    };
    const std::vector<Case> cases = {
        {{"R", "1.2345", "k", "Q", "0.0012", ""},
         "R",
         {"R", "1.2345", "kΩ", "Q", "0.0012", "", "Ω"}},
        {{"Cp", "47.12", "n", "D", "0.0051", ""}, "C", {"Cp", "47.12", "n", "D", "0.0051", "", ""}},
        {{"Z", "1.5", "k", "THR", "-12.34", "deg"},
         "Z",
         {"Z", "1.5", "kΩ", "THR", "-12.34", "deg", "Ω"}},
        {{"Cs", "100", "μ", "ESR", "0.5", "m"}, "C", {"Cs", "100", "μ", "ESR", "0.5", "mΩ", "Ω"}},
        {{"Ls", "1", "mH", "X", "5", ""}, "L", {"Ls", "1", "mH", "X", "5", "Ω", "Ω"}},
        {{"Cs", "100", "μ", "ESR", "0.5", "m"},
         "ECAP",
         {"-|(-", "100", "μ", "ESR", "0.5", "mΩ", "Ω"}},
        {{"R", "12.3", "", "Q", "1", "k"},
         "DCR",
         {"R", "12.3", "Ω", dashes12, dashes14, dashes14, "Ω"}},
        // Under DCR an ohmic secondary does not make the unit ohms.
        {{"C", "1", "n", "ESR", "2", "m"},
         "DCR",
         {"C", "1", "n", dashes12, dashes14, dashes14, ""}},
        // An empty reply clears everything but the fixed texts.
        {{}, "ECAP", {"-|(-", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parts.p1 + " under " + c.mainFunc);
        EXPECT_EQ(DisplayForReading(c.parts, c.mainFunc), c.expected);
    }
}

// The recorded value is shown as the display shows a reading's primary value.
TEST(RecordedValueText, ShowsThePrimaryValueWithItsDisplayedUnit) {
    struct Case {
        std::string reply;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"R,1.2351k,Q,0.0012", "1.2351kΩ"},
        {"Zs,-1.5,THR,-12.34deg", "-1.5Ω"},
        {"Cs,100.02nF,D,0.0003", "100.02nF"},
        {"Ls,12.5uH,Q,3.2", "12.5μH"},
        {"OL,OL,D,OL", "OL"},
        // A bare value is the meter's own text.
        {"1.2351k", "1.2351k"},
        // No answer, or no recording on the meter: nothing to show.
        {"", ""},
        {"exec err", ""},
        {"cmd err", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(RecordedValueText(c.reply), c.expected);
    }
}

}  // namespace
}  // namespace lcr
