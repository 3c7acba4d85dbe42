// Reading replies as rows, and the CSV and JSON-lines texts of a row.
#include "log_rows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace lcr::logger {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// A fixed identity supplies the model and serial fields that lead every expected row.
const MeterIdentity kMeter{"QM713", "SIM00001"};

// The row's fields after the time, which has a test of its own.
std::string FieldsAfterTime(const std::string& line) {
    // The time field ends at the first comma; substr drops it and the comma, and the trailing 3
    // subtracts that comma and the two CR LF bytes at the end.
    EXPECT_TRUE(line.ends_with("\r\n")) << line;
    const std::size_t comma = line.find(',');
    return line.substr(comma + 1, line.size() - comma - 3);
}

TEST(LogRows, RepliesBecomeBaseUnitFields) {
    struct Case {
        std::string reply;
        std::string
            fields;  // model,serial,primary,value,unit,secondary,secondary_value,unit,status
    };
    // SI prefixes are scaled to base units (k, M, m, u, n, p), and the value keeps as many digits
    // as it needs. Resistive quantities such as R, Z, X and ESR always get Ω, while F and H appear
    // only when the reply carries them ("47.12n" gives no unit). Any OL gives status OL, and a
    // text that does not parse gives error but keeps the fields it could fill.
    const std::vector<Case> cases = {
        {"R,1.2345k,Q,0.0012", "QM713,SIM00001,R,1234.5,Ω,Q,0.0012,,ok"},
        {"Cs,47.12nF,D,0.0051", "QM713,SIM00001,Cs,4.712e-08,F,D,0.0051,,ok"},
        {"Cp,47.12n,D,0.0051", "QM713,SIM00001,Cp,4.712e-08,,D,0.0051,,ok"},
        {"Cs,2.2pF,ESR,120m", "QM713,SIM00001,Cs,2.2e-12,F,ESR,0.12,Ω,ok"},
        {"Ls,12.5uH,Q,3.2", "QM713,SIM00001,Ls,1.25e-05,H,Q,3.2,,ok"},
        {"Lp,1.5mH,X,-3.3k", "QM713,SIM00001,Lp,0.0015,H,X,-3300,Ω,ok"},
        {"Z,1.5M,THR,-12.34deg", "QM713,SIM00001,Z,1500000,Ω,THR,-12.34,deg,ok"},
        {"Rs,22.5m,D,0.1", "QM713,SIM00001,Rs,0.0225,Ω,D,0.1,,ok"},
        // Overload: an empty value, the unit where the quantity tells it.
        {"OL,OL,D,OL", "QM713,SIM00001,OL,,,D,,,OL"},
        {"R,OL,Q,OL", "QM713,SIM00001,R,,Ω,Q,,,OL"},
        {"Cs,47.12nF,D,OL", "QM713,SIM00001,Cs,4.712e-08,F,D,,,OL"},
        // DC resistance has no secondary.
        {"DCR,12.34k,,", "QM713,SIM00001,DCR,12340,Ω,,,,ok"},
        // Error replies, silence and texts that are no reading keep the row, empty.
        {"cmd err", "QM713,SIM00001,,,,,,,error"},
        {"exec err", "QM713,SIM00001,,,,,,,error"},
        {"", "QM713,SIM00001,,,,,,,error"},
        {"garbage", "QM713,SIM00001,garbage,,,,,,error"},
        {"A,1,B,2,3", "QM713,SIM00001,A,1,,B,,,error"},
        {"R,1.2.3k,Q,1", "QM713,SIM00001,R,,Ω,Q,1,,error"},
    };
    const auto now = system_clock::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(FieldsAfterTime(CsvLine(RowFromReply(c.reply, kMeter, now))), c.fields);
    }
    // A lost row keeps only the identity and has the status "lost".
    EXPECT_EQ(FieldsAfterTime(CsvLine(LostRow(kMeter, now))), "QM713,SIM00001,,,,,,,lost");
    EXPECT_EQ(CsvHeader(),
              "time,model,serial,primary,value,unit,secondary,secondary_value,secondary_unit,"
              "status\r\n");
}

