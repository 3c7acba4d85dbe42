// The trend window: the primary value of the newest series over clock time,
// the running statistics of both parameters, and the sort of the readings
// against the tolerance band of the main window's tolerance view.
#pragma once

#include <QWidget>
#include <array>

#include "trend_session.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class HistogramView;

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

class TFrmTrend : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kDesignWidth = 720;
    static constexpr int kDesignHeight = 420;

    // Follow choices of cbFollow, in list order; 0 ms is everything.
    static constexpr std::array<qint64, 4> kFollowMs = {2 * 60'000, 10 * 60'000, 60 * 60'000, 0};

    // `session` must outlive the window; the main window owns both.
    TFrmTrend(lcr::trend::TrendSession& session, QWidget* parent);

    // The session has changed (a reading, the band): shows the figures at once
    // and redraws the chart once the caller has returned, so that the reading
    // path of the main window does not wait for the drawing. Nothing while hidden.
    void refresh();

    // Write the session's readings as CSV, or the chart as PNG, to `path`.
    // False after telling the operator why not.
    bool saveCsv(const QString& path);
    bool savePicture(const QString& path);

  private slots:
    void cbFollowChange();
    void rbtnPauseClick(bool paused);
    void chkPartsClick(bool on);
    void rbtnClearClick();
    void rbtnSaveCsvClick();
    void rbtnSavePictureClick();

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void BuildWindow();
    QWidget* BuildChart();
    QWidget* BuildStatistics();
    QWidget* BuildSortPanel();
    void SetLang();
    void RedrawChart();
    void ShowStatistics();
    void ShowSort();
    void ShowSaveError(const QString& path, const QString& why);

    lcr::trend::TrendSession& mSession;
    QTimer* mRedraw = nullptr;  // readings that come together draw once

    QComboBox* cbFollow = nullptr;
    QPushButton* rbtnPause = nullptr;
    QCheckBox* chkParts = nullptr;
    QPushButton* rbtnClear = nullptr;
    QPushButton* rbtnSaveCsv = nullptr;
    QPushButton* rbtnSavePicture = nullptr;

    QLabel* lblSeries = nullptr;
    QChartView* chtTrend = nullptr;
    QChart* mChart = nullptr;
    QDateTimeAxis* mTimeAxis = nullptr;
    QValueAxis* mValueAxis = nullptr;
    QLineSeries* mLine = nullptr;
    QLineSeries* mHighLimit = nullptr;
    QLineSeries* mLowLimit = nullptr;
    // Dots by verdict: none, PASS, HI, LO.
    std::array<QScatterSeries*, 4> mDots{};

    // Statistics: a caption row, then the primary and the secondary parameter.
    static constexpr int kStatistics = 6;  // count, last, min, max, mean, std dev
    std::array<QLabel*, kStatistics> mStatCaptions{};
    std::array<QLabel*, 2> mParameterNames{};
    std::array<std::array<QLabel*, kStatistics>, 2> mStatValues{};

    QLabel* lblVerdict = nullptr;
    QLabel* lblBand = nullptr;
    QLabel* lblPass = nullptr;
    QLabel* lblHi = nullptr;
    QLabel* lblLo = nullptr;
    QLabel* lblYield = nullptr;
    HistogramView* hstDeviation = nullptr;
};
