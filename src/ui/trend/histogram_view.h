// The histogram of deviations from the nominal: one bar per tenth of the
// tolerance out to twice the tolerance, and a bar each end for the rest.
#pragma once

#include <QWidget>

#include "sorting.h"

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
