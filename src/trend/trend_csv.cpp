#include "trend_csv.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace lcr::trend {

namespace {

// Labels are printable already (the session keeps them so); a comma or a
// quote still needs quoting.
std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"") == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string NumberText(const std::optional<double>& value) {
    if (!value) {
        return "";
    }
    std::array<char, 64> buf{};
    const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), *value);
    return std::string(buf.data(), result.ptr);
}

}  // namespace

std::string CsvHeader() {
    return "time,model,serial,primary,value,unit,secondary,secondary_value,secondary_unit,"
           "status\r\n";
}

std::string_view CsvStatus(const TrendPoint& point) {
    const ValueKind primary = point.primaryKindOf();
    const ValueKind secondary = point.secondaryKindOf();
    if (primary == ValueKind::Missing || primary == ValueKind::Unreadable ||
        secondary == ValueKind::Unreadable) {
        return "error";
    }
    if (primary == ValueKind::Overload || secondary == ValueKind::Overload) {
        return "OL";
    }
    return "ok";
}

std::string IsoLocalTime(std::int64_t epochMs) {
    const std::int64_t whole = epochMs >= 0 ? epochMs / 1000 : (epochMs - 999) / 1000;
    const std::int64_t millis = epochMs - whole * 1000;
    const auto t = static_cast<std::time_t>(whole);
    std::tm local{};
    localtime_r(&t, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff;
    const long minutes = std::labs(offset) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s.%03lld%c%02ld:%02ld", date, static_cast<long long>(millis),
                  offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

std::string CsvLine(const Series& series, const TrendPoint& point) {
    const SeriesLabels& labels = series.labels();
    std::string line = IsoLocalTime(series.timeMs(point));
    for (const std::string& field :
         {CsvField(series.meter().model), CsvField(series.meter().serial), CsvField(labels.primary),
          NumberText(point.primaryValue()), CsvField(labels.unit), CsvField(labels.secondary),
          NumberText(point.secondaryValue()), CsvField(labels.secondaryUnit),
          std::string(CsvStatus(point))}) {
        line += ',';
        line += field;
    }
    return line + "\r\n";
}

void WriteCsv(const TrendSession& session, const std::function<void(std::string_view)>& write) {
    write(CsvHeader());
    for (const Series& series : session.series()) {
        for (const TrendPoint& point : series) {
            write(CsvLine(series, point));
        }
    }
}

}  // namespace lcr::trend
