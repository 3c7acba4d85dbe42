// Statistics, verdicts, the band read from the tolerance view, the histogram,
// part counting and the axis prefix, from tables of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "running_stats.h"
#include "sorting.h"
#include "tolerance.h"
#include "value_scale.h"

namespace lcr::trend {
namespace {

TEST(RunningStats, MatchesKnownSeriesEvenFarFromZero) {
    struct Case {
        const char* name;
        std::vector<double> values;
        double mean;
        double stddev;  // sample standard deviation
    };
    const Case cases[] = {
        {"one value", {4.7}, 4.7, 0.0},
        {"small integers", {2, 4, 4, 4, 5, 5, 7, 9}, 5.0, std::sqrt(32.0 / 7.0)},
        // A sum of squares of these loses every digit of the spread: 1e18
        // squared leaves nothing of 4 to 16 in a double.
        {"large offset", {1e9 + 4, 1e9 + 7, 1e9 + 13, 1e9 + 16}, 1e9 + 10, std::sqrt(30.0)},
        {"capacitance read to 10 pF",
         {100.01e-9, 100.03e-9, 99.98e-9, 100.02e-9},
         100.01e-9,
         std::sqrt(((0.0) + 4e-4 + 9e-4 + 1e-4) / 3.0) * 1e-9},
        {"negative", {-1.5, -2.5}, -2.0, std::sqrt(0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningStats stats;
        for (double value : c.values) {
            stats.add(value);
        }
        EXPECT_EQ(stats.count(), c.values.size());
        EXPECT_EQ(stats.last(), c.values.back());
        EXPECT_EQ(stats.min(), *std::min_element(c.values.begin(), c.values.end()));
        EXPECT_EQ(stats.max(), *std::max_element(c.values.begin(), c.values.end()));
        EXPECT_NEAR(stats.mean(), c.mean, std::fabs(c.mean) * 1e-14);
        EXPECT_NEAR(stats.stddev(), c.stddev, c.stddev * 1e-9);
    }
    EXPECT_EQ(RunningStats().stddev(), 0.0);
}

TEST(Judge, PassHiLoAgainstNominalAndTolerance) {
    struct Case {
        double nominal;
        double percent;
        double reading;
        Verdict verdict;
    };
    const Case cases[] = {
        {100e-9, 5, 100e-9, Verdict::Pass},
        {100e-9, 5, 104.99e-9, Verdict::Pass},
        {100e-9, 5, 105e-9, Verdict::Pass},  // the limits belong to the band
        {100e-9, 5, 95e-9, Verdict::Pass},
        {100e-9, 5, 105.01e-9, Verdict::Hi},
        {100e-9, 5, 94.99e-9, Verdict::Lo},
        {100e-9, 5, 110e-9, Verdict::Hi},
        {1000, 1, 1010, Verdict::Pass},
        {1000, 1, 1010.2, Verdict::Hi},
        {1000, 1, 989.9, Verdict::Lo},
        {1000, 20, 0, Verdict::Lo},
        {10e-3, 10, 11.5e-3, Verdict::Hi},
        // A negative nominal (a relative reading): HI still means above.
        {-50, 10, -44, Verdict::Hi},
        {-50, 10, -56, Verdict::Lo},
        {-50, 10, -53, Verdict::Pass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.nominal << " ± " << c.percent << " %: " << c.reading);
        const ToleranceBand band{c.nominal, c.percent, "F"};
        EXPECT_EQ(Judge(band, c.reading, "F"), c.verdict);
    }
}

TEST(Judge, NoVerdictForAnotherUnit) {
    const ToleranceBand farads{100e-9, 5, "F"};
    EXPECT_EQ(Judge(farads, 100e-9, "H"), Verdict::None);
    EXPECT_EQ(Judge(farads, 100e-9, ""), Verdict::None);
    EXPECT_EQ(Judge(farads, 100e-9, "Ω"), Verdict::None);
    const ToleranceBand ohms{1000, 5, "Ω"};
    EXPECT_EQ(Judge(ohms, 1000, "F"), Verdict::None);
    EXPECT_EQ(Judge(ohms, 1000, "Ω"), Verdict::Pass);
    EXPECT_EQ(Judge(ohms, std::nan(""), "Ω"), Verdict::None);
}

TEST(BandFromToleranceView, ReadsWhatTheViewShows) {
    struct Case {
        const char* nominal;
        const char* tolerance;
        std::optional<ToleranceBand> band;
    };
    const Case cases[] = {
        {"100nF", "5%", ToleranceBand{100e-9, 5, "F"}},
        // What EngToPrefixed makes of the meter's "0.1e-06", without a unit.
        {"0.1u", "5%", ToleranceBand{100e-9, 5, ""}},
        {"1kΩ", "1%", ToleranceBand{1000, 1, "Ω"}},
        {"1k", "10%", ToleranceBand{1000, 10, ""}},
        {"4.7μH", "20%", ToleranceBand{4.7e-6, 20, "H"}},
        {"12.5mH", "2%", ToleranceBand{12.5e-3, 2, "H"}},
        {"2.2p", "50%", ToleranceBand{2.2e-12, 50, ""}},
        {"0.15MΩ", "5%", ToleranceBand{150e3, 5, "Ω"}},
        {"47", "5%", ToleranceBand{47, 5, ""}},
        {"1E-5p", "1%", ToleranceBand{1e-17, 1, ""}},
        {" 100 nF ", " 5 % ", ToleranceBand{100e-9, 5, "F"}},
        {"100nF", "5", ToleranceBand{100e-9, 5, "F"}},
        // No band: the view shows an empty reply, a placeholder or an error.
        {"", "5%", std::nullopt},
        {"Ω", "5%", std::nullopt},
        {"100nF", "%", std::nullopt},
        {"100nF", "", std::nullopt},
        {"-244.4KO", "1%", std::nullopt},
        {"12deg", "5%", std::nullopt},
        {"0nF", "5%", std::nullopt},
        {"100nF", "0%", std::nullopt},
        {"100nF", "150%", std::nullopt},
        {"100nF", "abc%", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nominal) + " / " + c.tolerance);
        const std::optional<ToleranceBand> band = BandFromToleranceView(c.nominal, c.tolerance);
        ASSERT_EQ(band.has_value(), c.band.has_value());
        if (band) {
            EXPECT_EQ(band->nominal, c.band->nominal);  // exactly the double nearest
            EXPECT_EQ(band->percent, c.band->percent);
            EXPECT_EQ(band->unit, c.band->unit);
        }
    }
}

TEST(ShownBand, FollowsTheViewAndTakesTheUnitOfTheSeriesShownWith) {
    struct Step {
        bool shown;
        const char* nominal;
        const char* tolerance;
        const char* seriesUnit;
        std::optional<ToleranceBand> band;
    };
    const Step steps[] = {
        {false, "-244.4KO", "1%", "F", std::nullopt},
        {true, "0.1u", "5%", "", ToleranceBand{100e-9, 5, ""}},  // nothing measured yet
        {true, "0.1u", "5%", "F", ToleranceBand{100e-9, 5, "F"}},
        {true, "0.1u", "5%", "H",
         ToleranceBand{100e-9, 5, "F"}},  // kept while the view is unchanged
        {true, "1kΩ", "5%", "H", ToleranceBand{1000, 5, "Ω"}},
        {true, "1k", "5%", "Ω", ToleranceBand{1000, 5, ""}},  // the view writes Ω for ohms
        {true, "1k", "10%", "H", ToleranceBand{1000, 10, "H"}},
        {false, "1k", "10%", "H", std::nullopt},
    };
    ShownBand shown;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.nominal) + " " + step.tolerance + " " + step.seriesUnit);
        EXPECT_EQ(shown.follow(step.shown, step.nominal, step.tolerance, step.seriesUnit),
                  step.band);
    }
}

