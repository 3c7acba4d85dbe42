/*
 * Draws the deviation histogram as bars scaled to the tallest bin and coloured pass, high or low,
 * with dotted marks at the nominal and both tolerance limits. setHistogram assigns the histogram
 * to the member and schedules a repaint. paintEvent always draws the background and baseline, and
 * draws bars and marks only when the histogram is judged.
 */
#include "histogram_view.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

using lcr::trend::DeviationHistogram;

const QColor kAxisColour(110, 110, 110);

// "10 %", "-2.5 %": the tolerance's own digits, as the operator set it.
QString PercentText(double percent) {
    return QString::number(percent, 'g', 4) + QStringLiteral(" %");
}

}  // namespace

HistogramView::HistogramView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(120, 80);
}

void HistogramView::setHistogram(const DeviationHistogram& histogram, bool judged) {
    mHistogram = histogram;
    mJudged = judged;
    update();
}

void HistogramView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QFontMetrics metrics(font());
    const int labelHeight = metrics.height();
    // A 4-pixel margin all round, with one text line kept free below the plot for the limit
    // labels.
    const QRect plot = rect().adjusted(4, 4, -4, -4 - labelHeight);
    painter.setPen(kAxisColour);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    if (!mJudged) {
        return;
    }

    constexpr int kBins = DeviationHistogram::kBins;
    const auto& counts = mHistogram.counts();
    // Every bar is scaled to the tallest count; bins with a zero count are skipped, so when the
    // tallest is zero nothing is divided by it.
    const auto tallest = static_cast<double>(*std::max_element(counts.begin(), counts.end()));
    // The two overflow bars stand one bar apart from the rest.
    const double barWidth = plot.width() / (kBins + 2.0);
    const auto barLeft = [&](int bin) {
        // Bin 0 sits in slot 0, the inner bins move one slot right and the last bin two, leaving
        // one empty slot beside each end bin; kBins + 2 slots fill the plot width exactly.
        const int offset = bin == 0 ? 0 : (bin == kBins - 1 ? 2 : 1);
        return plot.left() + (bin + offset) * barWidth;
    };
    const double tolerance = mHistogram.tolerancePercent();
    for (int bin = 0; bin < kBins; ++bin) {
        const auto count = static_cast<double>(counts[static_cast<std::size_t>(bin)]);
        if (count == 0) {
            continue;
        }
        const double centre = (mHistogram.lowEdge(bin) + mHistogram.lowEdge(bin + 1)) / 2;
        // Both end bins always count as outside; an inner bin is outside when its centre lies
        // beyond the tolerance either way.
        const bool outside = bin == 0 || bin == kBins - 1 || std::abs(centre) > tolerance;
        const QColor colour = !outside ? kPassColour : (centre > 0 ? kHiColour : kLoColour);
        const double height = plot.height() * count / tallest;
        painter.fillRect(QRectF(barLeft(bin), plot.bottom() - height, barWidth - 1, height),
                         colour);
    }

    // The nominal and the two limits, marked below the bars.
    const auto xOf = [&](double percent) {
        // A percentage maps to x from bin 1's low edge, one bar width per tolerance /
        // kBinsPerTolerance percent.
        return barLeft(1) + (percent - mHistogram.lowEdge(1)) /
                                (tolerance / DeviationHistogram::kBinsPerTolerance) * barWidth;
    };
    painter.setPen(QPen(kAxisColour, 1, Qt::DotLine));
    for (double percent : {-tolerance, 0.0, tolerance}) {
        const double x = xOf(percent);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom() + 3));
        const QString text = percent == 0 ? QStringLiteral("0") : PercentText(percent);
        painter.drawText(QPointF(x - metrics.horizontalAdvance(text) / 2.0,
                                 plot.bottom() + metrics.ascent() + 3),
                         text);
    }
}
