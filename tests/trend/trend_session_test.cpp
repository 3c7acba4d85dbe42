// The session's series, statistics and sort, the thinning for the chart and
// the CSV, fed with reading replies as the meter sends them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "decimate.h"
#include "reading.h"
#include "trend_csv.h"
#include "trend_session.h"

namespace lcr::trend {
namespace {

using Clock = TrendSession::Clock;
using std::chrono::milliseconds;

// Every reading fed through Feed carries this model and serial unless a test passes another; a
// different meter starts a new series, as the last step of the first test shows.
const MeterIdentity kMeter{"QM713", "SIM00001"};
// A fixed start makes the CSV time stamps predictable: under TZ CET-1 the first CSV row shows this
// instant, and its last three digits give the ".006" milliseconds, so the rows also check that
// milliseconds survive formatting.
const Clock::time_point kStart = Clock::time_point(milliseconds(1797356587006));

// Readings half a second apart, as the worker polls.
class Feed {
  public:
    // Holds a reference, so the session must outlive the Feed.
    explicit Feed(TrendSession& session) : mSession(session) {}
    // Returns what TrendSession::add returns, read by the tests as whether a new series began.
    bool add(const std::string& reply, const MeterIdentity& meter = kMeter) {
        const bool started = mSession.add(GetPV(reply), meter, mNow);
        // The clock moves on even for a reply the session drops, so the n-th reply counted from
        // zero is always stamped kStart plus n times 500 ms.
        mNow += milliseconds(500);
        return started;
    }

