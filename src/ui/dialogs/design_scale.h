// The dialogs are drawn at 120 dots per inch and follow the resolution of the
// display they open on (the main window keeps its pixels).
#pragma once

#include <QFont>
#include <QRect>

class QWidget;

class DesignScale {
  public:
    static constexpr double kDesignDpi = 120.0;

    // The scale of the screen `parent` is on, or of the primary screen.
    explicit DesignScale(const QWidget* parent);

    int operator()(int designPixels) const;
    QRect operator()(const QRect& design) const;
    QFont Font(const char* family, int designPixels) const;

  private:
    double mFactor;
};
