#include "trend_session.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

namespace lcr::trend {

namespace {

constexpr std::size_t kLabelChars = 16;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Names and units come from the meter: a label keeps printable ASCII and the
// two signs the program itself writes, "Ω" and "μ"; every other byte shows
// as U+FFFD. At most kLabelChars characters, so that a babbling meter cannot
// fill the memory with names.
std::string SafeLabel(std::string_view text) {
    std::string label;
    for (std::size_t chars = 0; !text.empty() && chars < kLabelChars; ++chars) {
        const auto byte = static_cast<unsigned char>(text.front());
        if (byte >= 0x20 && byte < 0x7F) {
            label += text.front();
            text.remove_prefix(1);
            continue;
        }
        const std::string_view sign = text.starts_with("Ω")   ? std::string_view("Ω")
                                      : text.starts_with("μ") ? std::string_view("μ")
                                                              : std::string_view();
        label += sign.empty() ? kReplacement : sign;
        text.remove_prefix(sign.empty() ? 1 : sign.size());
    }
    return label;
}

std::int64_t EpochMs(TrendSession::Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

std::optional<double> NumberOf(ValueKind kind, double value) {
    return kind == ValueKind::Number ? std::optional(value) : std::nullopt;
}

}  // namespace

std::optional<double> TrendPoint::primaryValue() const {
    return NumberOf(primaryKindOf(), primary);
}

std::optional<double> TrendPoint::secondaryValue() const {
    return NumberOf(secondaryKindOf(), secondary);
}

Series::Series(const PointStore* store, SeriesLabels labels, MeterIdentity meter,
               std::int64_t startMs)
    : mStore(store),
      mLabels(std::move(labels)),
      mMeter(std::move(meter)),
      mStartMs(startMs),
      mBegin(store->size()),
      mEnd(store->size()) {}

Series::Iterator Series::lowerBound(std::int64_t epochMs) const {
    return std::partition_point(begin(), end(),
                                [&](const TrendPoint& point) { return timeMs(point) < epochMs; });
}

bool TrendSession::add(const ReadingParts& parts, const MeterIdentity& meter,
                       Clock::time_point time) {
    const BaseUnitValue primary = PrimaryInBaseUnits(parts);
    const BaseUnitValue secondary = SecondaryInBaseUnits(parts);
    const std::int64_t now = EpochMs(time);
    const MeterIdentity safeMeter{SafeLabel(meter.model), SafeLabel(meter.serial)};

    const Series* series = current();
    bool startsSeries = false;
    SeriesLabels labels;
    if (primary.kind == ValueKind::Number) {
        labels = {SafeLabel(parts.p1), SafeLabel(primary.unit), SafeLabel(parts.p4),
                  SafeLabel(secondary.unit)};
        startsSeries =
            series == nullptr || series->labels() != labels || series->meter() != safeMeter;
    } else if (series == nullptr) {
        return false;
    } else {
        labels = series->labels();
    }
    // The offset of a reading must fit its 32 bits (49 days); a series that
    // runs longer goes on as a new one.
    constexpr auto kLongest = std::numeric_limits<std::uint32_t>::max();
    if (!startsSeries && now - series->startMs() > std::int64_t{kLongest}) {
        startsSeries = true;
    }
    if (startsSeries) {
        startSeries(std::move(labels), safeMeter, now);
    }

    Series& into = mSeries.back();
    TrendPoint point;
    point.primary = primary.value;
    point.secondary = secondary.value;
    point.primaryKind = static_cast<std::uint8_t>(primary.kind);
    point.secondaryKind = static_cast<std::uint8_t>(secondary.kind);
    // A clock set back keeps the series in time order, which the chart's search needs.
    const std::uint32_t previous = into.size() == 0 ? 0 : into[into.size() - 1].ms;
    point.ms = static_cast<std::uint32_t>(std::max<std::int64_t>(now - into.startMs(), previous));
    mPoints.push_back(point);
    ++into.mEnd;

    if (const auto value = point.primaryValue()) {
        mPrimaryStats.add(*value);
    }
    if (const auto value = point.secondaryValue()) {
        mSecondaryStats.add(*value);
    }
    sortReading(point);
    return startsSeries;
}

void TrendSession::startSeries(SeriesLabels labels, const MeterIdentity& meter,
                               std::int64_t startMs) {
    mSeries.push_back(Series(&mPoints, std::move(labels), meter, startMs));
    mPrimaryStats = RunningStats();
    mSecondaryStats = RunningStats();
    resort();
}

void TrendSession::clear() {
    mSeries.clear();
    mPoints.clear();
    mPrimaryStats = RunningStats();
    mSecondaryStats = RunningStats();
    resort();
}

void TrendSession::setBand(std::optional<ToleranceBand> band) {
    if (band != mBand) {
        mBand = std::move(band);
        resort();
    }
}

void TrendSession::setCountOnlyParts(bool on) {
    if (on != mCountOnlyParts) {
        mCountOnlyParts = on;
        resort();
    }
}

// The sort of the current series again from its first reading, against the
// band when the units agree.
void TrendSession::resort() {
    const Series* series = current();
    const bool applies = mBand && series != nullptr && series->labels().unit == mBand->unit;
    mSorter.restart(applies ? mBand : std::nullopt, mCountOnlyParts);
    if (!applies) {
        return;
    }
    for (const TrendPoint& point : *series) {
        sortReading(point);
    }
}

// Numbers and OL readings are sorted (OL as open leads); others are not.
void TrendSession::sortReading(const TrendPoint& point) {
    const ValueKind kind = point.primaryKindOf();
    if (kind == ValueKind::Number || kind == ValueKind::Overload) {
        mSorter.add(point.primaryValue());
    }
}

}  // namespace lcr::trend