  private:
    TrendSession& mSession;
    Clock::time_point mNow = kStart;
};

TEST(TrendSession, ANewSeriesForEachChangeOfWhatIsMeasured) {
    TrendSession session;
    Feed feed(session);
    struct Step {
        const char* reply;
        bool startsSeries;
    };
    const Step steps[] = {
        {"OL,OL,D,OL", false},  // nothing measured yet: dropped
        {"Cs,100.01nF,D,0.0003", true},
        {"Cs,100.03nF,D,0.0004", false},
        {"OL,OL,D,OL", false},  // open leads belong to the series
        {"", false},            // no reply: kept as an error
        {"Cp,99.98nF,D,0.0003", true},
        {"Cp,99.99nF,Q,3000", true},
        {"R,1.0001k,Q,0.0012", true},
        {"R,1.0002k,Q,0.0013", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.reply);
        EXPECT_EQ(feed.add(step.reply), step.startsSeries);
    }
    EXPECT_TRUE(feed.add("R,1.0003k,Q,0.0012", {"QM712", "SIM00002"})) << "another meter";

    // Five series: Cs with D, Cp with D, Cp with Q (a change of the secondary parameter alone
    // counts), R, and R from the other meter.
    ASSERT_EQ(session.series().size(), 5u);
    EXPECT_EQ(session.series()[0].labels(), (SeriesLabels{"Cs", "F", "D", ""}));
    // Two values, the OL and the empty reply; the leading OL is not here because no series existed
    // to take it.
    EXPECT_EQ(session.series()[0].size(), 4u);
    EXPECT_EQ(session.series()[3].labels(), (SeriesLabels{"R", "Ω", "Q", ""}));
    // Ten replies fed, less the leading OL that was dropped.
    EXPECT_EQ(session.readingCount(), 9u);

    // The statistics are the current series' own, in base units.
    EXPECT_EQ(session.primaryStats().count(), 1u);
    // 1.0003k in base units is 1000.3 Ω, and the count is 1 because the last series holds one
    // reading: statistics restart with each series.
    EXPECT_EQ(session.primaryStats().last(), 1000.3);
    session.clear();
    EXPECT_EQ(session.current(), nullptr);
    EXPECT_EQ(session.readingCount(), 0u);
    EXPECT_EQ(session.primaryStats().count(), 0u);
}

TEST(TrendSession, StatisticsOfBothParametersSkipReadingsWithoutValue) {
    TrendSession session;
    Feed feed(session);
    for (const char* reply :
         {"Ls,12.5uH,Q,3.2", "Ls,12.7uH,Q,OL", "OL,OL,Q,OL", "Ls,12.6uH,Q,3.4"}) {
        feed.add(reply);
    }
    const RunningStats& primary = session.primaryStats();
    // The OL row gives no primary value, so three of four count; the mean is (12.5 + 12.7 + 12.6)
    // / 3 = 12.6 µH.
    EXPECT_EQ(primary.count(), 3u);
    EXPECT_NEAR(primary.mean(), 12.6e-6, 1e-18);
    EXPECT_EQ(primary.min(), 12.5e-6);
    EXPECT_EQ(primary.max(), 12.7e-6);
    const RunningStats& secondary = session.secondaryStats();
    EXPECT_EQ(secondary.count(), 2u);
    EXPECT_EQ(secondary.last(), 3.4);
    // Q readings 3.2 and 3.4 have mean 3.3; squared deviations sum to 0.02, divided by n − 1 = 1,
    // so the sample deviation is sqrt(0.02).
    EXPECT_NEAR(secondary.stddev(), std::sqrt(0.02), 1e-12);
}

TEST(TrendSession, TheBandJudgesOnlyReadingsOfItsUnitAndResortsOnChange) {
    TrendSession session;
    Feed feed(session);
    for (const char* reply : {"Cs,100.00nF,D,0.0003", "Cs,104.00nF,D,0.0003",
                              "Cs,106.00nF,D,0.0003", "OL,OL,D,OL", "Cs,90.00nF,D,0.0003"}) {
        feed.add(reply);
    }
    EXPECT_EQ(session.sorter().tally().total(), 0u) << "no band yet";

    // Setting a band re-sorts readings already taken: 100 and 104 pass, 106 is HI, 90 is LO, and
    // the OL reading gets no verdict.
    session.setBand(ToleranceBand{100e-9, 5, "F"});
    const SortTally& tally = session.sorter().tally();
    EXPECT_EQ(tally.pass, 2u);
    EXPECT_EQ(tally.hi, 1u);
    EXPECT_EQ(tally.lo, 1u);
    EXPECT_EQ(session.sorter().lastVerdict(), Verdict::Lo);
    feed.add("Cs,101.00nF,D,0.0003");
    EXPECT_EQ(session.sorter().tally().pass, 3u);
    EXPECT_EQ(session.sorter().lastVerdict(), Verdict::Pass);

    // 100, 104 and 106 never settle: one part, counted with its last reading
    // when the leads open; 90 and 101 are the next part, still unsettled.
    session.setCountOnlyParts(true);
    EXPECT_EQ(session.sorter().tally().total(), 1u);
    EXPECT_EQ(session.sorter().tally().hi, 1u);
    session.setCountOnlyParts(false);

    session.setBand(ToleranceBand{100e-9, 5, "H"});
    // The band stays set in the session, but the sorter holds none while the current series is in
    // farads and the band in henries.
    EXPECT_FALSE(session.sorter().band()) << "a band in henries judges no capacitor";
    EXPECT_EQ(session.sorter().tally().total(), 0u);

    session.setBand(ToleranceBand{1000, 5, "Ω"});
    // The ohm band set before this series existed is applied once a series of its unit starts;
    // 1010 Ω lies inside 1000 Ω ± 5 %.
    feed.add("R,1.0100k,Q,0.0012");  // a new series in ohms meets the band
    EXPECT_EQ(session.sorter().tally().pass, 1u);
    session.setBand(std::nullopt);
    EXPECT_EQ(session.sorter().tally().total(), 0u);
}

TEST(TrendSession, NamesFromTheMeterAreKeptPrintableAndShort) {
    TrendSession session;
    Feed feed(session);
    feed.add("C\x1b[2Js\xff,1.0nF,D<b>,0.1", {"QM\n713", std::string(100, 'S')});
    const Series& series = session.series().at(0);
    // The escape byte and the lone 0xFF byte each become U+FFFD, written as its three UTF-8 bytes,
    // while the printable "[2J" stays.
    EXPECT_EQ(series.labels().primary, "C\xEF\xBF\xBD[2Js\xEF\xBF\xBD");
    // Only unprintable or invalid bytes are replaced; markup such as "<b>" is kept as sent.
    EXPECT_EQ(series.labels().secondary, "D<b>");
    // The literal is split because \x takes every following hex digit, and 7, 1 and 3 would
    // otherwise join the escape.
    EXPECT_EQ(series.meter().model,
              "QM\xEF\xBF\xBD"
              "713");
    // A 100-character serial is cut to its first 16 characters.
    EXPECT_EQ(series.meter().serial, std::string(16, 'S'));
}

// ---- Thinning for the chart ----

// 20,000 readings one second apart: a slow wave with noise, single-reading
// spikes and dips, and OL readings here and there.
class DecimationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fixed seed gives the same noise, and so the same columns, on every run.
        std::srand(7);
        for (int i = 0; i < kReadings; ++i) {
            std::ostringstream reply;
            if (i % 997 == 13) {
                reply << "OL,OL,D,OL";
            } else {
                double value = 100 + 2 * std::sin(i / 300.0) + (std::rand() % 1000) / 1000.0;
                if (i % 1234 == 5) {
                    value += 50;  // a spike one reading wide
                }
                if (i % 2345 == 7) {
                    value -= 60;
                }
                // Ten significant digits keep the noise that the default six would round away.
                reply.precision(10);
                reply << "Cs," << value << "nF,D,0.0003";
            }
            session.add(GetPV(reply.str()), kMeter, kStart + std::chrono::seconds(i));
        }
    }

