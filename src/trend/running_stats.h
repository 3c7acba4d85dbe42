// Count, last value, extremes, mean and spread of a run of numbers, updated
// one value at a time.
#pragma once

#include <cstddef>

namespace lcr::trend {

// Welford's update: the mean and the sum of squared deviations from it are
// carried instead of a sum of squares, so a large common value (a 100 nF part
// read to 0.01 nF, or a reading in ohms near 1e9) loses no digits.
class RunningStats {
  public:
    void add(double value);

    std::size_t count() const { return mCount; }
    // The values below are 0 while count() is 0.
    double last() const { return mLast; }
    double min() const { return mMin; }
    double max() const { return mMax; }
    double mean() const { return mMean; }
    // The sample standard deviation (divided by n - 1); 0 below two values.
    double stddev() const;

  private:
    std::size_t mCount = 0;
    double mLast = 0;
    double mMin = 0;
    double mMax = 0;
    double mMean = 0;
    double mSquares = 0;  // sum of squared deviations from the running mean
};

}  // namespace lcr::trend
