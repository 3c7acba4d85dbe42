/*
 * Builds and drives the trend window over the TrendSession it is given by reference. The window
 * holds a chart of the primary readings with limit lines and verdict-coloured dots, a statistics
 * grid for the primary and secondary values, and a sort panel with the last verdict, tallies,
 * yield and deviation histogram. refresh fills the statistics and sort panel at once and starts a
 * zero-interval single-shot timer. As a result, several refreshes in one pass of the event loop
 * end in one chart redraw, which is skipped while the window is hidden or paused. The save keys
 * write the session as CSV or the chart view as a PNG.
 */
#include "trend_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "decimate.h"
#include "histogram_view.h"
#include "lang_text.h"
#include "look.h"
#include "plain_text.h"
#include "trend_csv.h"
#include "value_scale.h"

namespace {

using lcr::LangText;
using lcr::trend::Verdict;

constexpr LangText kTitle{"趋势", "Trend"};
// One caption per entry of kFollowMs, in the same order; the array size ties the two together.
constexpr std::array<LangText, TFrmTrend::kFollowMs.size()> kFollowTexts = {{
    {"最近 2 分钟", "Last 2 minutes"},
    {"最近 10 分钟", "Last 10 minutes"},
    {"最近 1 小时", "Last hour"},
    {"全部", "Everything"},
}};
constexpr LangText kPause{"暂停", "Pause"};
constexpr LangText kCountOnlyParts{"只计零件", "Count only parts"};
constexpr LangText kClear{"清除", "Clear"};
constexpr LangText kSaveCsv{"保存 CSV…", "Save CSV…"};
constexpr LangText kSavePicture{"保存图片…", "Save picture…"};
constexpr LangText kSaveCsvTitle{"保存 CSV", "Save CSV"};
constexpr LangText kSavePictureTitle{"保存图片", "Save picture"};
constexpr LangText kCouldNotWrite{"无法写入", "Could not write"};
constexpr LangText kNoReadings{"尚无读数", "No readings yet"};
constexpr LangText kSince{"自", "since"};
constexpr LangText kNoBand{"无容限", "No tolerance band"};
constexpr LangText kOtherUnit{"（单位不同，不判定）", "(another unit: not judged)"};
constexpr LangText kYield{"合格率", "Yield"};
// Column captions of the statistics grid, in the order of the texts that ShowStatistics fills in.
constexpr std::array<LangText, 6> kStatisticNames = {{
    {"个数", "Count"},
    {"最新", "Last"},
    {"最小", "Min"},
    {"最大", "Max"},
    {"平均", "Mean"},
    {"标准差", "Std dev"},
}};

constexpr int kSortPanelWidth = 200;
constexpr int kVerdictPixels = 56;  // readable from a metre away
// Shown in place of a value, a verdict or the yield while there is none.
constexpr char kNothing[] = "–";

const QColor kNeutralColour(90, 90, 90);
const QColor kLineColour(160, 160, 160);

// Verdict::None gets the neutral grey.
QColor VerdictColour(Verdict verdict) {
    switch (verdict) {
        case Verdict::Pass:
            return kPassColour;
        case Verdict::Hi:
            return kHiColour;
        case Verdict::Lo:
            return kLoColour;
        case Verdict::None:
            break;
    }
    return kNeutralColour;
}

// Takes the bytes as UTF-8 with an explicit size, so the view need not end in a null character.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "100.012 nF"; without a prefix for a ratio or an angle ("0.0003", "-0.5 deg").
QString ValueText(double value, std::string_view unit, bool prefixed) {
    // With `prefixed`, the scale is picked from the value's magnitude; otherwise the default
    // ValueScale is used.
    const lcr::trend::ValueScale scale =
        prefixed ? lcr::trend::ScaleForMagnitude(std::fabs(value)) : lcr::trend::ValueScale{};
    const QString suffix = Text(scale.prefix) + Text(unit);
    // Six significant digits; the space is added only when a prefix or unit follows.
    return QString::number(scale.shown(value), 'g', 6) +
           (suffix.isEmpty() ? QString() : QStringLiteral(" ") + suffix);
}

// Only these secondary units are shown with a prefix in the statistics; any other secondary value
// is shown as the plain number.
bool HasSiUnit(std::string_view unit) {
    return unit == "Ω" || unit == "F" || unit == "H";
}

// The percent keeps four significant digits, so a band of 0.25 % reads "… ± 0.25 %".
QString BandText(const lcr::trend::ToleranceBand& band) {
    return ValueText(band.nominal, band.unit, true) + QStringLiteral(" ± ") +
           QString::number(band.percent, 'g', 4) + QStringLiteral(" %");
}

QPushButton* MakeButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Bold label at a fixed pixel size and one colour, used for the verdict and the three counts.
QLabel* MakeSortLabel(QWidget* parent, const char* name, const QColor& colour, int pixels) {
    QLabel* label = lcr::MakeLabel(parent, name);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setBold(true);
    label->setFont(font);
    SetColours(label, colour);
    return label;
}

// Asks where to save, offering "trend-<date>-<time>.<suffix>" in the home
// folder; empty when the operator cancels.
QString AskSavePath(QWidget* parent, const QString& title, const QString& suffix) {
    // Local time to the second, so two saves in the same second offer the same name.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QString name = QStringLiteral("trend-%1.%2").arg(stamp, suffix);
    // For the suffix csv the filter reads "CSV (*.csv)".
    const QString filter = QStringLiteral("%1 (*.%2)").arg(suffix.toUpper(), suffix);
    return QFileDialog::getSaveFileName(parent, title, QDir::home().filePath(name), filter);
}

}  // namespace