    // Checks DecimateMinMax against a plain scan for one window.
    void CheckWindow(std::int64_t fromMs, std::int64_t toMs, int columns) {
        SCOPED_TRACE(::testing::Message() << fromMs << ".." << toMs << " in " << columns);
        const Series& series = *session.current();
        const std::vector<std::size_t> kept = DecimateMinMax(series, fromMs, toMs, columns);
        EXPECT_LE(kept.size(), 2u * static_cast<std::size_t>(columns));
        EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
        EXPECT_EQ(std::adjacent_find(kept.begin(), kept.end()), kept.end());

        // Per column: the least and greatest value, from all readings and from the kept ones.
        std::map<std::int64_t, std::pair<double, double>> all;
        std::map<std::int64_t, std::set<double>> shown;
        // The span counts both ends, so a reading at toMs lands in column columns − 1: from 0 to
        // 999 in 10 columns gives 999 · 10 / 1000 = 9.
        const std::int64_t span = toMs - fromMs + 1;
        const auto columnOf = [&](const TrendPoint& point) {
            return (series.timeMs(point) - fromMs) * columns / span;
        };
        for (const TrendPoint& point : series) {
            const std::int64_t at = series.timeMs(point);
            // OL readings and readings outside the window have no place in any column.
            if (at < fromMs || at > toMs || !point.primaryValue()) {
                continue;
            }
            auto [it, fresh] = all.try_emplace(columnOf(point), point.primary, point.primary);
            it->second.first = std::min(it->second.first, point.primary);
            it->second.second = std::max(it->second.second, point.primary);
        }
        for (std::size_t index : kept) {
            const TrendPoint& point = series[index];
            ASSERT_TRUE(point.primaryValue()) << "an OL reading drawn";
            ASSERT_GE(series.timeMs(point), fromMs);
            ASSERT_LE(series.timeMs(point), toMs);
            shown[columnOf(point)].insert(point.primary);
        }
        // A column that holds any reading must keep at least one; a column with no readings
        // appears in neither map.
        ASSERT_EQ(shown.size(), all.size()) << "a column lost all its readings";
        for (const auto& [column, extremes] : all) {
            // Presence of the value is enough, so when several readings tie for an extreme,
            // keeping any one of them passes.
            EXPECT_TRUE(shown[column].count(extremes.first)) << "minimum of column " << column;
            EXPECT_TRUE(shown[column].count(extremes.second)) << "maximum of column " << column;
        }
    }

    static constexpr int kReadings = 20000;
    TrendSession session;
};

