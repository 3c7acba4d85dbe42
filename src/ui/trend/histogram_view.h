// The histogram of deviations from the nominal: one bar per tenth of the
// tolerance out to twice the tolerance, and a bar each end for the rest.
#pragma once

#include <QColor>
#include <QWidget>

#include "sorting.h"

// The verdicts' colours, the same in the histogram, the counts and the chart.
inline constexpr QColor kPassColour(0, 160, 0);
inline constexpr QColor kHiColour(210, 30, 30);
inline constexpr QColor kLoColour(30, 90, 210);

class HistogramView : public QWidget {
    Q_OBJECT

  public:
    explicit HistogramView(QWidget* parent = nullptr);

    // `judged` false: no band, an empty frame.
    void setHistogram(const lcr::trend::DeviationHistogram& histogram, bool judged);
    const lcr::trend::DeviationHistogram& histogram() const { return mHistogram; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    lcr::trend::DeviationHistogram mHistogram;
    bool mJudged = false;
};