TEST(DeviationHistogram, BinsOfATenthOfTheToleranceOutToTwiceIt) {
    DeviationHistogram histogram(5.0);  // bins 0.5 % wide from -10 % to +10 %
    struct Case {
        double deviation;
        int bin;
    };
    const Case cases[] = {
        {0.0, 21},  {0.2, 21},  {-0.2, 20},  {0.5, 22},   {-0.5, 20},  {-0.51, 19}, {-10.0, 1},
        {9.99, 40}, {10.0, 41}, {250.0, 41}, {-10.01, 0}, {-1e300, 0}, {4.99, 30},  {5.0, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviation);
        EXPECT_EQ(histogram.binOf(c.deviation), c.bin);
        histogram.add(c.deviation);
    }
    EXPECT_EQ(histogram.counts()[21], 2u);
    EXPECT_EQ(histogram.counts()[0], 2u);
    EXPECT_EQ(histogram.counts()[41], 2u);
    EXPECT_DOUBLE_EQ(histogram.lowEdge(1), -10.0);
    EXPECT_DOUBLE_EQ(histogram.lowEdge(21), 0.0);
    EXPECT_DOUBLE_EQ(histogram.lowEdge(41), 10.0);
}

// A tray sorted against 100 nF ± 5 %: OL between parts, one part that is
// taken away before it settles, one that drifts before it settles, and an
// open lead that reads a few picofarads instead of OL.
struct TrayReading {
    std::optional<double> nanofarads;  // nullopt: OL
    Verdict countedAsPart;             // what count-only-parts counts on this reading
};