TEST_F(DecimationTest, KeepsTheLeastAndGreatestOfEveryColumn) {
    const Series& series = *session.current();
    const std::int64_t first = series.startMs();
    const std::int64_t last = series.timeMs(series[series.size() - 1]);
    CheckWindow(first, last, 640);
    // One column covers the whole series, so at most two readings may be kept.
    CheckWindow(first, last, 1);
    CheckWindow(first + 5000 * 1000, first + 5120 * 1000,
                640);  // two minutes: fewer readings than columns
    // The first reading falls in column 3,600,000 · 300 / 4,200,001 = 257, leaving the columns
    // before it empty.
    CheckWindow(first - 3600 * 1000, first + 600 * 1000,
                300);  // the window begins before the series

    // The spikes and dips survive the thinning of the whole day to a few hundred points.
    const std::vector<std::size_t> kept = DecimateMinMax(series, first, last, 300);
    // Readings are near 1e-7 F, so starting at 0 and at 1 F cannot hide the real extremes.
    double highest = 0;
    double lowest = 1;
    for (std::size_t index : kept) {
        highest = std::max(highest, series[index].primary);
        lowest = std::min(lowest, series[index].primary);
    }
    EXPECT_GT(highest, 145e-9);
    EXPECT_LT(lowest, 45e-9);
    // A window after the last reading, or zero columns, keeps nothing.
    EXPECT_TRUE(DecimateMinMax(series, last + 1, last + 1000, 100).empty());
    EXPECT_TRUE(DecimateMinMax(series, first, last, 0).empty());
}

// ---- CSV ----

class CsvTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "CET-1", 1);  // one hour east of UTC, no summer time
        ::tzset();
    }
    void TearDown() override {
        if (savedTz) {
            ::setenv("TZ", savedTz->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // nullopt means TZ was unset before the test, and TearDown unsets it again.
    std::optional<std::string> savedTz;
};

// Splits one CSV line: a doubled quote inside quotes gives one quote, other quotes toggle quoting,
// and unquoted commas end a field; the last field is always added, so a,"C""s",b gives a, C"s and
// b.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

TEST_F(CsvTest, EveryReadingOfEverySeriesInBaseUnits) {
    TrendSession session;
    Feed feed(session);
    for (const char* reply : {"Cs,100.01nF,D,0.0003", "OL,OL,D,OL", "", "Cs,99.987nF,D,abc",
                              "R,1.2345k,THR,-0.5deg", "C\"s,1uF,D,0.1"}) {
        feed.add(reply);
    }
    std::string text;
    // WriteCsv may call back several times; the chunks joined give the whole file.
    WriteCsv(session, [&](std::string_view chunk) { text += chunk; });

    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Lines end in CR LF; getline removes the LF and leaves the CR checked here.
        ASSERT_TRUE(line.ends_with('\r')) << line;
        line.pop_back();
        lines.push_back(line);
    }
    // A header and all six replies: once a series exists, OL and empty replies are kept as rows.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0],
              "time,model,serial,primary,value,unit,secondary,secondary_value,secondary_unit,"
              "status");
    // A secondary that reads "abc" marks the row as an error but keeps its primary value; a new
    // primary name, even one holding a quote, starts a series whose rows follow.
    const std::vector<std::vector<std::string>> rows = {
        {"2026-12-15T18:43:07.006+01:00", "QM713", "SIM00001", "Cs", "1.0001e-07", "F", "D",
         "3e-04", "", "ok"},
        {"2026-12-15T18:43:07.506+01:00", "QM713", "SIM00001", "Cs", "", "F", "D", "", "", "OL"},
        {"2026-12-15T18:43:08.006+01:00", "QM713", "SIM00001", "Cs", "", "F", "D", "", "", "error"},
        {"2026-12-15T18:43:08.506+01:00", "QM713", "SIM00001", "Cs", "9.9987e-08", "F", "D", "", "",
         "error"},
        {"2026-12-15T18:43:09.006+01:00", "QM713", "SIM00001", "R", "1234.5", "Ω", "THR", "-0.5",
         "deg", "ok"},
        {"2026-12-15T18:43:09.506+01:00", "QM713", "SIM00001", "C\"s", "1e-06", "F", "D", "0.1", "",
         "ok"},
    };
    // Row i is line i + 1, after the header.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(lines[i + 1]);
        EXPECT_EQ(Fields(lines[i + 1]), rows[i]);
    }
    EXPECT_NE(lines[6].find(",\"C\"\"s\","), std::string::npos) << "a quote is quoted";
    // Every value reads back as the very number kept.
    EXPECT_EQ(std::strtod("1.0001e-07", nullptr), (*session.series()[0].begin()).primary);
}

}  // namespace
}  // namespace lcr::trend
