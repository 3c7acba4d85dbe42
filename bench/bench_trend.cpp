// The trend with a day of readings (two a second for 24 hours: 172,800):
//  1. the memory the session keeps for them;
//  2. the time to add one reading, beside the time the main window takes to
//     show it (the whole reading path, trend included);
//  3. the time to redraw the trend window for each followed span, beside the
//     same window with 1,000 readings and beside a chart handed every reading.
//
// Usage: bench_trend [readings, default 172800]
#include <malloc.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLineSeries>
#include <QPixmap>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "main_window.h"
#include "reading.h"
#include "trend_session.h"
#include "trend_window.h"

namespace {

using Clock = std::chrono::steady_clock;
using lcr::trend::TrendSession;

constexpr std::chrono::milliseconds kPeriod{500};
const lcr::trend::MeterIdentity kMeter{"QM713", "SIM00001"};

// A 100 nF part warming up and drifting, with noise, as the meter would show it.
lcr::ReadingParts DayReading(int i) {
    const double nanofarads =
        100.0 + 0.8 * std::sin(i / 5000.0) + 0.05 * std::sin(i * 12.9898) + (i % 7919 == 0 ? 3 : 0);
    char reply[64];
    std::snprintf(reply, sizeof reply, "Cs,%.3fnF,D,%.4f", nanofarads,
                  0.0003 + 0.0001 * std::sin(i / 100.0));
    return lcr::GetPV(reply);
}

TrendSession::Clock::time_point DayStart() {
    return TrendSession::Clock::now() - kPeriod * 172'800;
}

// Small blocks and the large ones malloc maps on their own.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct Spread {
    double meanUs;
    double p99Us;
    double worstUs;
};

Spread SpreadOf(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double u : us) {
        sum += u;
    }
    return {sum / static_cast<double>(us.size()), us[us.size() * 99 / 100], us.back()};
}

double MicrosSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void Fill(TrendSession& session, int readings) {
    const auto start = DayStart();
    for (int i = 0; i < readings; ++i) {
        session.add(DayReading(i), kMeter, start + kPeriod * i);
    }
}

// Milliseconds to refresh and paint the window, best of `runs` (the first
// paint after a change of span lays out the axes).
double RedrawMs(TFrmTrend& window, int runs = 15) {
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        window.refresh();
        QApplication::processEvents();  // the chart is redrawn here
        const QPixmap shot = window.grab();
        best = std::min(best, MicrosSince(start) / 1000.0);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const int readings = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 172'800;

    // 1. Memory, before anything else takes the heap.
    std::printf("readings: %d (%.1f h at two a second)\n", readings, readings / 7200.0);
    std::vector<double> addUs;
    addUs.reserve(static_cast<std::size_t>(readings));
    const std::size_t heapBefore = HeapInUse();
    auto day = std::make_unique<TrendSession>();
    const auto start = DayStart();
    for (int i = 0; i < readings; ++i) {
        const lcr::ReadingParts parts = DayReading(i);
        const auto t0 = Clock::now();
        day->add(parts, kMeter, start + kPeriod * i);
        addUs.push_back(MicrosSince(t0));
    }
    const double heapMb = static_cast<double>(HeapInUse() - heapBefore) / 1e6;
    std::printf("memory: %.2f MB for %d readings (%.1f bytes a reading)\n", heapMb, readings,
                heapMb * 1e6 / readings);

    // 2. Adding a reading, beside the main window's whole reading path.
    const Spread add = SpreadOf(addUs);
    QApplication application(argc, argv);
    TFrmMain main;
    main.show();
    QApplication::processEvents();
    std::vector<double> showUs;
    for (int i = 0; i < 2000; ++i) {
        const lcr::ReadingParts parts = DayReading(i);
        const auto t0 = Clock::now();
        if (!QMetaObject::invokeMethod(&main, "ShowReading", Qt::DirectConnection,
                                       Q_ARG(lcr::ReadingParts, parts))) {
            std::fputs("bench_trend: TFrmMain::ShowReading cannot be called\n", stderr);
            return 1;
        }
        showUs.push_back(MicrosSince(t0));
    }
    const Spread show = SpreadOf(showUs);
    std::printf("add a reading to a day: mean %.2f us, 99th percentile %.2f us, worst %.1f us\n",
                add.meanUs, add.p99Us, add.worstUs);
    std::printf(
        "main window shows a reading (trend included): mean %.1f us, 99th percentile %.1f "
        "us; the trend's share of the mean: %.1f %%\n",
        show.meanUs, show.p99Us, 100.0 * add.meanUs / show.meanUs);

    // 3. Redrawing the window at its design size.
    TFrmTrend window(*day, nullptr);
    window.show();
    QApplication::processEvents();
    TrendSession small;
    Fill(small, 1000);
    TFrmTrend smallWindow(small, nullptr);
    smallWindow.show();
    QApplication::processEvents();
    const char* spans[] = {"last 2 minutes", "last 10 minutes", "last hour", "everything"};
    for (int span = 0; span < 4; ++span) {
        for (TFrmTrend* each : {&window, &smallWindow}) {
            each->findChild<QComboBox*>(QStringLiteral("cbFollow"))->setCurrentIndex(span);
        }
        const double dayMs = RedrawMs(window);
        const double smallMs = RedrawMs(smallWindow);
        std::printf("redraw, %-15s: %6.2f ms with %d readings, %6.2f ms with 1,000 (ratio %.2f)\n",
                    spans[span], dayMs, readings, smallMs, dayMs / smallMs);
    }

    // Every reading handed to a chart of the same size, no thinning.
    QList<QPointF> all;
    const lcr::trend::Series& series = *day->current();
    for (const lcr::trend::TrendPoint& point : series) {
        all.push_back({static_cast<qreal>(series.timeMs(point)), point.primary * 1e9});
    }
    auto* chart = new QChart;
    auto* line = new QLineSeries;
    chart->addSeries(line);
    chart->createDefaultAxes();
    QChartView view(chart);
    view.resize(window.findChild<QChartView*>()->size());
    view.show();
    QApplication::processEvents();
    double naiveMs = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = Clock::now();
        line->replace(all);
        const QPixmap shot = view.grab();
        naiveMs = std::min(naiveMs, MicrosSince(t0) / 1000.0);
    }
    std::printf("a chart handed all %d readings, no thinning: %.1f ms\n", readings, naiveMs);
    return 0;
}