TFrmTrend::TFrmTrend(lcr::trend::TrendSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), mSession(session) {
    // Single shot at zero interval: starting it again before it fires queues no second redraw, so
    // a burst of refreshes, resizes and list changes draws the chart once.
    mRedraw = new QTimer(this);
    mRedraw->setSingleShot(true);
    mRedraw->setInterval(0);
    connect(mRedraw, &QTimer::timeout, this, [this] {
        // While paused the chart stays as drawn; unpausing calls refresh, which starts the timer
        // again.
        if (isVisible() && !rbtnPause->isChecked()) {
            RedrawChart();
        }
    });
    // BuildWindow must come first: SetLang gives texts to the controls it creates.
    BuildWindow();
    SetLang();
}

void TFrmTrend::BuildWindow() {
    setObjectName(QStringLiteral("FrmTrend"));
    resize(kDesignWidth, kDesignHeight);
    setFont(CjkFont("微软雅黑", 13));

    cbFollow = new QComboBox(this);
    cbFollow->setObjectName(QStringLiteral("cbFollow"));
    // Blank items for now; SetLang names them by index, one per entry of kFollowMs.
    for (std::size_t i = 0; i < kFollowMs.size(); ++i) {
        cbFollow->addItem(QString());
    }
    connect(cbFollow, &QComboBox::currentIndexChanged, this, &TFrmTrend::cbFollowChange);
    rbtnPause = MakeButton(this, "rbtnPause");
    rbtnPause->setCheckable(true);
    connect(rbtnPause, &QPushButton::toggled, this, &TFrmTrend::rbtnPauseClick);
    chkParts = new QCheckBox(this);
    chkParts->setObjectName(QStringLiteral("chkParts"));
    // The box starts from the session's setting, and its signal is connected only afterwards, so
    // this does not call chkPartsClick.
    chkParts->setChecked(mSession.countOnlyParts());
    connect(chkParts, &QCheckBox::toggled, this, &TFrmTrend::chkPartsClick);
    rbtnClear = MakeButton(this, "rbtnClear");
    connect(rbtnClear, &QPushButton::clicked, this, &TFrmTrend::rbtnClearClick);
    rbtnSaveCsv = MakeButton(this, "rbtnSaveCsv");
    connect(rbtnSaveCsv, &QPushButton::clicked, this, &TFrmTrend::rbtnSaveCsvClick);
    rbtnSavePicture = MakeButton(this, "rbtnSavePicture");
    connect(rbtnSavePicture, &QPushButton::clicked, this, &TFrmTrend::rbtnSavePictureClick);

    auto* keys = new QHBoxLayout;
    for (QWidget* key : std::initializer_list<QWidget*>{cbFollow, rbtnPause, chkParts}) {
        keys->addWidget(key);
    }
    keys->addStretch();
    for (QWidget* key : {rbtnClear, rbtnSaveCsv, rbtnSavePicture}) {
        keys->addWidget(key);
    }

    lblSeries = lcr::MakeLabel(this, "lblSeries");
    auto* left = new QVBoxLayout;
    left->addWidget(lblSeries);
    // The chart takes all spare height of the left column.
    left->addWidget(BuildChart(), 1);
    left->addWidget(BuildStatistics());

    auto* middle = new QHBoxLayout;
    middle->addLayout(left, 1);
    middle->addWidget(BuildSortPanel());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    root->addLayout(keys);
    root->addLayout(middle, 1);
}

