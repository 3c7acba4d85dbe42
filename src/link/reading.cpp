#include "reading.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "protocol.h"
#include "text_utils.h"

namespace lcr {

namespace {

// ---- UTF-8: the meter's texts are ASCII, but units carry "μ" and "Ω" ----

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t CharCount(std::string_view s) {
    std::size_t count = 0;
    for (char c : s) {
        count += IsContinuationByte(c) ? 0 : 1;
    }
    return count;
}

// The first `count` characters of `s` (fewer when `s` is shorter).
std::string_view FirstChars(std::string_view s, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t chars = 0; end < s.size() && chars < count; ++chars) {
        ++end;
        while (end < s.size() && IsContinuationByte(s[end])) {
            ++end;
        }
    }
    return s.substr(0, end);
}

// `s` without its first character.
std::string_view DropFirstChar(std::string_view s) {
    std::string_view first = FirstChars(s, 1);
    return s.substr(first.size());
}

// ---- Splitting a reading reply ----

constexpr std::string_view kMicro = "μ";
constexpr std::string_view kOhm = "Ω";

// Takes the text before the next "," out of `rest`; false (and nothing taken)
// when there is no comma left.
bool TakeField(std::string_view& rest, std::string& field) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
        return false;
    }
    field = rest.substr(0, comma);
    rest.remove_prefix(comma + 1);
    return true;
}

// Number and unit of one value field. The number ends at the last digit, "."
// or "-"; "+" and "e" are not number characters, so a trailing one is unit.
void SplitValue(std::string_view field, std::string& number, std::string& unit) {
    const std::size_t last = field.find_last_of("0123456789.-");
    const std::size_t unitStart = last == std::string_view::npos ? 0 : last + 1;
    number = field.substr(0, unitStart);
    const std::string_view rawUnit = field.substr(unitStart);
    if (!rawUnit.empty() && rawUnit.front() == 'u') {
        unit = std::string(kMicro) + std::string(FirstChars(rawUnit.substr(1), 2));
    } else {
        unit = rawUnit;
    }
}

// ---- Exact decimal numbers, so that scaling by powers of ten never drifts ----

constexpr std::size_t kSignificantDigits = 15;

// Value = (negative ? -1 : 1) × digits × 10^exponent. `digits` has no leading
// or trailing zeros; empty means zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    std::int64_t exponent = 0;
};

void Normalize(Decimal& d) {
    const std::size_t first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    d.digits.erase(0, first);
    const std::size_t last = d.digits.find_last_not_of('0');
    d.exponent += static_cast<std::int64_t>(d.digits.size() - last - 1);
    d.digits.resize(last + 1);
}

// Reads a text already known to be a number by the grammar of ParseFloat.
Decimal DecimalFromValidText(std::string_view text) {
    Decimal d;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        d.negative = text[i] == '-';
        ++i;
    }
    std::int64_t fractionDigits = 0;
    bool inFraction = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            inFraction = true;
            continue;
        }
        d.digits.push_back(text[i]);
        fractionDigits += inFraction ? 1 : 0;
    }
    std::int64_t written = 0;
    if (i < text.size()) {
        ++i;
        bool negativeExponent = false;
        if (text[i] == '+' || text[i] == '-') {
            negativeExponent = text[i] == '-';
            ++i;
        }
        // A double's range keeps real exponents far below this cap; only zeros
        // with absurd exponents reach it, and zero ignores its exponent.
        constexpr std::int64_t kCap = 1'000'000'000;
        for (; i < text.size(); ++i) {
            written = std::min<std::int64_t>(kCap, written * 10 + (text[i] - '0'));
        }
        written = negativeExponent ? -written : written;
    }
    d.exponent = written - fractionDigits;
    Normalize(d);
    return d;
}

// A number the program can hold: the grammar and range of ParseFloat, kept exact.
std::optional<Decimal> ReadNumber(std::string_view text) {
    if (!ParseFloat(text)) {
        return std::nullopt;
    }
    return DecimalFromValidText(text);
}

Decimal Shifted(Decimal d, std::int64_t powerOfTen) {
    if (!d.digits.empty()) {
        d.exponent += powerOfTen;
    }
    return d;
}

