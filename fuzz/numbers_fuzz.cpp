// Number texts of any shape. Properties:
// - EngToPrefixed keeps the value: a non-empty result, its prefix read back,
//   is the number the text was (to the 15 significant digits it keeps);
// - FormatFloat's text reads back as the same number and formats to itself;
// - ParseWholeNumber agrees with ParseFloat on whole numbers.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "reading.h"
#include "text_utils.h"

namespace {

using lcr::fuzz::Check;

// Fifteen significant digits, rounded half up, are within this of the value.
constexpr double kRelativeTolerance = 1e-14;

bool Near(double a, double b) {
    const double slack =
        std::max(kRelativeTolerance * std::fabs(b), 2 * std::numeric_limits<double>::denorm_min());
    return std::fabs(a - b) <= slack;
}

constexpr std::string_view kPrefixLetters = "pnumkM";
constexpr int kPrefixPowers[] = {-12, -9, -6, -3, 3, 6};

// "1.5k" -> 1500, read as one decimal text so that no scaling rounds.
std::optional<double> ReadPrefixed(std::string_view prefixed) {
    const std::size_t letter = kPrefixLetters.find(prefixed.back());
    const bool hasLetter = letter != std::string_view::npos;
    const std::string_view number = prefixed.substr(0, prefixed.size() - (hasLetter ? 1 : 0));
    long long exponent = hasLetter ? kPrefixPowers[letter] : 0;
    const std::size_t e = number.find('E');
    const std::string_view mantissa = number.substr(0, e);
    if (e != std::string_view::npos) {
        const std::optional<int> written = lcr::ParseWholeNumber(number.substr(e + 1));
        Check(written.has_value(), "a prefixed number's exponent is whole");
        exponent += *written;
    }
    Check(lcr::ParseFloat(mantissa).has_value(), "a prefixed number is a number");
    return lcr::ParseFloat(std::string(mantissa) + "e" + std::to_string(exponent));
}

void CheckPrefixed(std::string_view text) {
    const std::optional<std::string> prefixed = lcr::EngToPrefixed(text);
    const std::optional<double> value = lcr::ParseFloat(text);
    // Only an empty text gives an empty result; it carries no value to compare.
    if (!prefixed || prefixed->empty() || !value) {
        return;
    }
    const std::optional<double> readBack = ReadPrefixed(*prefixed);
    Check(readBack.has_value(), "a prefixed value reads back");
    Check(Near(*readBack, *value), "a prefixed value is the value of the text");
}

void CheckFormatted(double value) {
    const std::string text = lcr::FormatFloat(value);
    if (!std::isfinite(value)) {
        Check(text == (std::isnan(value) ? "NAN"
                       : value < 0       ? "-INF"
                                         : "INF"),
              "a value that is no number has its name");
        return;
    }
    const std::optional<double> readBack = lcr::ParseFloat(text);
    // Rounding to 15 digits may carry the largest doubles beyond the range.
    if (std::fabs(value) < 1e308) {
        Check(readBack.has_value(), "a formatted number reads back");
    }
    if (!readBack) {
        return;
    }
    Check(Near(*readBack, value), "a formatted number reads back as itself");
    // A double holds any 15-digit decimal, except below the normal range.
    if (value == 0 || std::fabs(value) >= std::numeric_limits<double>::min()) {
        Check(lcr::FormatFloat(*readBack) == text, "a formatted number formats to itself");
    }
}

bool IsSignedDigits(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

void CheckWholeNumber(std::string_view text) {
    const std::optional<int> whole = lcr::ParseWholeNumber(text);
    const std::string trimmed = lcr::TrimText(text);
    const std::optional<double> asFloat = lcr::ParseFloat(trimmed);
    if (whole) {
        Check(asFloat == static_cast<double>(*whole), "a whole number is that number");
        Check(lcr::ParseWholeNumber(std::to_string(*whole)) == whole,
              "a whole number reads back from its text");
        return;
    }
    const bool fits = asFloat && *asFloat >= std::numeric_limits<int>::min() &&
                      *asFloat <= std::numeric_limits<int>::max();
    Check(!(fits && IsSignedDigits(trimmed)), "a whole number that fits is read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckPrefixed(text);
    CheckWholeNumber(text);
    if (const std::optional<double> value = lcr::ParseFloat(text)) {
        CheckFormatted(*value);
    }
    // The same bytes as a double, to reach values no short text spells.
    if (size >= sizeof(double)) {
        double raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        CheckFormatted(raw);
    }
    return 0;
}