QWidget* TFrmTrend::BuildChart() {
    mChart = new QChart;
    mChart->legend()->hide();
    mChart->setMargins(QMargins(2, 2, 2, 2));
    mChart->setBackgroundRoundness(0);
    mTimeAxis = new QDateTimeAxis;
    mTimeAxis->setTickCount(5);
    mValueAxis = new QValueAxis;
    mValueAxis->setLabelFormat(QStringLiteral("%.6g"));
    // Both axes are on the chart before any series is added, as attachAxis needs.
    mChart->addAxis(mTimeAxis, Qt::AlignBottom);
    mChart->addAxis(mValueAxis, Qt::AlignLeft);

    const auto attach = [this](QXYSeries* series, const char* name) {
        series->setObjectName(QString::fromLatin1(name));
        mChart->addSeries(series);
        series->attachAxis(mTimeAxis);
        series->attachAxis(mValueAxis);
    };
    mLine = new QLineSeries;
    // The grey line joins the readings in time order; the dots drawn over it carry the verdict
    // colours.
    mLine->setPen(QPen(kLineColour, 1));
    attach(mLine, "readings");
    mHighLimit = new QLineSeries;
    mHighLimit->setPen(QPen(kHiColour, 1.5, Qt::DashLine));
    attach(mHighLimit, "highLimit");
    mLowLimit = new QLineSeries;
    mLowLimit->setPen(QPen(kLoColour, 1.5, Qt::DashLine));
    attach(mLowLimit, "lowLimit");
    const std::pair<Verdict, const char*> dotSeries[] = {{Verdict::None, "dotsUnjudged"},
                                                         {Verdict::Pass, "dotsPass"},
                                                         {Verdict::Hi, "dotsHi"},
                                                         {Verdict::Lo, "dotsLo"}};
    for (const auto& [verdict, name] : dotSeries) {
        auto* dots = new QScatterSeries;
        dots->setMarkerSize(5);
        dots->setColor(VerdictColour(verdict));
        dots->setBorderColor(VerdictColour(verdict));
        attach(dots, name);
        // mDots is indexed by the verdict's numeric value, as are RedrawChart's four point lists,
        // so the four verdicts must convert to 0 to 3.
        mDots[static_cast<std::size_t>(verdict)] = dots;
    }

    // The view takes the chart; a grab of this view is what savePicture writes.
    chtTrend = new QChartView(mChart, this);
    chtTrend->setObjectName(QStringLiteral("chtTrend"));
    chtTrend->setRenderHint(QPainter::Antialiasing);
    chtTrend->setMinimumSize(200, 120);
    return chtTrend;
}