// Rounds half away from zero to 15 significant digits.
void RoundToSignificant(Decimal& d) {
    if (d.digits.size() <= kSignificantDigits) {
        return;
    }
    const bool roundUp = d.digits[kSignificantDigits] >= '5';
    d.exponent += static_cast<std::int64_t>(d.digits.size() - kSignificantDigits);
    d.digits.resize(kSignificantDigits);
    if (roundUp) {
        std::size_t i = d.digits.size();
        while (i > 0 && d.digits[i - 1] == '9') {
            d.digits[--i] = '0';
        }
        if (i == 0) {
            d.digits.insert(d.digits.begin(), '1');
        } else {
            ++d.digits[i - 1];
        }
    }
    Normalize(d);
}

std::string FormatDecimal(Decimal d) {
    RoundToSignificant(d);
    if (d.digits.empty()) {
        return "0";
    }
    const auto count = static_cast<std::int64_t>(d.digits.size());
    const std::int64_t leadingExponent = d.exponent + count - 1;
    std::string text = d.negative ? "-" : "";
    if (leadingExponent < -5 || leadingExponent >= static_cast<std::int64_t>(kSignificantDigits)) {
        text += d.digits.front();
        if (count > 1) {
            text += '.';
            text.append(d.digits, 1);
        }
        return text + "E" + std::to_string(leadingExponent);
    }
    if (d.exponent >= 0) {
        return text + d.digits + std::string(static_cast<std::size_t>(d.exponent), '0');
    }
    const std::int64_t integerDigits = count + d.exponent;
    if (integerDigits > 0) {
        const auto split = static_cast<std::size_t>(integerDigits);
        return text + d.digits.substr(0, split) + "." + d.digits.substr(split);
    }
    return text + "0." + std::string(static_cast<std::size_t>(-integerDigits), '0') + d.digits;
}

// ---- EngToPrefixed ----

struct Prefix {
    int digits;  // the number is divided by 10^digits for this letter
    std::string_view letter;
};

std::optional<std::string> WithPrefix(std::string_view numberText, const Prefix& prefix) {
    const std::optional<Decimal> value = ReadNumber(numberText);
    if (!value) {
        return std::nullopt;
    }
    return FormatDecimal(Shifted(*value, -prefix.digits)) + std::string(prefix.letter);
}

// k for 3 to 5 characters, M for 6 or more. A shorter number has no prefix
// that fits it and is shown as it is ("47", not nothing); no text, nothing.
std::optional<std::string> KiloOrMegaByLength(std::string_view numberText) {
    const std::size_t length = CharCount(numberText);
    if (length >= 6) {
        return WithPrefix(numberText, {6, "M"});
    }
    if (length >= 3) {
        return WithPrefix(numberText, {3, "k"});
    }
    if (numberText.empty()) {
        return std::string();
    }
    return WithPrefix(numberText, {0, ""});
}

// Largest first: p for 12 or more characters, n for 9 to 11, u for 6 to 8, m for 3 to 5.
constexpr std::array<Prefix, 4> kSubUnitPrefixes = {{{12, "p"}, {9, "n"}, {6, "u"}, {3, "m"}}};

std::optional<Prefix> SubUnitPrefixByLength(std::size_t length) {
    for (const Prefix& prefix : kSubUnitPrefixes) {
        if (length >= static_cast<std::size_t>(prefix.digits)) {
            return prefix;
        }
    }
    return std::nullopt;
}

// The prefix for a value written with 10^-k: the one of k itself, else the
// next smaller one (so a mantissa >= 1 stays >= 1), pico beyond 12, none for k <= 0.
Prefix SubUnitPrefixForExponent(std::int64_t k) {
    if (k <= 0) {
        return {0, ""};
    }
    for (auto it = kSubUnitPrefixes.rbegin(); it != kSubUnitPrefixes.rend(); ++it) {
        if (it->digits >= k) {
            return *it;
        }
    }
    return kSubUnitPrefixes.front();
}

// Whole number with an optional sign, as the exponent part is read.
std::optional<std::int64_t> ReadWholeNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -std::int64_t{value} : std::int64_t{value};
}

std::optional<std::string> PositiveExponentToPrefixed(const Decimal& mantissa, std::int64_t k) {
    return KiloOrMegaByLength(FormatDecimal(Shifted(mantissa, k)));
}

