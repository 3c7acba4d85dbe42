// The session's readings as a CSV file in the headless logger's format, so one
// importer reads both: the logger's header and one logger row per reading.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "trend_session.h"

namespace lcr::trend {

// The line of reading `point` of `series`.
std::string CsvLine(const Series& series, const TrendPoint& point);

// The header, then one line per reading of every series in the order they came.
void WriteCsv(const TrendSession& session, const std::function<void(std::string_view)>& write);

}  // namespace lcr::trend
