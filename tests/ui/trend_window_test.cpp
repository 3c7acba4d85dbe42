// The trend window on the real main window, with the simulated meter behind
// a port: readings arriving, statistics, a series restart, the sort against
// the band the tolerance view shows, the CSV and the picture.
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QValueAxis>
#include <numeric>

#include "connection_fixture.h"
#include "histogram_view.h"
#include "protocol.h"
#include "trend_window.h"

namespace lcr::testing {
namespace {

sim::MeterOptions Capacitor(double farads) {
    sim::MeterOptions options;
    options.component = {sim::ComponentKind::Capacitor, farads, 0.5};
    return options;
}

class TrendWindowTest : public ConnectionTest {
  protected:
    // The trend window, opened with its key.
    TFrmTrend& OpenTrend() {
        QTest::mouseClick(Find<QPushButton>("rbtnTrend"), Qt::LeftButton);
        trend = window->findChild<TFrmTrend*>(QStringLiteral("FrmTrend"));
        if (trend == nullptr) {
            throw std::runtime_error("no trend window");
        }
        return *trend;
    }

    QString TrendText(const char* label) const {
        return trend->findChild<QLabel*>(QString::fromLatin1(label))->text();
    }

    // The number at the end of a label such as "PASS 12", or at its start ("100.012 nF").
    int CountIn(const char* label) const {
        return TrendText(label).section(QLatin1Char(' '), -1).toInt();
    }
    double NumberIn(const char* label) const {
        return TrendText(label).section(QLatin1Char(' '), 0, 0).toDouble();
    }

    bool WaitForCount(const char* label, int atLeast) const {
        return QTest::qWaitFor([&] { return CountIn(label) >= atLeast; }, kWaitMs);
    }

    // The chart is redrawn just after the figures.
    bool WaitForDots(const char* series) const {
        return QTest::qWaitFor([&] { return ChartSeries(series)->count() > 0; }, kWaitMs);
    }

    QXYSeries* ChartSeries(const char* name) const {
        for (QAbstractSeries* series :
             trend->findChild<QChartView*>(QStringLiteral("chtTrend"))->chart()->series()) {
            if (series->objectName() == QLatin1String(name)) {
                return qobject_cast<QXYSeries*>(series);
            }
        }
        throw std::runtime_error(std::string("no chart series ") + name);
    }

    // What the tolerance view shows once the operator has set the nominal and
    // the tolerance: both fields shown, as rbtn101Click leaves them.
    void ShowToleranceView(const QString& nominal, const QString& tolerance) {
        for (const char* name : {"lbl55", "bb55", "lbl66", "cb6"}) {
            Find<QWidget>(name)->show();
        }
        Find<QLabel>("bb55")->setText(nominal);
        Find<QComboBox>("cb6")->setEditText(tolerance);
        window->ToleranceViewChanged();
    }

