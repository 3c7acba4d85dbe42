/*
 * Converts between numbers and the SI-prefixed text a meter shows. ParseSiNumber reads a decimal
 * number with an optional trailing prefix letter from p to M. ScaleFor picks an engineering
 * exponent and a decimal count that give five significant digits; FormatAt applies such a scale,
 * and FormatPrefixed chains the two. FormatRatio, FormatDegrees and FormatExponent give
 * fixed-decimal and exponent forms. Every formatter goes through Fixed, which drops the minus sign
 * from a value that rounds to zero.
 */
#include "si_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lcr::sim {

namespace {

double PowerOfTen(int exponent) {
    return std::pow(10.0, exponent);
}

// Case-sensitive, so 'm' is milli and 'M' is mega; any other letter gives nullopt and stays in the
// number text, so "10K" fails to parse.
std::optional<int> PrefixExponent(char letter) {
    switch (letter) {
        case 'p':
            return -12;
        case 'n':
            return -9;
        case 'u':
            return -6;
        case 'm':
            return -3;
        case 'k':
            return 3;
        case 'M':
            return 6;
        default:
            return std::nullopt;
    }
}

// Exponent 0 and any unlisted exponent give no letter, so the bare unit follows the number.
std::string_view PrefixLetter(int exponent) {
    switch (exponent) {
        case -12:
            return "p";
        case -9:
            return "n";
        case -6:
            return "u";
        case -3:
            return "m";
        case 3:
            return "k";
        case 6:
            return "M";
        default:
            return "";
    }
}

// Trims spaces and tabs only; all-blank text gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Example: -0.00004 at 4 decimals prints "-0.0000", which has no nonzero digit and becomes
// "0.0000".
std::string Fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    // A value that rounds to zero shows no sign, as on the meter's display.
    if (text.front() == '-' && text.find_first_of("123456789") == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

// Decimals that give five significant digits to a mantissa below 1000.
int DecimalsForMantissa(double mantissa) {
    if (mantissa < 10.0) {
        return 4;
    }
    if (mantissa < 100.0) {
        return 3;
    }
    return mantissa < 1000.0 ? 2 : 0;
}

double RoundTo(double value, int decimals) {
    const double scale = PowerOfTen(decimals);
    return std::round(value * scale) / scale;
}

// Four significant digits, trailing zeros dropped but one decimal kept: "4.7", "0.47", "47.0".
std::string MantissaText(double mantissa) {
    const int decimals = mantissa >= 10.0 ? 2 : (mantissa >= 1.0 ? 3 : 4);
    std::string text = Fixed(mantissa, decimals);
    while (text.back() == '0' && text[text.size() - 2] != '.') {
        text.pop_back();
    }
    return text;
}

}  // namespace

// Example: " 4.7k " trims to "4.7k", loses the 'k' for exponent 3 and parses to 4700. A leading
// '+' is stripped because from_chars rejects it; '-' is accepted. The whole rest must parse, so
// "k" alone, "4.7kk" and infinities give nullopt.
std::optional<double> ParseSiNumber(std::string_view text) {
    text = TrimBlanks(text);
    if (text.empty()) {
        return std::nullopt;
    }
    int exponent = 0;
    if (const auto prefix = PrefixExponent(text.back())) {
        exponent = *prefix;
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double number = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(number)) {
        return std::nullopt;
    }
    return number * PowerOfTen(exponent);
}

// The exponent is a multiple of three clamped to -12..6. Example: 999.996 starts at exponent 0
// with 2 decimals and rounds to 1000.00, so the loop moves to exponent 3, where 0.999996 rounds to
// 1.0000 and gives {3, 4}. The loop ends because the exponent only grows, up to 6.
DisplayScale ScaleFor(double value) {
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0 || !std::isfinite(magnitude)) {
        return {};
    }
    int exponent = static_cast<int>(std::floor(std::log10(magnitude) / 3.0)) * 3;
    exponent = std::clamp(exponent, -12, 6);
    for (;;) {
        const double mantissa = magnitude / PowerOfTen(exponent);
        const double rounded = RoundTo(mantissa, DecimalsForMantissa(mantissa));
        if (rounded >= 1000.0 && exponent < 6) {
            exponent += 3;  // 999.996 shows as 1.0000k, not 1000.00
            continue;
        }
        // Decimals come from the rounded mantissa: 9.99996 rounds to 10.0000 and so gets 3
        // decimals.
        return {exponent, DecimalsForMantissa(rounded)};
    }
}

// Applies the scale as given, so a value formatted at another value's scale keeps that exponent
// and decimal count.
std::string FormatAt(double value, DisplayScale scale, std::string_view unit) {
    std::string text = Fixed(value / PowerOfTen(scale.exponent), scale.decimals);
    text += PrefixLetter(scale.exponent);
    text += unit;
    return text;
}

std::string FormatPrefixed(double value, std::string_view unit) {
    return FormatAt(value, ScaleFor(value), unit);
}

// Magnitudes of 1000 or more get no decimals; 0.01234 gives "0.0123".
std::string FormatRatio(double value) {
    const double magnitude = std::fabs(value);
    int decimals = 0;
    if (magnitude < 1.0) {
        decimals = 4;
    } else if (magnitude < 10.0) {
        decimals = 3;
    } else if (magnitude < 100.0) {
        decimals = 2;
    } else if (magnitude < 1000.0) {
        decimals = 1;
    }
    return Fixed(value, decimals);
}

std::string FormatDegrees(double degrees) {
    return Fixed(degrees, 2) + "deg";
}

// Zero and non-finite values give "0.0e+00" with no sign. From 1 up the exponent is the plain
// power of ten; from 0.1 to below 1 it stays 0, as in "0.47e+00"; below 0.1 it steps by three:
// 0.000047 tries -3 (0.047), then -6, giving "47.0e-06".
std::string FormatExponent(double value) {
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0 || !std::isfinite(magnitude)) {
        return "0.0e+00";
    }
    int exponent = 0;
    if (magnitude >= 1.0) {
        exponent = static_cast<int>(std::floor(std::log10(magnitude)));
        // A mantissa such as 9.9996 rounds to 10.000, so the exponent moves up one.
        if (RoundTo(magnitude / PowerOfTen(exponent), 3) >= 10.0) {
            ++exponent;
        }
    } else if (magnitude < 0.1) {
        // Milli, micro, nano or pico, with the mantissa from 0.1 to below 100.
        exponent = -3;
        while (exponent > -12 && magnitude / PowerOfTen(exponent) < 0.1) {
            exponent -= 3;
        }
        // A mantissa such as 99.996 would round to 100.00, so the next step up is used, where
        // MantissaText shows 0.099996 as "0.1".
        if (RoundTo(magnitude / PowerOfTen(exponent), 2) >= 100.0) {
            exponent += 3;
        }
    }
    char exponentText[16];
    // %02d pads the exponent to at least two digits, as in e-06.
    std::snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    // The sign is added separately because the mantissa is taken from the magnitude.
    return (value < 0 ? "-" : "") + MantissaText(magnitude / PowerOfTen(exponent)) + exponentText;
}

}  // namespace lcr::sim
