/*
 * Checks the value rules behind the entry dialogs: the bounds CheckValue enforces, the command
 * text ValueCommand builds, and the characters AcceptsTypedChar lets through. It also checks the
 * range and speed lookup tables and the conversions between hertz and frequency texts. Each rule
 * is a global constant such as kLevelRule, passed by pointer in table-driven cases, and
 * SCOPED_TRACE names the case that fails.
 */
#include "value_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lcr {
namespace {

TEST(ValueRules, BoundsAreInclusiveAndNeedWholeNumbers) {
    struct Case {
        const ValueRule* rule;
        std::string text;
        ValueCheck expected;
    };
    // Bounds are inclusive at both ends: level 100 to 2000, bias 0 to 1500, frequency 10 to 100000
    // and tolerance 1 to 50. The nominal rule accepts both texts shown.
    const std::vector<Case> cases = {
        {&kLevelRule, "100", ValueCheck::Accepted},
        {&kLevelRule, "2000", ValueCheck::Accepted},
        {&kLevelRule, "99", ValueCheck::OutOfBounds},
        {&kLevelRule, "2001", ValueCheck::OutOfBounds},
        // The key filter lets a point through; the whole-number conversion refuses it.
        {&kLevelRule, "1.5", ValueCheck::NotWholeNumber},
        {&kLevelRule, "", ValueCheck::NotWholeNumber},
        {&kBiasRule, "0", ValueCheck::Accepted},
        {&kBiasRule, "1500", ValueCheck::Accepted},
        {&kBiasRule, "1501", ValueCheck::OutOfBounds},
        {&kBiasRule, "-1", ValueCheck::OutOfBounds},
        {&kFrequencyRule, "10", ValueCheck::Accepted},
        {&kFrequencyRule, "100000", ValueCheck::Accepted},
        {&kFrequencyRule, "9", ValueCheck::OutOfBounds},
        {&kFrequencyRule, "100001", ValueCheck::OutOfBounds},
        {&kToleranceRule, "0", ValueCheck::OutOfBounds},
        {&kToleranceRule, "1", ValueCheck::Accepted},
        {&kToleranceRule, "50", ValueCheck::Accepted},
        {&kToleranceRule, "51", ValueCheck::OutOfBounds},
        // The nominal value goes to the meter as typed, even empty.
        {&kNominalRule, "4.7k", ValueCheck::Accepted},
        {&kNominalRule, "", ValueCheck::Accepted},
    };
    for (const Case& c : cases) {
        // The trace is the command prefix followed by the value, so a failing case can be read as
        // the command it concerns.
        SCOPED_TRACE(std::string(c.rule->commandPrefix) + c.text);
        EXPECT_EQ(CheckValue(*c.rule, c.text), c.expected);
    }
}

TEST(ValueRules, CommandIsThePrefixAndTheTrimmedText) {
    // One space is inserted after the prefix and the value is trimmed, so " 600 " yields
    // "VOLTage:LEVel 600"; an empty nominal still gets the trailing space.
    EXPECT_EQ(ValueCommand(kLevelRule, " 600 "), "VOLTage:LEVel 600");
    EXPECT_EQ(ValueCommand(kBiasRule, "0"), "BIAS:VOLTage:LEVel 0");
    EXPECT_EQ(ValueCommand(kFrequencyRule, "10"), "FREQuency:CW 10");
    EXPECT_EQ(ValueCommand(kNominalRule, "4.7k"), "COMParator:TOLerance:NOMinal 4.7k");
    EXPECT_EQ(ValueCommand(kNominalRule, ""), "COMParator:TOLerance:NOMinal ");
    EXPECT_EQ(ValueCommand(kToleranceRule, "5"), "COMParator:TOLerance:RANGe 5");
}

TEST(ValueRules, EachDialogLetsItsOwnCharactersThrough) {
    struct Case {
        const ValueRule* rule;
        std::string passes;
        std::string blocked;
    };
    // Backspace, tab and CR pass for the rules that list them, so editing keys get through the
    // filter. Letters are case-sensitive: the nominal rule lets 'M' and 'k' pass but blocks 'K',
    // 'e' and 'E'. The level rule lets '.' through even though CheckValue later refuses "1.5".
    const std::vector<Case> cases = {
        {&kLevelRule, "0123456789.\b\t\r", "aMk-+ \n"},
        {&kBiasRule, "05.\b", "k-"},
        {&kFrequencyRule, "0123456789\b\t\r", ".kM"},
        {&kNominalRule, "09.Mk\b\t\r", "Km-eE"},
        {&kToleranceRule, "19.", "%-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule->commandPrefix);
        for (char ch : c.passes) {
            // The character is printed as its code because \b, \t and \r would be invisible in the
            // message.
            EXPECT_TRUE(AcceptsTypedChar(*c.rule, ch)) << int(ch);
        }
        for (char ch : c.blocked) {
            EXPECT_FALSE(AcceptsTypedChar(*c.rule, ch)) << int(ch);
        }
    }
}

TEST(RangeRows, EntriesArgumentsAndCommandsMatch) {
    struct Case {
        std::string entry;
        std::string argument;
        std::string command;
    };
    // Each entry text leads to exactly one row, the argument text reaches the same row, and
    // RangeCommand puts FUNCtion:IMPedance:RANGe before the argument.
    const std::vector<Case> cases = {
        {"AUTO", "AUTO", "FUNCtion:IMPedance:RANGe AUTO"},
        {"100Ω", "100", "FUNCtion:IMPedance:RANGe 100"},
        {"1kΩ", "1000", "FUNCtion:IMPedance:RANGe 1000"},
        {"10kΩ", "10000", "FUNCtion:IMPedance:RANGe 10000"},
        {"100kΩ", "100000", "FUNCtion:IMPedance:RANGe 100000"},
    };
    ASSERT_EQ(RangeRows().size(), cases.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const RangeRow* byEntry = RangeByEntry(c.entry);
        ASSERT_NE(byEntry, nullptr);
        EXPECT_EQ(byEntry, RangeByArgument(c.argument));
        EXPECT_EQ(RangeCommand(*byEntry), c.command);
    }
    // A half-typed entry or a word of the other column matches nothing.
    for (const std::string text : {"10k", "1k", "", "auto"}) {
        EXPECT_EQ(RangeByEntry(text), nullptr) << text;
    }
    EXPECT_EQ(RangeByArgument("1kΩ"), nullptr);
}

TEST(SpeedRows, MeterWordsAndCommands) {
    struct Case {
        std::string word;
        std::string command;
        std::string argument;
    };
    // SpeedByWord matches the word the meter answers ("MEDium"), while SpeedArgument gives the
    // shorter argument the command sends ("MED").
    const std::vector<Case> cases = {
        {"FAST", "APERture FAST", "FAST"},
        {"MEDium", "APERture MED", "MED"},
        {"SLOW", "APERture SLOW", "SLOW"},
    };
    ASSERT_EQ(SpeedRows().size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].word);
        const SpeedRow* row = SpeedByWord(cases[i].word);
        // Comparing the pointer with the i-th row checks the lookup and the row order in one step.
        ASSERT_EQ(row, &SpeedRows()[i]) << "the rows keep the SPEED button's order";
        EXPECT_EQ(row->command, cases[i].command);
        EXPECT_EQ(SpeedArgument(*row), cases[i].argument);
    }
    // The meter answers "MEDium"; the command's own word is no answer of it.
    EXPECT_EQ(SpeedByWord("MED"), nullptr);
    EXPECT_EQ(SpeedByWord("fast"), nullptr);
}