std::optional<std::string> NegativeExponentToPrefixed(const Decimal& mantissa, std::int64_t k) {
    // The meter's nominal values come as e.g. 1.2345e-06: mantissa × 10^k has
    // as many characters as the prefix of 10^-k wants, and the length rule
    // finds that prefix.
    const std::string v = FormatDecimal(Shifted(mantissa, k));
    if (!ReadNumber(v)) {
        return std::nullopt;  // beyond what the program can hold, as for a positive exponent
    }
    const std::optional<Prefix> byLength = SubUnitPrefixByLength(CharCount(v));
    if (byLength && byLength->digits == k) {
        return WithPrefix(v, *byLength);
    }
    // For any other form the length rule would misstate the value (1.5e-07
    // would show as 15u), so keep the value: 150n, 1.234e-02 -> 12.34m.
    const Prefix prefix = SubUnitPrefixForExponent(k);
    return FormatDecimal(Shifted(mantissa, prefix.digits - k)) + std::string(prefix.letter);
}

// ---- Display ----

bool StartsWithAnyOf(std::string_view text, std::string_view letters) {
    return !text.empty() && letters.find(text.front()) != std::string_view::npos;
}

bool IsResistanceName(std::string_view name) {
    return StartsWithAnyOf(name, "RZD");
}

bool IsOhmicSecondary(std::string_view name) {
    return name == "ESR" || name == "X";
}

// ---- Folding for the reading log ----

struct Fold {
    std::string_view prefix;
    std::string_view exponent;
};

// The reading log folds these; micro stays there as the split wrote it, "μ".
constexpr std::array<Fold, 5> kLetterFolds = {
    {{"m", "e-3"}, {"n", "e-9"}, {"p", "e-12"}, {"k", "e3"}, {"M", "e6"}}};
constexpr Fold kMicroFold{kMicro, "e-6"};

void FoldPrefixes(std::string& number, std::string& unit) {
    for (const Fold& fold : kLetterFolds) {
        if (unit.starts_with(fold.prefix)) {
            number += fold.exponent;
            unit = std::string(FirstChars(DropFirstChar(unit), 2));
        }
    }
}

// ---- Base SI units ----

// A prefix letter counts only before one of these, so a unit such as "deg"
// or "ppm" is never read as a prefixed one.
bool IsBaseUnit(std::string_view unit) {
    return unit.empty() || unit == "F" || unit == "H" || unit == kOhm;
}

const Fold* PrefixOf(std::string_view unit) {
    const auto prefixes = [unit](const Fold& fold) {
        return unit.starts_with(fold.prefix) && IsBaseUnit(unit.substr(fold.prefix.size()));
    };
    for (const Fold& fold : kLetterFolds) {
        if (prefixes(fold)) {
            return &fold;
        }
    }
    return prefixes(kMicroFold) ? &kMicroFold : nullptr;
}

BaseUnitValue InBaseUnits(std::string_view number, std::string_view unit, bool ohmic) {
    using Kind = BaseUnitValue::Kind;
    constexpr std::string_view kOverload = "OL";
    BaseUnitValue out;
    if (number.empty()) {
        out.kind =
            unit == kOverload ? Kind::Overload : (unit.empty() ? Kind::Missing : Kind::Unreadable);
        out.unit = out.kind == Kind::Overload && ohmic ? std::string(kOhm) : "";
        return out;
    }
    std::string folded(number);
    if (const Fold* fold = PrefixOf(unit)) {
        folded += fold->exponent;  // exact: "1.2345e3" reads as 1234.5, not 1.2345 * 1000
        unit.remove_prefix(fold->prefix.size());
    }
    const std::optional<double> value = ParseFloat(folded);
    out.kind = value ? Kind::Number : Kind::Unreadable;
    out.value = value.value_or(0);
    out.unit = ohmic && unit.empty() ? std::string(kOhm) : std::string(unit);
    return out;
}

}  // namespace

ReadingParts GetPV(std::string_view s1) {
    ReadingParts parts;
    std::string_view rest = s1;
    if (!TakeField(rest, parts.p1)) {
        parts.p1 = s1;
        return parts;
    }
    std::string primary;
    TakeField(rest, primary);
    TakeField(rest, parts.p4);
    SplitValue(primary, parts.p2, parts.p3);
    SplitValue(rest, parts.p5, parts.p6);
    return parts;
}

std::string FormatFloat(double value) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    // Correctly rounded to 15 significant digits; the rest is text work.
    std::array<char, 64> buf{};
    const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                      std::chars_format::scientific, kSignificantDigits - 1);
    return FormatDecimal(DecimalFromValidText(std::string_view(buf.data(), result.ptr)));
}

