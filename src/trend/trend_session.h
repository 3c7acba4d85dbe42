// The readings the main window has shown, kept compactly for days: series of
// one quantity each, with the running statistics and the sort of the newest.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "log_rows.h"
#include "reading.h"
#include "running_stats.h"
#include "sorting.h"
#include "tolerance.h"

namespace lcr::trend {

using MeterIdentity = logger::MeterIdentity;

// What a series measures. A reading with a value and other labels starts a
// new series; OL readings and readings without a value belong to the current one.
struct SeriesLabels {
    std::string primary;  // e.g. "Cs"
    std::string unit;     // base unit: "F", "H", "Ω" or empty
    std::string secondary;
    std::string secondaryUnit;

    bool operator==(const SeriesLabels&) const = default;
};

using ValueKind = BaseUnitValue::Kind;

// One reading in 24 bytes.
struct TrendPoint {
    double primary = 0;    // base SI units; meaningful when primaryKind is Number
    double secondary = 0;  // likewise
    std::uint32_t ms = 0;  // since the start of its series
    std::uint8_t primaryKind = 0;
    std::uint8_t secondaryKind = 0;

    ValueKind primaryKindOf() const { return static_cast<ValueKind>(primaryKind); }
    ValueKind secondaryKindOf() const { return static_cast<ValueKind>(secondaryKind); }
    std::optional<double> primaryValue() const;
    std::optional<double> secondaryValue() const;
};

using PointStore = std::deque<TrendPoint>;

// A run of the session's readings with the same labels from the same meter.
class Series {
  public:
    using Iterator = PointStore::const_iterator;

    const SeriesLabels& labels() const { return mLabels; }
    const MeterIdentity& meter() const { return mMeter; }
    // The wall-clock time of the first reading, ms since the epoch.
    std::int64_t startMs() const { return mStartMs; }

    std::size_t size() const { return mEnd - mBegin; }
    Iterator begin() const { return mStore->begin() + static_cast<std::ptrdiff_t>(mBegin); }
    Iterator end() const { return mStore->begin() + static_cast<std::ptrdiff_t>(mEnd); }
    const TrendPoint& operator[](std::size_t i) const { return (*mStore)[mBegin + i]; }
    std::int64_t timeMs(const TrendPoint& point) const { return mStartMs + point.ms; }
    // The first reading at or after `epochMs`.
    Iterator lowerBound(std::int64_t epochMs) const;

  private:
    friend class TrendSession;
    Series(const PointStore* store, SeriesLabels labels, MeterIdentity meter, std::int64_t startMs);

    const PointStore* mStore;
    SeriesLabels mLabels;
    MeterIdentity mMeter;
    std::int64_t mStartMs;
    std::size_t mBegin;
    std::size_t mEnd;
};

class TrendSession {
  public:
    using Clock = std::chrono::system_clock;

    TrendSession() = default;
    // Series point into the session's store.
    TrendSession(const TrendSession&) = delete;
    TrendSession& operator=(const TrendSession&) = delete;

    // Records one reading as the main window shows it, at `time`. Returns
    // true when it started a new series. An OL reading or one without a value
    // before the first reading with a value has nothing to belong to and is
    // dropped.
    bool add(const ReadingParts& parts, const MeterIdentity& meter, Clock::time_point time);
    // Forgets every reading; the band and the counting mode stay.
    void clear();

    // The band the readings are judged against; nullopt for none. The sort of
    // the current series starts again from its first reading.
    void setBand(std::optional<ToleranceBand> band);
    const std::optional<ToleranceBand>& band() const { return mBand; }
    // One verdict per part instead of one per reading; the sort starts again.
    void setCountOnlyParts(bool on);
    bool countOnlyParts() const { return mCountOnlyParts; }

    const std::vector<Series>& series() const { return mSeries; }
    // The newest series, nullptr before the first reading.
    const Series* current() const { return mSeries.empty() ? nullptr : &mSeries.back(); }
    std::size_t readingCount() const { return mPoints.size(); }

    // Of the current series.
    const RunningStats& primaryStats() const { return mPrimaryStats; }
    const RunningStats& secondaryStats() const { return mSecondaryStats; }
    // The sort of the current series; its band is the session's when the
    // units agree, none otherwise.
    const Sorter& sorter() const { return mSorter; }

  private:
    void startSeries(SeriesLabels labels, const MeterIdentity& meter, std::int64_t startMs);
    void resort();
    void sortReading(const TrendPoint& point);

    PointStore mPoints;
    std::vector<Series> mSeries;
    RunningStats mPrimaryStats;
    RunningStats mSecondaryStats;
    Sorter mSorter;
    std::optional<ToleranceBand> mBand;
    bool mCountOnlyParts = false;
};

}  // namespace lcr::trend