TEST(LogRows, NumbersAreShortestRoundTripWithAPoint) {
    // Each number prints in the fewest digits that read back to the same double: 0.1 + 0.2 needs
    // seventeen, and strtod of the text must equal the value exactly.
    const std::vector<std::pair<double, std::string>> cases = {
        {1234.5, "1234.5"}, {4.712e-08, "4.712e-08"}, {1500000, "1500000"},
        {-12.34, "-12.34"}, {1e-12, "1e-12"},         {0.1 + 0.2, "0.30000000000000004"},
        {0, "0"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(NumberText(value), text);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    }
}

// Saves TZ before each test and restores or unsets it afterwards, calling tzset so later code sees
// the restored zone.
class LocalTime : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) {
            saved = tz;
        }
    }
    void TearDown() override {
        if (saved) {
            setenv("TZ", saved->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // Applies a POSIX TZ rule at once through tzset.
    static void Zone(const char* posixRule) {
        setenv("TZ", posixRule, 1);
        tzset();
    }
    std::optional<std::string> saved;
};

TEST_F(LocalTime, IsoWithMillisecondsAndOffset) {
    // 17:43:07.006 UTC in December is 18:43 at +01:00; 12:00:00.999 UTC in July is 14:00 at
    // +02:00. Under "<-0330>3:30" the winter time is 3.5 hours behind, 14:13 at -03:30.
    const sys_days day = 2026y / December / 15;
    const auto winter = day + 17h + 43min + 7s + 6ms;
    const auto summer = sys_days(2026y / July / 1) + 12h + 999ms;

    Zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(IsoLocalTime(winter), "2026-12-15T18:43:07.006+01:00");
    EXPECT_EQ(IsoLocalTime(summer), "2026-07-01T14:00:00.999+02:00");
    Zone("<-0330>3:30");
    EXPECT_EQ(IsoLocalTime(winter), "2026-12-15T14:13:07.006-03:30");
    Zone("UTC0");
    EXPECT_EQ(IsoLocalTime(winter), "2026-12-15T17:43:07.006+00:00");
    // Just before midnight stays on its own day, milliseconds never round up.
    EXPECT_EQ(IsoLocalTime(day + 23h + 59min + 59s + 999ms + 900us),
              "2026-12-15T23:59:59.999+00:00");
}

// The reply carries an escape sequence, a quote and a backslash, the identity carries a comma, a
// quote, a control byte and an invalid byte, and secondaryUnit is then set to a C1 control, a line
// separator and Ω.
LogRow HostileRow() {
    LogRow row =
        RowFromReply("R\x1b[2J\"x,1.5k,Q\\,0.1", {"QM,7\"13", "S\x01N\xff"}, system_clock::now());
    row.secondaryUnit = "\xc2\x9b\xe2\x80\xa8Ω";  // C1 CSI, line separator, ohm
    return row;
}

TEST(LogRows, CsvQuotesAndKeepsMeterTextOnOneLine) {
    const std::string line = CsvLine(HostileRow());
    // Fields with a comma or a quote are quoted with doubled quotes. Controls and invalid bytes
    // become U+FFFD, while the line separator and the backslash pass unchanged.
    EXPECT_EQ(FieldsAfterTime(line),
              "\"QM,7\"\"13\",S\uFFFDN\uFFFD,\"R\uFFFD[2J\"\"x\",1500,Ω,Q\\,0.1,"
              "\uFFFD\u2028Ω,ok");
    // The only newline is the one that ends the line, so meter text cannot split a row.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
}

TEST(LogRows, JsonEscapesControlsAndStaysValidUtf8) {
    const std::string line = JsonLine(HostileRow());
    const std::string afterTime = std::string(R"("model":"QM,7\"13","serial":"S\u0001N)") +
                                  "\uFFFD" +
                                  R"(","primary":"R\u001b[2J\"x","value":1500,"unit":"Ω",)"
                                  R"("secondary":"Q\\","secondary_value":0.1,)"
                                  R"("secondary_unit":"\u009b\u2028Ω","status":"ok"})"
                                  "\n";
    ASSERT_TRUE(line.starts_with(R"({"time":")")) << line;
    EXPECT_EQ(line.substr(line.find(R"("model")")), afterTime);

    // With "cmd err" and an empty serial, every field after model is null, the empty serial
    // included, and the status is "error".
    LogRow none = RowFromReply("cmd err", {"QM713", ""}, system_clock::now());
    const std::string empty = JsonLine(none);
    EXPECT_NE(empty.find(R"("serial":null,"primary":null,"value":null,"unit":null,)"
                         R"("secondary":null,"secondary_value":null,"secondary_unit":null,)"
                         R"("status":"error"})"),
              std::string::npos)
        << empty;
    // A dimensionless value has the unit "", not none.
    EXPECT_NE(JsonLine(RowFromReply("R,1k,D,0.5", kMeter, system_clock::now()))
                  .find(R"("secondary_value":0.5,"secondary_unit":"")"),
              std::string::npos);
}

TEST(LogRows, PrintableTextReplacesControlsAndBrokenUtf8) {
    // Tab, CR, LF and DEL each become one U+FFFD, as does the two-byte C1 control. An overlong
    // form, a surrogate, a code point beyond U+10FFFF or a cut-short sequence gives one U+FFFD per
    // byte, and a valid four-byte character is kept.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain μΩ text", "plain μΩ text"},
        {"a\tb\r\nc\x7f", "a\uFFFDb\uFFFD\uFFFDc\uFFFD"},
        {"\xc2\x9b", "\uFFFD"},                            // C1 control
        {"\xc0\xaf", "\uFFFD\uFFFD"},                      // overlong "/"
        {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"ab\xe2\x82", "ab\uFFFD\uFFFD"},                  // cut short
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},          // four bytes, fine
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(PrintableText(in), out) << in;
    }
}

}  // namespace
}  // namespace lcr::logger
