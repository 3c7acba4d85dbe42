// Sorting readings against a tolerance band: PASS, HI and LO counts with the
// yield, a histogram of the deviations from the nominal, and the counting of
// one verdict per part while an operator sorts a tray.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "tolerance.h"

namespace lcr::trend {

struct SortTally {
    std::size_t pass = 0;
    std::size_t hi = 0;
    std::size_t lo = 0;

    void add(Verdict verdict);
    std::size_t total() const { return pass + hi + lo; }
    // PASS in per cent of all verdicts; 0 while there are none.
    double yieldPercent() const;
};

// Deviations in bins of a tenth of the tolerance from two tolerances below
// the nominal to two above, and one bin each for everything farther out.
class DeviationHistogram {
  public:
    static constexpr int kBinsPerTolerance = 10;
    static constexpr int kTolerancesEachSide = 2;
    static constexpr int kInnerBins = 2 * kTolerancesEachSide * kBinsPerTolerance;
    static constexpr int kBins = kInnerBins + 2;  // [0] below, [kBins - 1] above
    using Counts = std::array<std::size_t, kBins>;

    explicit DeviationHistogram(double tolerancePercent = 1.0) : mTolerance(tolerancePercent) {}

    void add(double deviationPercent);
    // Bin i (1 to kInnerBins) holds deviations from lowEdge(i) up to, not
    // including, lowEdge(i + 1).
    int binOf(double deviationPercent) const;
    double lowEdge(int bin) const;
    double tolerancePercent() const { return mTolerance; }
    const Counts& counts() const { return mCounts; }

  private:
    double mTolerance;
    Counts mCounts{};
};

// A part is the run of readings between two open-lead readings (OL, or a value
// farther than ten tolerances from the nominal). Its verdict counts once, as
// soon as it has given kStableReadings readings in a row that differ by at
// most a tenth of the tolerance; a part taken away before it settled counts
// with its last reading.
class PartCounter {
  public:
    static constexpr int kStableReadings = 3;

    struct Counted {
        Verdict verdict;
        double value;
    };

    // One reading, nullopt for OL. Returns the part's verdict the one time it counts.
    std::optional<Counted> add(const ToleranceBand& band, std::optional<double> value);

  private:
    bool mOnPart = false;
    bool mCounted = false;
    int mStableRun = 0;
    double mLast = 0;
};

// The tallies of one series against one band: every reading, or one verdict per part.
class Sorter {
  public:
    // Starts afresh; without a band nothing is judged.
    void restart(std::optional<ToleranceBand> band, bool countOnlyParts);
    // One reading of the series, nullopt for OL. Returns the verdict it added
    // to the tallies, None when it added none.
    Verdict add(std::optional<double> value);

    const std::optional<ToleranceBand>& band() const { return mBand; }
    const SortTally& tally() const { return mTally; }
    const DeviationHistogram& histogram() const { return mHistogram; }
    // The verdict counted last; None before the first.
    Verdict lastVerdict() const { return mLastVerdict; }

  private:
    std::optional<ToleranceBand> mBand;
    bool mCountOnlyParts = false;
    PartCounter mParts;
    SortTally mTally;
    DeviationHistogram mHistogram;
    Verdict mLastVerdict = Verdict::None;
};

}  // namespace lcr::trend
