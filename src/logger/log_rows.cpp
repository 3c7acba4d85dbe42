#include "log_rows.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "protocol.h"
#include "reading.h"

namespace lcr::logger {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Calls `take` with each code point of `text`; a byte that does not start a
// well-formed UTF-8 sequence (overlong, surrogate, beyond U+10FFFF, cut
// short) counts as one U+FFFD, and the next byte starts afresh.
template <typename Take>
void ForEachCodePoint(std::string_view text, Take take) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            take(char32_t{lead});
            ++i;
            continue;
        }
        // Sequence length, payload bits of the lead byte, least code point of that length.
        struct Lead {
            unsigned char mask, match, payload;
            std::size_t length;
            char32_t least;
        };
        static constexpr std::array<Lead, 3> kLeads{{
            {0xE0, 0xC0, 0x1F, 2, 0x80},
            {0xF0, 0xE0, 0x0F, 3, 0x800},
            {0xF8, 0xF0, 0x07, 4, 0x10000},
        }};
        // At most one row matches, since the masks select distinct bit patterns; a continuation
        // byte (10xxxxxx) or 0xF8..0xFF matches none, leaving length 0 and so one U+FFFD. Example:
        // C3 A9 matches the first row, cp = 0x03, then (0x03 << 6) | 0x29 = 0xE9, not below 0x80,
        // so U+00E9 from two bytes.
        std::size_t length = 0;
        char32_t cp = 0;
        char32_t least = 0;
        for (const Lead& l : kLeads) {
            if ((lead & l.mask) == l.match) {
                length = l.length;
                cp = lead & l.payload;
                least = l.least;
            }
        }
        bool wellFormed = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            wellFormed = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3Fu);
        }
        // The least code point rejects overlong forms: C0 80 decodes to 0, below 0x80, so C0 gives
        // one U+FFFD and the lone 80 after it another; surrogates and values past U+10FFFF fail
        // the same way.
        wellFormed = wellFormed && cp >= least && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        take(wellFormed ? cp : kReplacement);
        // A bad sequence advances one byte only, so a valid sequence starting inside it is still
        // found.
        i += wellFormed ? length : 1;
    }
}

// Callers pass only code points from ForEachCodePoint or U+FFFD, which are at most U+10FFFF and
// never surrogates, so the four branches cover every input.
void AppendUtf8(std::string& out, char32_t cp) {
    const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (cp < 0x80) {
        out += byte(cp);
    } else if (cp < 0x800) {
        out += byte(0xC0 | (cp >> 6));
        out += byte(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += byte(0xE0 | (cp >> 12));
        out += byte(0x80 | ((cp >> 6) & 0x3F));
        out += byte(0x80 | (cp & 0x3F));
    } else {
        out += byte(0xF0 | (cp >> 18));
        out += byte(0x80 | ((cp >> 12) & 0x3F));
        out += byte(0x80 | ((cp >> 6) & 0x3F));
        out += byte(0x80 | (cp & 0x3F));
    }
}

// C0 controls, DEL and C1 controls: the code points PrintableText replaces and the JSON writer
// escapes.
bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    ForEachCodePoint(text, [&](char32_t cp) {
        switch (cp) {
            case '"':
                out += "\\\"";
                return;
            case '\\':
                out += "\\\\";
                return;
            case '\n':
                out += "\\n";
                return;
            case '\r':
                out += "\\r";
                return;
            case '\t':
                out += "\\t";
                return;
            default:
                break;
        }
        // The line separators too: a JSON line may be read by a JavaScript parser.
        if (IsControl(cp) || cp == 0x2028 || cp == 0x2029) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(cp));
            out += escaped;
            return;
        }
        // Every other code point, U+FFFD for malformed bytes included, is written as unescaped
        // UTF-8.
        AppendUtf8(out, cp);
    });
    out += '"';
}

// An empty text is written as null rather than "", so a field the meter did not supply shows as
// missing.
void AppendJsonText(std::string& out, std::string_view text) {
    if (text.empty()) {
        out += "null";
    } else {
        AppendJsonString(out, text);
    }
}

void AppendJsonNumber(std::string& out, const std::optional<double>& value) {
    out += value ? NumberText(*value) : "null";
}

// A dimensionless value has the unit "", a missing one none.
void AppendJsonUnit(std::string& out, std::string_view unit, const std::optional<double>& value) {
    if (value) {
        AppendJsonString(out, unit);
    } else {
        AppendJsonText(out, unit);
    }
}

std::string CsvField(std::string_view text) {
    const std::string printable = PrintableText(text);
    // Control characters, CR and LF among them, are already replaced, so only a comma or a quote
    // calls for quoting; a"b becomes "a""b" by doubling each quote.
    if (printable.find_first_of(",\"") == std::string::npos) {
        return printable;
    }
    std::string quoted = "\"";
    for (char c : printable) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string CsvNumber(const std::optional<double>& value) {
    return value ? NumberText(*value) : "";
}

// Only the Number kind yields a value; overloaded, missing and unreadable values log as empty in
// CSV and null in JSON.
std::optional<double> NumberOf(const BaseUnitValue& value) {
    return value.kind == BaseUnitValue::Kind::Number ? std::optional(value.value) : std::nullopt;
}

RowStatus StatusOf(const BaseUnitValue& primary, const BaseUnitValue& secondary) {
    using Kind = BaseUnitValue::Kind;
    // An unreadable part or a missing primary is an error and outranks overload; a missing
    // secondary alone leaves the row ok.
    if (primary.kind == Kind::Missing || primary.kind == Kind::Unreadable ||
        secondary.kind == Kind::Unreadable) {
        return RowStatus::Error;
    }
    if (primary.kind == Kind::Overload || secondary.kind == Kind::Overload) {
        return RowStatus::Overload;
    }
    return RowStatus::Ok;
}

}  // namespace

