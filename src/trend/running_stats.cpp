/*
 * Updates the count, last value, extremes, Welford's running mean and the sum of squared
 * deviations with each value.
 */
#include "running_stats.h"

#include <algorithm>
#include <cmath>

namespace lcr::trend {

void RunningStats::add(double value) {
    ++mCount;
    mLast = value;
    mMin = mCount == 1 ? value : std::min(mMin, value);
    mMax = mCount == 1 ? value : std::max(mMax, value);
    const double delta = value - mMean;
    mMean += delta / static_cast<double>(mCount);
    // Uses both the old and the new mean: adding 2, then 4, gives mean 3, squares 2 and a stddev
    // of sqrt(2).
    mSquares += delta * (value - mMean);
}

double RunningStats::stddev() const {
    return mCount < 2 ? 0.0 : std::sqrt(mSquares / static_cast<double>(mCount - 1));
}

}  // namespace lcr::trend
