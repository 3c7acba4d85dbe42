// The look every window shares: the fonts the layouts were drawn for, the
// display colours, the label factory and fitting captions into their boxes.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <initializer_list>

class QLabel;
class QWidget;

inline constexpr QColor kBlack(0, 0, 0);
inline constexpr QColor kWhite(255, 255, 255);
inline constexpr QColor kFuchsia(255, 0, 255);
inline constexpr QColor kAqua(0, 255, 255);
inline constexpr QColor kYellow(255, 255, 0);
inline constexpr QColor kSilver(192, 192, 192);

// The fonts the layout was drawn for, falling back to the CJK font that
// the scripts install, so Chinese captions and readings keep their size.
QFont CjkFont(const char* family, int pixels, bool bold = false);

// The text colour, and the background filled in `background` when one is given.
void SetColours(QWidget* widget, const QColor& text, const QColor* background = nullptr);

struct LabelLook {
    QFont font;
    QColor colour;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
};

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, const QRect& place,
                  const LabelLook& look);

// Fixed-size captions keep their boxes; a group of them whose texts do not all
// fit is drawn a little smaller, all alike, rather than cut off.
void FitCaptions(std::initializer_list<QLabel*> labels, int pixels);

// Labels sized to their text, whoever writes it and whenever: a press beside
// one lands on its parent. The labels share one parent.
void KeepSizedToText(std::initializer_list<QLabel*> labels);

// The caption of a button or a label; other controls have none.
void SetCaption(QWidget* control, const QString& caption);