LogRow RowFromReply(std::string_view reply, const MeterIdentity& meter,
                    std::chrono::system_clock::time_point time) {
    LogRow row;
    row.time = time;
    row.meter = meter;
    // Rows of this kind carry no names or values; the time and meter are set first so every row
    // still identifies its source.
    if (reply.empty() || IsErrorReply(reply)) {
        row.status = RowStatus::Error;
        return row;
    }
    const ReadingParts parts = GetPV(reply);
    const BaseUnitValue primary = PrimaryInBaseUnits(parts);
    const BaseUnitValue secondary = SecondaryInBaseUnits(parts);
    // Names are copied from the raw parts whatever their values' kinds, so a row with an
    // overloaded or unreadable value still names its quantity.
    row.primary = parts.p1;
    row.value = NumberOf(primary);
    row.unit = primary.unit;
    row.secondary = parts.p4;
    row.secondaryValue = NumberOf(secondary);
    row.secondaryUnit = secondary.unit;
    row.status = StatusOf(primary, secondary);
    return row;
}

LogRow LostRow(const MeterIdentity& meter, std::chrono::system_clock::time_point time) {
    LogRow row;
    row.time = time;
    row.meter = meter;
    row.status = RowStatus::Lost;
    return row;
}

std::string_view StatusText(RowStatus status) {
    switch (status) {
        case RowStatus::Ok:
            return "ok";
        case RowStatus::Overload:
            return "OL";
        case RowStatus::Error:
            return "error";
        case RowStatus::Lost:
            return "lost";
    }
    return "error";
}

std::string IsoLocalTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // Flooring rather than truncating keeps the milliseconds between 0 and 999 even for times
    // before the epoch.
    const auto whole = floor<seconds>(time);
    const auto millis = duration_cast<milliseconds>(time - whole).count();
    const std::time_t t = system_clock::to_time_t(whole);
    std::tm local{};
    localtime_r(&t, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    // tm_gmtoff is seconds east of UTC: 3600 gives +01:00, and -12600 gives 210 minutes, printed
    // as -03:30.
    const long offset = local.tm_gmtoff;
    const long absMinutes = std::labs(offset) / 60;
    char text[128];
    std::snprintf(text, sizeof text, "%s.%03lld%c%02ld:%02ld", date, static_cast<long long>(millis),
                  offset < 0 ? '-' : '+', absMinutes / 60, absMinutes % 60);
    return text;
}

std::string NumberText(double value) {
    std::array<char, 64> buf{};
    // to_chars without a format gives the shortest text that reads back as the same value,
    // independent of the locale; 64 bytes hold any double.
    const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    return std::string(buf.data(), result.ptr);
}

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    ForEachCodePoint(text,
                     [&](char32_t cp) { AppendUtf8(out, IsControl(cp) ? kReplacement : cp); });
    return out;
}

std::string CsvHeader() {
    return "time,model,serial,primary,value,unit,secondary,secondary_value,secondary_unit,"
           "status\r\n";
}

std::string CsvLine(const LogRow& row) {
    // The time goes in unquoted, since its ISO text has no comma or quote; the status is one of
    // StatusText's fixed words and needs no quoting either.
    std::string line = IsoLocalTime(row.time);
    for (const std::string& field :
         {CsvField(row.meter.model), CsvField(row.meter.serial), CsvField(row.primary),
          CsvNumber(row.value), CsvField(row.unit), CsvField(row.secondary),
          CsvNumber(row.secondaryValue), CsvField(row.secondaryUnit),
          std::string(StatusText(row.status))}) {
        line += ',';
        line += field;
    }
    return line + "\r\n";
}

std::string JsonLine(const LogRow& row) {
    // Keys follow the CSV header's order; time and status are always strings, the other texts are
    // null when empty, and each number is null when absent.
    std::string line = "{\"time\":";
    AppendJsonString(line, IsoLocalTime(row.time));
    line += ",\"model\":";
    AppendJsonText(line, row.meter.model);
    line += ",\"serial\":";
    AppendJsonText(line, row.meter.serial);
    line += ",\"primary\":";
    AppendJsonText(line, row.primary);
    line += ",\"value\":";
    AppendJsonNumber(line, row.value);
    line += ",\"unit\":";
    AppendJsonUnit(line, row.unit, row.value);
    line += ",\"secondary\":";
    AppendJsonText(line, row.secondary);
    line += ",\"secondary_value\":";
    AppendJsonNumber(line, row.secondaryValue);
    line += ",\"secondary_unit\":";
    AppendJsonUnit(line, row.secondaryUnit, row.secondaryValue);
    line += ",\"status\":";
    AppendJsonString(line, StatusText(row.status));
    return line + "}\n";
}

}  // namespace lcr::logger