QWidget* TFrmTrend::BuildStatistics() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(1);
    // One object name per statistic column; row 0 holds the captions, rows 1 and 2 the values, and
    // column 0 the parameter names.
    const char* const captionNames[kStatistics] = {"lblCount", "lblLast", "lblMin",
                                                   "lblMax",   "lblMean", "lblStdDev"};
    const char* const rowNames[2] = {"lblPrimaryName", "lblSecondaryName"};
    const char* const valueNames[2][kStatistics] = {
        {"lblPrimaryCount", "lblPrimaryLast", "lblPrimaryMin", "lblPrimaryMax", "lblPrimaryMean",
         "lblPrimaryStdDev"},
        {"lblSecondaryCount", "lblSecondaryLast", "lblSecondaryMin", "lblSecondaryMax",
         "lblSecondaryMean", "lblSecondaryStdDev"}};
    for (int column = 0; column < kStatistics; ++column) {
        const auto c = static_cast<std::size_t>(column);
        mStatCaptions[c] = lcr::MakeLabel(box, captionNames[column]);
        mStatCaptions[c]->setAlignment(Qt::AlignRight);
        grid->addWidget(mStatCaptions[c], 0, column + 1);
    }
    for (int row = 0; row < 2; ++row) {
        const auto r = static_cast<std::size_t>(row);
        mParameterNames[r] = lcr::MakeLabel(box, rowNames[row]);
        grid->addWidget(mParameterNames[r], row + 1, 0);
        for (int column = 0; column < kStatistics; ++column) {
            const auto c = static_cast<std::size_t>(column);
            mStatValues[r][c] = lcr::MakeLabel(box, valueNames[row][column]);
            mStatValues[r][c]->setAlignment(Qt::AlignRight);
            grid->addWidget(mStatValues[r][c], row + 1, column + 1);
        }
    }
    // Only the name column stretches, which keeps the values packed to the right.
    grid->setColumnStretch(0, 1);
    return box;
}

QWidget* TFrmTrend::BuildSortPanel() {
    auto* panel = new QWidget(this);
    panel->setFixedWidth(kSortPanelWidth);
    // Starts grey; ShowSort recolours it for each verdict.
    lblVerdict = MakeSortLabel(panel, "lblVerdict", kNeutralColour, kVerdictPixels);
    lblVerdict->setAlignment(Qt::AlignCenter);
    lblBand = lcr::MakeLabel(panel, "lblBand");
    lblBand->setAlignment(Qt::AlignCenter);
    lblBand->setWordWrap(true);
    lblPass = MakeSortLabel(panel, "lblPass", kPassColour, 15);
    lblHi = MakeSortLabel(panel, "lblHi", kHiColour, 15);
    lblLo = MakeSortLabel(panel, "lblLo", kLoColour, 15);
    lblYield = lcr::MakeLabel(panel, "lblYield");
    lblYield->setAlignment(Qt::AlignCenter);
    hstDeviation = new HistogramView(panel);
    hstDeviation->setObjectName(QStringLiteral("hstDeviation"));

    auto* counts = new QHBoxLayout;
    for (QLabel* count : {lblPass, lblHi, lblLo}) {
        count->setAlignment(Qt::AlignCenter);
        counts->addWidget(count);
    }
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(lblVerdict);
    column->addWidget(lblBand);
    column->addLayout(counts);
    column->addWidget(lblYield);
    // The histogram takes the panel's spare height.
    column->addWidget(hstDeviation, 1);
    return panel;
}

// Texts only, from each LangText's shown() at the time of the call; kStatisticNames must have at
// least as many entries as mStatCaptions.
void TFrmTrend::SetLang() {
    setWindowTitle(kTitle.shown());
    for (std::size_t i = 0; i < kFollowTexts.size(); ++i) {
        cbFollow->setItemText(static_cast<int>(i), kFollowTexts[i].shown());
    }
    rbtnPause->setText(kPause.shown());
    chkParts->setText(kCountOnlyParts.shown());
    rbtnClear->setText(kClear.shown());
    rbtnSaveCsv->setText(kSaveCsv.shown());
    rbtnSavePicture->setText(kSavePicture.shown());
    for (std::size_t i = 0; i < mStatCaptions.size(); ++i) {
        mStatCaptions[i]->setText(kStatisticNames[i].shown());
    }
}