const std::vector<TrayReading> kTray = {
    {std::nullopt, Verdict::None}, {100.0, Verdict::None},   // part 1 arrives
    {100.1, Verdict::None},        {100.05, Verdict::Pass},  // third steady reading: counted
    {100.02, Verdict::None},                                 // still part 1, not counted again
    {std::nullopt, Verdict::None}, {std::nullopt, Verdict::None},
    {110.0, Verdict::None},  // part 2
    {110.2, Verdict::None},        {110.1, Verdict::Hi},
    {0.003, Verdict::None},  // open leads reading 3 pF: far outside the band
    {94.0, Verdict::None},   // part 3 drifts: the run restarts
    {96.0, Verdict::None},         {96.1, Verdict::None},
    {96.2, Verdict::Pass},         {std::nullopt, Verdict::None},
    {93.2, Verdict::None},        // part 4 leaves after one reading:
    {std::nullopt, Verdict::Lo},  // counted with its last reading
    {std::nullopt, Verdict::None},
};

TEST(Sorter, CountsEveryReadingOrOncePerPart) {
    const ToleranceBand band{100e-9, 5, "F"};
    Sorter everyReading;
    everyReading.restart(band, false);
    Sorter parts;
    parts.restart(band, true);
    for (std::size_t i = 0; i < kTray.size(); ++i) {
        SCOPED_TRACE(i);
        const std::optional<double> value =
            kTray[i].nanofarads ? std::optional(*kTray[i].nanofarads * 1e-9) : std::nullopt;
        everyReading.add(value);
        EXPECT_EQ(parts.add(value), kTray[i].countedAsPart);
    }
    EXPECT_EQ(parts.tally().pass, 2u);
    EXPECT_EQ(parts.tally().hi, 1u);
    EXPECT_EQ(parts.tally().lo, 1u);
    EXPECT_DOUBLE_EQ(parts.tally().yieldPercent(), 50.0);
    EXPECT_EQ(parts.lastVerdict(), Verdict::Lo);
    // Parts: 100.05 and 96.2 nF fall at +0.05 % and -3.8 % (bins 21 and 13),
    // 110.1 at +10.1 % beyond the top, 93.2 at -6.8 % (bin 7).
    const auto& counts = parts.histogram().counts();
    EXPECT_EQ(counts[21], 1u);
    EXPECT_EQ(counts[13], 1u);
    EXPECT_EQ(counts[41], 1u);
    EXPECT_EQ(counts[7], 1u);

    // Every reading with a value has its verdict, the 3 pF one as LO.
    EXPECT_EQ(everyReading.tally().pass, 7u);
    EXPECT_EQ(everyReading.tally().hi, 3u);
    EXPECT_EQ(everyReading.tally().lo, 3u);
}

TEST(Sorter, JudgesNothingWithoutABand) {
    Sorter sorter;
    sorter.restart(std::nullopt, true);
    EXPECT_EQ(sorter.add(100e-9), Verdict::None);
    EXPECT_EQ(sorter.tally().total(), 0u);
    EXPECT_EQ(sorter.tally().yieldPercent(), 0.0);
}

TEST(ScaleForMagnitude, PrefixPutsTheLargestValueFromOneTo999) {
    struct Case {
        double largest;
        int exponent;
        const char* prefix;
    };
    const Case cases[] = {
        {100e-9, -9, "n"}, {1e-6, -6, "μ"}, {999e-9, -9, "n"}, {1000, 3, "k"}, {999.9, 0, ""},
        {0.5, -3, "m"},    {4.7e6, 6, "M"}, {2e-15, -12, "p"}, {5e12, 9, "G"}, {0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.largest);
        const ValueScale scale = ScaleForMagnitude(c.largest);
        EXPECT_EQ(scale.exponent, c.exponent);
        EXPECT_EQ(scale.prefix, c.prefix);
    }
    EXPECT_EQ(ScaleForMagnitude(100e-9).shown(100e-9), 100.0);
    EXPECT_EQ(ScaleForMagnitude(4700).shown(4700), 4.7);
}

}  // namespace
}  // namespace lcr::trend