    TFrmTrend* trend = nullptr;
};

TEST_F(TrendWindowTest, A100nFPartPassesAgainst100nF5PercentAnd110nFReadsHi) {
    PlugIn(Capacitor(100e-9));
    OpenWindow();
    Connect();
    OpenTrend();
    ASSERT_TRUE(WaitForCount("lblPrimaryCount", 3));
    EXPECT_EQ(TrendText("lblPrimaryName"), "Cs");
    EXPECT_EQ(TrendText("lblSecondaryName"), "D");
    EXPECT_TRUE(TrendText("lblPrimaryMean").endsWith(" nF")) << TrendText("lblPrimaryMean");
    EXPECT_NEAR(NumberIn("lblPrimaryMean"), 100.0, 0.1);
    EXPECT_LT(NumberIn("lblPrimaryMin"), NumberIn("lblPrimaryMax") + 1e-9);
    EXPECT_EQ(TrendText("lblBand"), "No tolerance band");
    EXPECT_EQ(TrendText("lblVerdict"), "–");
    ASSERT_TRUE(WaitForDots("dotsUnjudged"));
    EXPECT_EQ(ChartSeries("dotsPass")->count(), 0);

    ShowToleranceView(QStringLiteral("100nF"), QStringLiteral("5%"));
    EXPECT_EQ(TrendText("lblBand"), "100 nF ± 5 %");
    // Readings before the band count too: the series is sorted from its start.
    const int before = CountIn("lblPass");
    EXPECT_GE(before, 3);
    ASSERT_TRUE(WaitForCount("lblPass", before + 2)) << "PASS counts rise with new readings";
    EXPECT_EQ(TrendText("lblHi"), "HI 0");
    EXPECT_EQ(TrendText("lblLo"), "LO 0");
    EXPECT_EQ(TrendText("lblVerdict"), "PASS");
    EXPECT_EQ(TrendText("lblYield"), "Yield 100.0 %");
    // Centred on zero: every deviation within a tenth of the tolerance of it.
    const auto& histogram = trend->findChild<HistogramView*>()->histogram();
    const auto& counts = histogram.counts();
    const std::size_t total = std::accumulate(counts.begin(), counts.end(), std::size_t{0});
    EXPECT_EQ(total, static_cast<std::size_t>(CountIn("lblPass")));
    EXPECT_EQ(counts[20] + counts[21], total);
    ASSERT_TRUE(WaitForDots("dotsPass"));
    EXPECT_EQ(ChartSeries("dotsUnjudged")->count(), 0);
    EXPECT_DOUBLE_EQ(ChartSeries("highLimit")->at(0).y(), 105.0) << "drawn in nF";
    EXPECT_DOUBLE_EQ(ChartSeries("lowLimit")->at(0).y(), 95.0);

    // The operator puts a 110 nF part on the leads of a meter connected afresh.
    ClickConnectButton();
    ASSERT_EQ(Caption("rbtn1"), "Connecting device");
    PlugIn(Capacitor(110e-9));
    Connect();
    ASSERT_TRUE(WaitForCount("lblHi", 2));
    EXPECT_EQ(TrendText("lblVerdict"), "HI");
    EXPECT_TRUE(WaitForDots("dotsHi"));
    EXPECT_LT(NumberIn("lblYield"), 100.0);
}

TEST_F(TrendWindowTest, AFunctionChangeStartsANewSeriesAndTheCsvReadsBack) {
    PlugIn(Capacitor(100e-9));
    OpenWindow();
    Connect();
    OpenTrend();
    ASSERT_TRUE(WaitForCount("lblPrimaryCount", 3));

    // As the primary-parameter key will: the meter reads R from now on.
    ASSERT_EQ(gPortThread.load()->send(std::string(cmd::kPrimarySet) + "R\n"), "exec success");
    ASSERT_TRUE(QTest::qWaitFor([&] { return TrendText("lblPrimaryName") == "R"; }, kWaitMs));
    EXPECT_LT(CountIn("lblPrimaryCount"), 3) << "statistics start again with the series";
    ASSERT_TRUE(WaitForCount("lblPrimaryCount", 2));
    EXPECT_TRUE(TrendText("lblPrimaryMean").endsWith("Ω")) << TrendText("lblPrimaryMean");

    const QString csvPath = home.filePath(QStringLiteral("trend.csv"));
    ASSERT_TRUE(trend->saveCsv(csvPath));
    QFile file(csvPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines.front(),
              "time,model,serial,primary,value,unit,secondary,secondary_value,secondary_unit,"
              "status");
    EXPECT_TRUE(lines.back().isEmpty()) << "every line ends in CR LF";
    const QRegularExpression time(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)"));
    QStringList primaries;
    QString previousTime;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char(','));
        ASSERT_EQ(fields.size(), 10) << lines[i];
        EXPECT_TRUE(time.match(fields[0]).hasMatch()) << fields[0];
        EXPECT_GE(fields[0], previousTime) << "in the order they came";
        previousTime = fields[0];
        EXPECT_EQ(fields[1], "QM713");
        EXPECT_EQ(fields[2], "SIM00001");
        EXPECT_EQ(fields[9], "ok");
        const double value = fields[4].toDouble();
        if (fields[3] == "Cs") {
            EXPECT_EQ(fields[5], "F");
            EXPECT_NEAR(value, 100e-9, 0.1e-9);
        } else {
            EXPECT_EQ(fields[3], "R");
            EXPECT_EQ(fields[5], "Ω");
            EXPECT_NEAR(value, 0.5, 0.5) << "the ESR, beside a large reactance";
        }
        if (primaries.isEmpty() || primaries.back() != fields[3]) {
            primaries.push_back(fields[3]);
        }
    }
    EXPECT_EQ(primaries, (QStringList{"Cs", "R"}));

    const QString picturePath = home.filePath(QStringLiteral("trend.png"));
    ASSERT_TRUE(trend->savePicture(picturePath));
    const QImage picture(picturePath, "PNG");
    EXPECT_EQ(picture.size(), trend->findChild<QChartView*>()->size());

    // A file that cannot be written says so, in plain text, and keeps the session.
    MessageBoxes boxes;
    EXPECT_FALSE(trend->saveCsv(home.filePath(QStringLiteral("no/such/folder/<b>x</b>.csv"))));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().front().startsWith("Could not write ")) << boxes.texts().front();
    EXPECT_EQ(boxes.formats().front(), Qt::PlainText);

    QTest::mouseClick(trend->findChild<QPushButton*>(QStringLiteral("rbtnClear")), Qt::LeftButton);
    EXPECT_LE(CountIn("lblPrimaryCount"), 1) << "at most a reading that came since";
}

TEST_F(TrendWindowTest, TheMetersTextsAreShownAsTextEverywhere) {
    PlugIn(Capacitor(100e-9));
    meter->setReply(std::string(cmd::kFetch), "<b>Cs</b>,100.00n<i>F,D,0.0003");
    OpenWindow();
    Connect();
    OpenTrend();
    ASSERT_TRUE(WaitForCount("lblPrimaryCount", 2));
    EXPECT_EQ(TrendText("lblPrimaryName"), "<b>Cs</b>");
    // Chart titles take rich text: the unit reaches the axis escaped.
    const auto* axis = qobject_cast<QValueAxis*>(
        trend->findChild<QChartView*>()->chart()->axes(Qt::Vertical).front());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !axis->titleText().isEmpty(); }, kWaitMs));
    EXPECT_EQ(axis->titleText(), "n&lt;i&gt;F");
}

}  // namespace
}  // namespace lcr::testing
