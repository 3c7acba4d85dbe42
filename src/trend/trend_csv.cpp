/*
 * Turns the session's readings into lines of the headless logger's CSV format. CsvLine fills one
 * logger row from a series' labels and meter and from one point, and hands it to the logger's own
 * CsvLine. WriteCsv writes the logger's header, then every series in session order and every point
 * of each in store order, through the caller's write callback.
 */
#include "trend_csv.h"

#include <chrono>

#include "log_rows.h"

namespace lcr::trend {

namespace {

// OL when a value was over range; an error when the primary value is missing
// or either value could not be read.
logger::RowStatus RowStatusOf(const TrendPoint& point) {
    const ValueKind primary = point.primaryKindOf();
    const ValueKind secondary = point.secondaryKindOf();
    // Error takes precedence over overload: a primary Overload with an Unreadable secondary makes
    // the row an Error.
    if (primary == ValueKind::Missing || primary == ValueKind::Unreadable ||
        secondary == ValueKind::Unreadable) {
        return logger::RowStatus::Error;
    }
    if (primary == ValueKind::Overload || secondary == ValueKind::Overload) {
        return logger::RowStatus::Overload;
    }
    return logger::RowStatus::Ok;
}

}  // namespace

std::string CsvLine(const Series& series, const TrendPoint& point) {
    const SeriesLabels& labels = series.labels();
    logger::LogRow row;
    // The point holds only ms since its series started; timeMs adds the series' start, so the row
    // gets wall-clock time since the epoch.
    row.time =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(series.timeMs(point)));
    row.meter = series.meter();
    row.primary = labels.primary;
    // Nullopt unless the kind is Number, so OL and error rows carry no value and are told apart by
    // their status.
    row.value = point.primaryValue();
    row.unit = labels.unit;
    row.secondary = labels.secondary;
    row.secondaryValue = point.secondaryValue();
    row.secondaryUnit = labels.secondaryUnit;
    row.status = RowStatusOf(point);
    return logger::CsvLine(row);
}

void WriteCsv(const TrendSession& session, const std::function<void(std::string_view)>& write) {
    write(logger::CsvHeader());
    for (const Series& series : session.series()) {
        for (const TrendPoint& point : series) {
            write(CsvLine(series, point));
        }
    }
}

}  // namespace lcr::trend
