// The session's readings as a CSV file with the columns and forms of the
// headless logger's: time,model,serial,primary,value,unit,secondary,
// secondary_value,secondary_unit,status; local ISO 8601 time with
// milliseconds and offset; values in base SI units, written as the shortest
// text that reads back as the same number; RFC 4180 quoting, CR LF line ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "trend_session.h"

namespace lcr::trend {

std::string CsvHeader();

// The line of reading `point` of `series`.
std::string CsvLine(const Series& series, const TrendPoint& point);

// "ok", "OL" (a value over range) or "error" (the primary value missing or
// either value unreadable).
std::string_view CsvStatus(const TrendPoint& point);

// "2026-12-15T18:43:07.006+01:00".
std::string IsoLocalTime(std::int64_t epochMs);

// The header, then one line per reading of every series in the order they came.
void WriteCsv(const TrendSession& session, const std::function<void(std::string_view)>& write);

}  // namespace lcr::trend