void TFrmTrend::refresh() {
    // A hidden window does no work; showEvent refreshes it when it appears.
    if (!isVisible()) {
        return;
    }
    ShowStatistics();
    ShowSort();
    mRedraw->start();
}

void TFrmTrend::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Once the layout has given the chart its size, so the thinning fits its width.
    QTimer::singleShot(0, this, &TFrmTrend::refresh);
}

void TFrmTrend::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    mRedraw->start();  // the thinning follows the chart's width
}

void TFrmTrend::RedrawChart() {
    const lcr::trend::Series* series = mSession.current();
    // No series, or an empty one, clears every chart series and the unit title but leaves the axis
    // ranges as they were.
    if (series == nullptr || series->size() == 0) {
        for (QXYSeries* each : {static_cast<QXYSeries*>(mLine), static_cast<QXYSeries*>(mHighLimit),
                                static_cast<QXYSeries*>(mLowLimit)}) {
            each->clear();
        }
        for (QScatterSeries* dots : mDots) {
            dots->clear();
        }
        mValueAxis->setTitleText(QString());
        return;
    }
    // The newest reading's time is where a followed span ends.
    const qint64 newest = series->timeMs((*series)[series->size() - 1]);
    // A follow of 0 means everything; the index is raised to 0 when the list has no current item
    // (-1).
    const qint64 follow =
        kFollowMs[static_cast<std::size_t>(std::max(0, cbFollow->currentIndex()))];
    // A followed span has its full width from the start, so the readings fill
    // it from the left and then scroll.
    const qint64 from =
        follow == 0 ? series->startMs() : std::max<qint64>(series->startMs(), newest - follow);
    // For a follow of 120000 ms and readings 30 s old, from is the start and to is from + 120000,
    // so the readings fill the left quarter. With everything shown, the span is at least one
    // second, so a single reading still gets a non-zero range.
    const qint64 to = follow == 0 ? std::max(newest, from + 1000) : from + follow;

    // The thinning gets the plot width in pixels, at least 1 before the chart is laid out.
    const int columns = std::max(1, static_cast<int>(mChart->plotArea().width()));
    const std::vector<std::size_t> kept = lcr::trend::DecimateMinMax(*series, from, to, columns);
    // The sorter's band decides limits and verdict colours; it can be absent while the session has
    // one, which ShowSort reports as another unit.
    const std::optional<lcr::trend::ToleranceBand>& band = mSession.sorter().band();

    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (std::size_t index : kept) {
        lowest = std::min(lowest, (*series)[index].primary);
        highest = std::max(highest, (*series)[index].primary);
    }
    double lowLimit = 0;
    double highLimit = 0;
    if (band) {
        // The limits are nominal ± |nominal| × percent / 100, so 100 nF at 5 % gives 95 and 105
        // nF; the value range is widened to hold them.
        const double reach = std::fabs(band->nominal) * band->percent / 100;
        lowLimit = band->nominal - reach;
        highLimit = band->nominal + reach;
        lowest = std::min(lowest, lowLimit);
        highest = std::max(highest, highLimit);
    }
    // Otherwise the range would stay at infinity and minus infinity; 0 gives a finite one.
    if (kept.empty() && !band) {
        lowest = highest = 0;
    }
    // One prefix for the whole axis, picked from the larger magnitude of the two range ends.
    const lcr::trend::ValueScale scale =
        lcr::trend::ScaleForMagnitude(std::max(std::fabs(lowest), std::fabs(highest)));

    QList<QPointF> line;
    std::array<QList<QPointF>, 4> dots;
    line.reserve(static_cast<qsizetype>(kept.size()));
    for (std::size_t index : kept) {
        const lcr::trend::TrendPoint& point = (*series)[index];
        const QPointF at(static_cast<qreal>(series->timeMs(point)), scale.shown(point.primary));
        line.push_back(at);
        const Verdict verdict =
            band ? lcr::trend::Judge(*band, point.primary, band->unit) : Verdict::None;
        dots[static_cast<std::size_t>(verdict)].push_back(at);
    }
    mLine->replace(line);
    for (std::size_t i = 0; i < dots.size(); ++i) {
        mDots[i]->replace(dots[i]);
    }
    // Each limit is a two-point line across the shown span; without a band, both lines are
    // emptied.
    const auto limitLine = [&](double value) {
        return band ? QList<QPointF>{{static_cast<qreal>(from), scale.shown(value)},
                                     {static_cast<qreal>(to), scale.shown(value)}}
                    : QList<QPointF>{};
    };
    mHighLimit->replace(limitLine(highLimit));
    mLowLimit->replace(limitLine(lowLimit));

    // Spans over one hour drop the seconds from the time labels.
    mTimeAxis->setFormat(to - from > 3'600'000 ? QStringLiteral("hh:mm")
                                               : QStringLiteral("hh:mm:ss"));
    mTimeAxis->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(to));
    const double bottom = scale.shown(lowest);
    const double top = scale.shown(highest);
    // The margin is 8 % of the range on each side; a flat range gets 1 % of its value or at least
    // 1, so a flat 0 gives -1 to 1 and the axis never has zero height.
    const double margin =
        top > bottom ? (top - bottom) * 0.08 : std::max(std::fabs(top) * 0.01, 1.0);
    mValueAxis->setRange(bottom - margin, top + margin);
    // Qt then rounds the range out to tick-friendly values.
    mValueAxis->applyNiceNumbers();
    // Axis titles are drawn as rich text: the unit comes from the meter.
    mValueAxis->setTitleText((Text(scale.prefix) + Text(series->labels().unit)).toHtmlEscaped());
}

