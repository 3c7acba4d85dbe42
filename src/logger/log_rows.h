// One logged reading and its CSV and JSON-lines forms. Texts from the meter
// are hostile input: every form keeps one reading to one line and stays valid
// UTF-8 whatever bytes came.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace lcr::logger {

enum class RowStatus { Ok, Overload, Error, Lost };

// The meter as it identified itself.
struct MeterIdentity {
    std::string model;
    std::string serial;

    bool operator==(const MeterIdentity&) const = default;
};

struct LogRow {
    std::chrono::system_clock::time_point time;
    MeterIdentity meter;
    std::string primary;  // the quantity's name, e.g. "Cs"
    std::optional<double> value;
    std::string unit;  // base SI unit: "Ω", "F", "H", "deg" or empty
    std::string secondary;
    std::optional<double> secondaryValue;
    std::string secondaryUnit;
    RowStatus status = RowStatus::Error;
};

// A "FETCH:INT?" reply as a row. An empty reply, an error reply ("cmd err",
// "exec err") or a primary value that is missing or no number makes an error
// row; only the names and values that could be read are kept.
LogRow RowFromReply(std::string_view reply, const MeterIdentity& meter,
                    std::chrono::system_clock::time_point time);

// The row written when the device vanishes.
LogRow LostRow(const MeterIdentity& meter, std::chrono::system_clock::time_point time);

std::string_view StatusText(RowStatus status);

// "2026-12-15T18:43:07.006+01:00": local time with milliseconds and offset.
std::string IsoLocalTime(std::chrono::system_clock::time_point time);

// The shortest text that reads back as the same double, "." as decimal point:
// 1234.5 -> "1234.5", 4.712e-08 -> "4.712e-08".
std::string NumberText(double value);

// Valid UTF-8 with every control character (C0, DEL, C1) and every byte that
// is not UTF-8 replaced by U+FFFD: safe in a one-line record and on a terminal.
std::string PrintableText(std::string_view text);

// The header row and the rows: RFC 4180, CR LF line ends.
std::string CsvHeader();
std::string CsvLine(const LogRow& row);

// One JSON object and "\n"; numbers as JSON numbers, null where there is none.
std::string JsonLine(const LogRow& row);

}  // namespace lcr::logger
