#include "tolerance.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "reading.h"
#include "text_utils.h"

namespace lcr::trend {

namespace {

// Limits computed in floating point may miss a reading that sits exactly on
// them (105 nF against 100 nF + 5 %) by an ulp; such a reading passes.
constexpr double kLimitSlack = 1e-9;

constexpr double kOpenLeadTolerances = 10.0;

struct Prefix {
    std::string_view text;
    int exponent;
};

// As the meter and EngToPrefixed write them; "K" as the panel's lists do.
constexpr std::array<Prefix, 8> kPrefixes = {
    {{"p", -12}, {"n", -9}, {"u", -6}, {"μ", -6}, {"m", -3}, {"k", 3}, {"K", 3}, {"M", 6}}};

bool IsBaseUnit(std::string_view unit) {
    return unit.empty() || unit == "F" || unit == "H" || unit == "Ω";
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where the number at the front of `text` ends: digits, ".", a leading sign,
// and an exponent only when digits follow its "e" ("1E-5p", but "1e" is no number).
std::size_t NumberLength(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    while (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) {
        ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) {
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) {
                ++j;
            }
            i = j;
        }
    }
    return i;
}

// `number` × 10^`exponent`, read as one decimal text so that "100" with nano
// is exactly the double nearest 1e-7.
std::optional<double> Scaled(std::string_view number, int exponent) {
    const std::size_t e = number.find_first_of("eE");
    std::int64_t written = 0;
    if (e != std::string_view::npos) {
        const std::optional<int> power = ParseWholeNumber(number.substr(e + 1));
        if (!power) {
            return std::nullopt;
        }
        written = *power;
        number = number.substr(0, e);
    }
    return ParseFloat(std::string(number) + "e" + std::to_string(written + exponent));
}

}  // namespace

std::string_view VerdictText(Verdict verdict) {
    switch (verdict) {
        case Verdict::Pass:
            return "PASS";
        case Verdict::Hi:
            return "HI";
        case Verdict::Lo:
            return "LO";
        case Verdict::None:
            break;
    }
    return "";
}

double DeviationPercent(const ToleranceBand& band, double value) {
    return (value - band.nominal) / std::fabs(band.nominal) * 100.0;
}

Verdict Judge(const ToleranceBand& band, double value, std::string_view unit) {
    if (unit != band.unit || !std::isfinite(value)) {
        return Verdict::None;
    }
    const double deviation = DeviationPercent(band, value);
    const double limit = band.percent * (1.0 + kLimitSlack);
    if (deviation > limit) {
        return Verdict::Hi;
    }
    return deviation < -limit ? Verdict::Lo : Verdict::Pass;
}

bool FarOutsideBand(const ToleranceBand& band, double value) {
    return !(std::fabs(DeviationPercent(band, value)) <= kOpenLeadTolerances * band.percent);
}

std::optional<ToleranceBand> BandFromToleranceView(std::string_view nominalText,
                                                   std::string_view toleranceText) {
    const std::string nominalTrimmed = TrimText(nominalText);
    const std::string_view shown = nominalTrimmed;
    const std::string_view number = shown.substr(0, NumberLength(shown));
    std::string_view unit = shown.substr(number.size());
    while (unit.starts_with(' ')) {
        unit.remove_prefix(1);
    }
    int exponent = 0;
    for (const Prefix& prefix : kPrefixes) {
        if (unit.starts_with(prefix.text) && IsBaseUnit(unit.substr(prefix.text.size()))) {
            exponent = prefix.exponent;
            unit.remove_prefix(prefix.text.size());
            break;
        }
    }
    if (!IsBaseUnit(unit)) {
        return std::nullopt;
    }
    const std::optional<double> nominal = Scaled(number, exponent);

    std::string tolerance = TrimText(toleranceText);
    if (tolerance.ends_with('%')) {
        tolerance.pop_back();
    }
    const std::optional<double> percent = ParseFloat(TrimText(tolerance));
    if (!nominal || *nominal == 0 || !std::isfinite(*nominal) || !percent || !(*percent > 0) ||
        *percent > 100) {
        return std::nullopt;
    }
    return ToleranceBand{*nominal, *percent, std::string(unit)};
}

const std::optional<ToleranceBand>& ShownBand::follow(bool shown, std::string_view nominalText,
                                                      std::string_view toleranceText,
                                                      std::string_view seriesUnit) {
    if (shown != mShown || nominalText != mNominal || toleranceText != mTolerance) {
        mShown = shown;
        mNominal = nominalText;
        mTolerance = toleranceText;
        mBand = shown ? BandFromToleranceView(nominalText, toleranceText) : std::nullopt;
        mUnitKnown = !mBand || !mBand->unit.empty();
    }
    // Ohms the view would have written; until a series is measured, wait for one.
    if (!mUnitKnown && !seriesUnit.empty() && seriesUnit != "Ω") {
        mBand->unit = seriesUnit;
        mUnitKnown = true;
    }
    return mBand;
}

}  // namespace lcr::trend