// With no series, the caption says so and the names and units are empty; a row whose count is zero
// shows the dash for every value.
void TFrmTrend::ShowStatistics() {
    const lcr::trend::Series* series = mSession.current();
    if (series == nullptr) {
        lblSeries->setText(kNoReadings.shown());
    } else {
        const QString since =
            QDateTime::fromMSecsSinceEpoch(series->startMs()).toString(QStringLiteral("hh:mm:ss"));
        lblSeries->setText(Text(series->labels().primary) + QStringLiteral(" / ") +
                           Text(series->labels().secondary) + QStringLiteral("   ") +
                           kSince.shown() + QStringLiteral(" ") + since);
    }
    // Each row refers to the session's running statistics; primary values always get a prefix,
    // secondary ones only for Ω, F or H.
    const struct {
        const lcr::trend::RunningStats& stats;
        std::string name;
        std::string unit;
        bool prefixed;
    } rows[2] = {
        {mSession.primaryStats(), series ? series->labels().primary : std::string(),
         series ? series->labels().unit : std::string(), true},
        {mSession.secondaryStats(), series ? series->labels().secondary : std::string(),
         series ? series->labels().secondaryUnit : std::string(),
         series && HasSiUnit(series->labels().secondaryUnit)},
    };
    for (std::size_t r = 0; r < 2; ++r) {
        const auto& row = rows[r];
        mParameterNames[r]->setText(Text(row.name));
        const bool any = row.stats.count() > 0;
        const auto value = [&](double number) {
            // A row with no readings still shows its count, 0, and the dash elsewhere.
            return any ? ValueText(number, row.unit, row.prefixed) : QString::fromUtf8(kNothing);
        };
        const std::array<QString, kStatistics> texts = {
            QString::number(row.stats.count()),
            value(row.stats.last()),
            value(row.stats.min()),
            value(row.stats.max()),
            value(row.stats.mean()),
            value(row.stats.stddev()),
        };
        for (std::size_t c = 0; c < texts.size(); ++c) {
            mStatValues[r][c]->setText(texts[c]);
        }
    }
}

