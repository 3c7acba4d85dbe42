// Number texts as the simulated meter reads and writes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lcr::sim {

// "4.7k" -> 4700, "100n" -> 1e-7, "2" -> 2, "1e3" -> 1000. One SI prefix
// letter (p n u m k M) may end the text; blanks around it are ignored.
// nullopt unless the whole text is such a number.
std::optional<double> ParseSiNumber(std::string_view text);

// Where a displayed value puts its decimal point: the power of ten of its
// prefix and the decimals shown. A relative (NULL) reading keeps the scale of
// its reference, as the meter's display does.
struct DisplayScale {
    int exponent = 0;  // -12, -9, -6, -3, 0, 3 or 6
    int decimals = 4;
};

// About five significant digits, the prefix chosen so that the mantissa is
// below 1000: 4.712e-8 -> {-9, 3}.
DisplayScale ScaleFor(double value);

// The value at `scale` with the prefix letter and `unit` appended: "47.120nF",
// "1.2345k", "12.500uH" (micro as plain "u").
std::string FormatAt(double value, DisplayScale scale, std::string_view unit);

// FormatAt with the value's own scale.
std::string FormatPrefixed(double value, std::string_view unit);

// D and Q: four decimals below 1, else four significant digits ("0.0051",
// "3.200", "31.42").
std::string FormatRatio(double value);

// A phase angle: "-12.34deg".
std::string FormatDegrees(double degrees);

// The comparator's nominal value with an "e" exponent, in the form whose
// prefix the program derives from the text's length: exponents -12, -9, -6,
// -3 with a mantissa below 100 for small values ("4.7e-09", "0.1e-06"), a
// non-negative exponent otherwise ("4.7e+03", "1.0e+06").
std::string FormatExponent(double value);

}  // namespace lcr::sim