TEST(FrequencyTexts, HertzFromListAndTypedTexts) {
    struct Case {
        std::string text;
        std::optional<double> hertz;
    };
    // An optional Hz suffix is accepted in any case ("10HZ"), k multiplies by 1000 ("1.001k" is
    // 1001), and surrounding blanks are trimmed. A missing number, a decimal comma, an exponent or
    // letters give no value.
    const std::vector<Case> cases = {
        {"1kHz", 1000},   {"1k", 1000}, {"1.5kHz", 1500}, {"100kHz", 100000},
        {"120Hz", 120},   {"120", 120}, {"10HZ", 10},     {" 40k ", 40000},
        {"1.001k", 1001}, {"kHz", {}},  {"Hz", {}},       {"", {}},
        {"1,5kHz", {}},   {"1e3k", {}}, {"abc", {}},      {"12.5", 12.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HertzFromText(c.text), c.hertz);
    }
}

TEST(FrequencyTexts, KilohertzBeyondThreeCharacters) {
    struct Case {
        int hertz;
        std::string text;
    };
    // Of these cases only 10 to 999 come out in plain hertz; 1000 and above use kilohertz with
    // only the decimals needed ("12.345k"), and -150 also comes out as "-0.15k".
    const std::vector<Case> cases = {
        {10, "10"},       {120, "120"},           {999, "999"},
        {1000, "1k"},     {1500, "1.5k"},         {12345, "12.345k"},
        {100000, "100k"}, {1234567, "1234.567k"}, {-150, "-0.15k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hertz);
        EXPECT_EQ(HertzText(c.hertz), c.text);
        // Reading the text back is checked only for positive values.
        if (c.hertz > 0) {
            EXPECT_EQ(HertzFromText(c.text), c.hertz) << "the text reads back";
        }
    }
}

}  // namespace
}  // namespace lcr