void TFrmTrend::ShowSort() {
    const lcr::trend::Sorter& sorter = mSession.sorter();
    // The session's band is the one the tolerance view shows, and the sorter's is the one it
    // judges by; when only the session has one, the band is shown with the other-unit note.
    const std::optional<lcr::trend::ToleranceBand>& band = mSession.band();
    if (!band) {
        lblBand->setText(kNoBand.shown());
    } else {
        lblBand->setText(BandText(*band) +
                         (sorter.band() ? QString() : QStringLiteral("\n") + kOtherUnit.shown()));
    }
    const Verdict last = sorter.lastVerdict();
    // No verdict yet shows the dash in the neutral grey.
    lblVerdict->setText(last == Verdict::None ? QString::fromUtf8(kNothing)
                                              : Text(lcr::trend::VerdictText(last)));
    SetColours(lblVerdict, VerdictColour(last));
    const lcr::trend::SortTally& tally = sorter.tally();
    lblPass->setText(QStringLiteral("PASS %1").arg(tally.pass));
    lblHi->setText(QStringLiteral("HI %1").arg(tally.hi));
    lblLo->setText(QStringLiteral("LO %1").arg(tally.lo));
    // Yield to one decimal, or the dash while the tally is empty.
    lblYield->setText(kYield.shown() + QStringLiteral(" ") +
                      (tally.total() == 0
                           ? QString::fromUtf8(kNothing)
                           : QString::number(tally.yieldPercent(), 'f', 1) + QStringLiteral(" %")));
    // The histogram is drawn only when the sorter has a band, as with the verdict colours.
    hstDeviation->setHistogram(sorter.histogram(), sorter.band().has_value());
}

void TFrmTrend::cbFollowChange() {
    mRedraw->start();
}

// Pausing needs no action, since the redraw timer checks the button; unpausing redraws at once
// with all that came in meanwhile.
void TFrmTrend::rbtnPauseClick(bool paused) {
    if (!paused) {
        refresh();
    }
}

void TFrmTrend::chkPartsClick(bool on) {
    // The session takes the setting, then refresh shows what it now holds.
    mSession.setCountOnlyParts(on);
    refresh();
}

void TFrmTrend::rbtnClearClick() {
    // After the session is cleared, refresh shows the empty state.
    mSession.clear();
    refresh();
}

void TFrmTrend::rbtnSaveCsvClick() {
    // Nothing is written when the operator cancels the dialog.
    if (const QString path = AskSavePath(this, kSaveCsvTitle.shown(), QStringLiteral("csv"));
        !path.isEmpty()) {
        saveCsv(path);
    }
}

void TFrmTrend::rbtnSavePictureClick() {
    if (const QString path = AskSavePath(this, kSavePictureTitle.shown(), QStringLiteral("png"));
        !path.isEmpty()) {
        savePicture(path);
    }
}

bool TFrmTrend::saveCsv(const QString& path) {
    // Written whole or not at all: a half-written file would pass for the session.
    QSaveFile file(path);
    // A failed open or commit both report the error and return false; on a failed commit QSaveFile
    // leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly)) {
        ShowSaveError(path, file.errorString());
        return false;
    }
    // WriteCsv hands over its text in pieces; a failed write is not checked here but makes the
    // commit fail.
    lcr::trend::WriteCsv(mSession, [&file](std::string_view text) {
        file.write(text.data(), static_cast<qint64>(text.size()));
    });
    if (!file.commit()) {
        ShowSaveError(path, file.errorString());
        return false;
    }
    return true;
}

bool TFrmTrend::savePicture(const QString& path) {
    // The view is grabbed at its on-screen size; no reason is available on failure, so the message
    // names only the path.
    if (!chtTrend->grab().save(path, "PNG")) {
        ShowSaveError(path, QString());
        return false;
    }
    return true;
}

void TFrmTrend::ShowSaveError(const QString& path, const QString& why) {
    // Reads "Could not write <path>: <reason>", with the path in native separators and the reason
    // left out when empty.
    const QString text = kCouldNotWrite.shown() + QStringLiteral(" ") +
                         QDir::toNativeSeparators(path) +
                         (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    lcr::ShowMessageBox(this, QMessageBox::Warning, kTitle.shown(), text);
}