std::optional<double> ParseFloat(std::string_view text) {
    std::size_t i = 0;
    const auto skipDigits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        return i - start;
    };
    const bool plus = !text.empty() && text.front() == '+';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t mantissaDigits = skipDigits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissaDigits += skipDigits();
    }
    if (mantissaDigits == 0) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (skipDigits() == 0) {
            return std::nullopt;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    // from_chars takes no leading "+".
    const std::string_view unsigned_ = plus ? text.substr(1) : text;
    double value = 0;
    const auto [end, ec] =
        std::from_chars(unsigned_.data(), unsigned_.data() + unsigned_.size(), value);
    if (ec != std::errc() || end != unsigned_.data() + unsigned_.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> ParseWholeNumber(std::string_view text) {
    const std::string trimmed = TrimText(text);
    std::string_view digits = trimmed;
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
        if (digits.starts_with('-')) {
            return std::nullopt;
        }
    }
    int number = 0;
    const char* last = digits.data() + digits.size();
    const auto [end, error] = std::from_chars(digits.data(), last, number);
    if (digits.empty() || error != std::errc{} || end != last) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::string> EngToPrefixed(std::string_view text) {
    const std::size_t e = text.find('e');
    if (e == std::string_view::npos) {
        return KiloOrMegaByLength(text);
    }
    const std::optional<Decimal> mantissa = ReadNumber(text.substr(0, e));
    if (!mantissa) {
        return std::nullopt;
    }
    std::string_view exponentPart = text.substr(e + 1);
    const bool negative = !exponentPart.empty() && exponentPart.front() == '-';
    if (!exponentPart.empty() && (exponentPart.front() == '+' || exponentPart.front() == '-')) {
        exponentPart.remove_prefix(1);
    }
    const std::optional<std::int64_t> k = ReadWholeNumber(exponentPart);
    if (!k) {
        return std::nullopt;
    }
    return negative ? NegativeExponentToPrefixed(*mantissa, *k)
                    : PositiveExponentToPrefixed(*mantissa, *k);
}

std::string ReadingLogLine(const ReadingParts& parts) {
    ReadingParts folded = parts;
    FoldPrefixes(folded.p2, folded.p3);
    if (!folded.p6.empty() && folded.p6 != "deg") {
        FoldPrefixes(folded.p5, folded.p6);
    }
    return folded.p1 + "," + folded.p2 + "," + folded.p3 + "," + folded.p4 + "," + folded.p5 + "," +
           folded.p6;
}

BaseUnitValue PrimaryInBaseUnits(const ReadingParts& parts) {
    return InBaseUnits(parts.p2, parts.p3, IsResistanceName(parts.p1));
}

BaseUnitValue SecondaryInBaseUnits(const ReadingParts& parts) {
    return InBaseUnits(parts.p5, parts.p6, IsOhmicSecondary(parts.p4));
}

DisplayTexts DisplayForReading(const ReadingParts& parts, std::string_view mainFunc) {
    const bool dcr = mainFunc == "DCR";
    const bool ohmicPrimary = IsResistanceName(parts.p1);
    const bool ohmicSecondary = IsOhmicSecondary(parts.p4);
    DisplayTexts shown;
    shown.LLs1 = mainFunc == "ECAP" ? "-|(-" : parts.p1;
    shown.LLs2 = parts.p2;
    shown.LLs3 = ohmicPrimary ? parts.p3 + std::string(kOhm) : parts.p3;
    shown.LLs4 = dcr ? std::string(12, '-') : parts.p4;
    shown.LLs5 = dcr ? std::string(14, '-') : parts.p5;
    if (dcr) {
        shown.LLs6 = std::string(14, '-');
    } else {
        shown.LLs6 = ohmicSecondary ? parts.p6 + std::string(kOhm) : parts.p6;
    }
    shown.readingUnit = ohmicPrimary || (!dcr && ohmicSecondary) ? std::string(kOhm) : "";
    return shown;
}

std::string RecordedValueText(std::string_view reply) {
    if (reply.empty() || IsErrorReply(reply)) {
        return {};
    }
    if (reply.find(',') == std::string_view::npos) {
        return std::string(reply);
    }
    // The primary value and unit do not depend on the function.
    const DisplayTexts shown = DisplayForReading(GetPV(reply), {});
    return shown.LLs2 + shown.LLs3;
}

}  // namespace lcr
