// Judging a reading against a nominal value and a tolerance in per cent, as
// the main window's tolerance view shows them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lcr::trend {

struct ToleranceBand {
    double nominal = 0;  // base SI units, never 0
    double percent = 0;  // of |nominal|, above 0
    std::string unit;    // base unit: "Ω", "F", "H" or empty

    bool operator==(const ToleranceBand&) const = default;
};

enum class Verdict { None, Pass, Hi, Lo };

// "PASS", "HI", "LO"; empty for None.
std::string_view VerdictText(Verdict verdict);

// (value - nominal) in per cent of |nominal|.
double DeviationPercent(const ToleranceBand& band, double value);

// PASS within nominal ± tolerance (limits included), HI above, LO below;
// None when the reading's unit is not the band's.
Verdict Judge(const ToleranceBand& band, double value, std::string_view unit);

// Farther from the nominal than ten times the tolerance: what a meter reads
// with nothing between its leads, not a part.
bool FarOutsideBand(const ToleranceBand& band, double value);

// The band from the tolerance view's two fields: the nominal value with its
// prefix and unit as shown ("100nF", "0.1u", "1kΩ", "47") and the tolerance
// ("5%"). nullopt when either is no such text, the nominal is 0 or the
// tolerance is not above 0 and at most 100.
std::optional<ToleranceBand> BandFromToleranceView(std::string_view nominalText,
                                                   std::string_view toleranceText);

// The band the tolerance view shows, followed as its fields change. The view
// writes a unit only for ohms; a nominal shown without one is in the unit of
// the series measured when it was shown, and keeps that unit until the fields
// change.
class ShownBand {
  public:
    const std::optional<ToleranceBand>& follow(bool shown, std::string_view nominalText,
                                               std::string_view toleranceText,
                                               std::string_view seriesUnit);

  private:
    bool mShown = false;
    std::string mNominal;
    std::string mTolerance;
    std::optional<ToleranceBand> mBand;
    bool mUnitKnown = false;
};

}  // namespace lcr::trend
