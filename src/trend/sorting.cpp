/*
 * Turns readings into sorting verdicts against a tolerance band. Sorter either judges every value
 * or, with countOnlyParts, lets PartCounter judge each part once, after its readings have settled.
 * It tallies the verdicts and files each counted deviation into a DeviationHistogram whose bin
 * width is a fixed fraction of the tolerance. restart() resets all three for a new band.
 */
#include "sorting.h"

#include <cmath>
#include <utility>

namespace lcr::trend {

void SortTally::add(Verdict verdict) {
    switch (verdict) {
        case Verdict::Pass:
            ++pass;
            break;
        case Verdict::Hi:
            ++hi;
            break;
        case Verdict::Lo:
            ++lo;
            break;
        case Verdict::None:
            break;
    }
}

double SortTally::yieldPercent() const {
    return total() == 0 ? 0.0 : 100.0 * static_cast<double>(pass) / static_cast<double>(total());
}

int DeviationHistogram::binOf(double deviationPercent) const {
    const double width = mTolerance / kBinsPerTolerance;
    // The kInnerBins/2 offset puts zero deviation in the middle; bin 0 takes everything below the
    // inner range, NaN included, and the last bin takes everything above it.
    const double position = std::floor(deviationPercent / width) + kInnerBins / 2;
    if (!(position >= 0)) {
        return 0;
    }
    return position >= kInnerBins ? kBins - 1 : static_cast<int>(position) + 1;
}

double DeviationHistogram::lowEdge(int bin) const {
    // The inverse of binOf for inner bins: the deviation at which the bin starts.
    return (bin - 1 - kInnerBins / 2) * mTolerance / kBinsPerTolerance;
}

void DeviationHistogram::add(double deviationPercent) {
    ++mCounts[static_cast<std::size_t>(binOf(deviationPercent))];
}

std::optional<PartCounter::Counted> PartCounter::add(const ToleranceBand& band,
                                                     std::optional<double> value) {
    if (!value || FarOutsideBand(band, *value)) {
        // A part ends when the value goes missing or lands far outside the band; a part that never
        // settled is still counted once, with its last reading.
        const bool unsettledPartLeft = mOnPart && !mCounted;
        mOnPart = false;
        if (unsettledPartLeft) {
            return Counted{Judge(band, mLast, band.unit), mLast};
        }
        return std::nullopt;
    }
    if (!mOnPart) {
        mOnPart = true;
        mCounted = false;
        mStableRun = 1;
    } else {
        const double step =
            std::fabs(DeviationPercent(band, *value) - DeviationPercent(band, mLast));
        // A step is steady when the deviation moved by no more than one histogram bin width.
        const bool steady = step <= band.percent / DeviationHistogram::kBinsPerTolerance;
        mStableRun = steady ? mStableRun + 1 : 1;
    }
    mLast = *value;
    if (mCounted || mStableRun < kStableReadings) {
        return std::nullopt;
    }
    mCounted = true;
    return Counted{Judge(band, mLast, band.unit), mLast};
}

void Sorter::restart(std::optional<ToleranceBand> band, bool countOnlyParts) {
    mBand = std::move(band);
    mCountOnlyParts = countOnlyParts;
    mParts = PartCounter();
    mTally = SortTally();
    mHistogram = DeviationHistogram(mBand ? mBand->percent : 1.0);
    mLastVerdict = Verdict::None;
}

Verdict Sorter::add(std::optional<double> value) {
    if (!mBand) {
        return Verdict::None;
    }
    std::optional<PartCounter::Counted> counted;
    if (mCountOnlyParts) {
        counted = mParts.add(*mBand, value);
    } else if (value) {
        counted = PartCounter::Counted{Judge(*mBand, *value, mBand->unit), *value};
    }
    if (!counted || counted->verdict == Verdict::None) {
        return Verdict::None;
    }
    mTally.add(counted->verdict);
    mHistogram.add(DeviationPercent(*mBand, counted->value));
    mLastVerdict = counted->verdict;
    return counted->verdict;
}

}  // namespace lcr::trend
