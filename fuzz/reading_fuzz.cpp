// A reading reply of any shape: the split, the display rules and the reading
// log's folding never fail, and every text they produce comes from the reply.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "reading.h"

namespace {

using lcr::fuzz::Check;

constexpr std::string_view kNumberChars = "0123456789.-";
constexpr std::string_view kMicro = "μ";
constexpr std::string_view kOhm = "Ω";
constexpr std::string_view kFoldLetters = "mnpkM";
constexpr std::array<std::string_view, 7> kMainFuncs = {"AUTO", "R", "C", "L", "Z", "ECAP", "DCR"};

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::size_t Commas(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), ','));
}

bool HasNumberChar(std::string_view text) {
    return text.find_first_of(kNumberChars) != std::string_view::npos;
}

// UTF-8 characters, counted by their first bytes.
std::size_t CharCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A unit is text of the reply, or micro followed by at most two characters of it.
bool IsUnitOf(std::string_view unit, std::string_view reply) {
    if (Contains(reply, unit)) {
        return true;
    }
    const std::string_view afterMicro = unit.substr(std::min(unit.size(), kMicro.size()));
    return unit.starts_with(kMicro) && Contains(reply, afterMicro) && CharCount(afterMicro) <= 2;
}

void CheckValue(std::string_view number, std::string_view unit, std::string_view reply) {
    Check(number.empty() || Contains(kNumberChars, number.substr(number.size() - 1)),
          "a number ends with a number character");
    Check(!HasNumberChar(unit), "a unit holds no number character");
    Check(Contains(reply, number), "a number is text of the reply");
    Check(IsUnitOf(unit, reply), "a unit is text of the reply");
}

// Without a micro sign put in, the parts give back the reply byte for byte;
// values the reply lacks fall to the secondary side first.
void CheckNothingLostOrInvented(const lcr::ReadingParts& p, std::string_view reply) {
    const std::size_t commas = Commas(reply);
    if (commas == 0) {
        Check(p == lcr::ReadingParts{std::string(reply), "", "", "", "", ""},
              "a reply without a comma is all name");
        return;
    }
    if (p.p3.starts_with(kMicro) || p.p6.starts_with(kMicro)) {
        return;
    }
    std::string rebuilt = p.p1 + ",";
    if (commas >= 2) {
        rebuilt += p.p2 + p.p3 + ",";
    }
    if (commas >= 3) {
        rebuilt += p.p4 + ",";
    }
    rebuilt += p.p5 + p.p6;
    Check(rebuilt == reply, "the parts rebuild the reply");
    Check(commas >= 2 || (p.p2.empty() && p.p3.empty()), "one comma leaves no primary value");
    Check(commas >= 3 || p.p4.empty(), "two commas leave no secondary name");
}

void CheckParts(const lcr::ReadingParts& p, std::string_view reply) {
    Check(Commas(p.p1 + p.p2 + p.p3 + p.p4) == 0, "only the last value holds commas");
    Check(Contains(reply, p.p1) && Contains(reply, p.p4), "names are text of the reply");
    CheckValue(p.p2, p.p3, reply);
    CheckValue(p.p5, p.p6, reply);
    CheckNothingLostOrInvented(p, reply);
}

// `shown` is `part`, or `part` with the ohm sign added; says which.
bool WithOhm(std::string_view shown, const std::string& part) {
    Check(shown == part || shown == part + std::string(kOhm), "a unit shows as read, or in ohms");
    return shown != part;
}

void CheckDisplay(const lcr::ReadingParts& p, std::string_view mainFunc) {
    const lcr::DisplayTexts shown = lcr::DisplayForReading(p, mainFunc);
    const bool dcr = mainFunc == "DCR";
    Check(shown.LLs1 == (mainFunc == "ECAP" ? "-|(-" : p.p1), "the primary name shows as read");
    Check(shown.LLs2 == p.p2, "the primary number shows as read");
    const bool primaryOhms = WithOhm(shown.LLs3, p.p3);
    bool secondaryOhms = false;
    if (dcr) {
        Check(shown.LLs4 == std::string(12, '-') && shown.LLs5 == std::string(14, '-') &&
                  shown.LLs6 == std::string(14, '-'),
              "resistance at DC dashes the secondary fields");
    } else {
        Check(shown.LLs4 == p.p4 && shown.LLs5 == p.p5, "the secondary shows as read");
        secondaryOhms = WithOhm(shown.LLs6, p.p6);
    }
    Check(shown.readingUnit == ((primaryOhms || secondaryOhms) ? kOhm : ""),
          "the ohm indicator is lit exactly when a field shows ohms");
}

bool Folds(std::string_view unit) {
    return !unit.empty() && Contains(kFoldLetters, unit.substr(0, 1));
}

// The log line keeps every text; a prefix letter only moves into the number
// as an exponent.
void CheckLogLine(const lcr::ReadingParts& p) {
    const std::string line = lcr::ReadingLogLine(p);
    std::array<std::string_view, 4> field;
    std::string_view rest = line;
    for (std::string_view& f : field) {
        const std::size_t comma = rest.find(',');
        Check(comma != std::string_view::npos, "the log line has six fields");
        f = rest.substr(0, comma);
        rest.remove_prefix(comma + 1);
    }
    Check(field[0] == p.p1 && field[3] == p.p4, "the log keeps the names");
    Check(field[1].starts_with(p.p2), "the log keeps the primary number");
    const std::string_view exponent = field[1].substr(p.p2.size());
    Check(exponent.empty() != Folds(p.p3), "an exponent comes with a prefix letter");
    Check(
        exponent.empty() || (exponent.front() == 'e' &&
                             exponent.find_first_not_of("e-0123456789") == std::string_view::npos),
        "a folded prefix is an exponent");
    Check(
        Folds(p.p3) ? Contains(p.p3, field[2]) && field[2].size() < p.p3.size() : field[2] == p.p3,
        "the log keeps the primary unit, less a folded prefix");
    if (p.p6.empty() || p.p6 == "deg" || !Folds(p.p6)) {
        Check(rest == p.p5 + "," + p.p6, "the log keeps an unprefixed secondary");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The last byte picks the measurement function, the rest is the reply.
    const std::string_view mainFunc = kMainFuncs[data[size - 1] % kMainFuncs.size()];
    const std::string_view reply(reinterpret_cast<const char*>(data), size - 1);
    const lcr::ReadingParts parts = lcr::GetPV(reply);
    CheckParts(parts, reply);
    CheckDisplay(parts, mainFunc);
    CheckLogLine(parts);
    return 0;
}
