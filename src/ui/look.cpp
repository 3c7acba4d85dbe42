/*
 * Helpers that give every window the same fonts, colours and labels and keep captions readable.
 * FitCaptions shrinks one shared font for a group until every text fits. KeepSizedToText puts a
 * filter on the labels' parent that resizes the labels whenever a layout request or a show reaches
 * that parent.
 */
#include "look.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <vector>

#include "plain_text.h"

QFont CjkFont(const char* family, int pixels, bool bold) {
    QFont font;
    // The second family is used when the first is not installed.
    font.setFamilies({QString::fromUtf8(family), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void SetColours(QWidget* widget, const QColor& text, const QColor* background) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    if (background != nullptr) {
        palette.setColor(QPalette::Window, *background);
        // Without auto-fill the Window colour is not painted behind the widget.
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, const QRect& place,
                  const LabelLook& look) {
    QLabel* label = lcr::MakeLabel(parent, name, QString::fromUtf8(caption));
    label->setGeometry(place);
    label->setFont(look.font);
    label->setAlignment(look.alignment);
    SetColours(label, look.colour);
    return label;
}

void FitCaptions(std::initializer_list<QLabel*> labels, int pixels) {
    const auto fits = [&labels](const QFont& font) {
        const QFontMetrics metrics(font);
        for (const QLabel* label : labels) {
            // Fits only when the text's right edge lies left of the contents width; a right edge
            // equal to the width counts as too wide.
            if (metrics.boundingRect(label->text()).right() >= label->contentsRect().width()) {
                return false;
            }
        }
        return true;
    };
    // The list must not be empty: the first label's font supplies family and weight for the whole
    // group.
    QFont font = (*labels.begin())->font();
    // Shrinks one pixel at a time and stops at 8 pixels even if the texts still do not fit; from
    // 27 pixels that is at most 19 steps.
    for (font.setPixelSize(pixels); font.pixelSize() > 8 && !fits(font);) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    for (QLabel* label : labels) {
        label->setFont(font);
    }
}

namespace {

// A parent without a layout is told of a child's new size hint, which a new
// text brings, by a LayoutRequest. Texts written while it was hidden are
// fitted when it is shown.
class SizedToText : public QObject {
  public:
    SizedToText(QWidget* parent, std::initializer_list<QLabel*> labels)
        : QObject(parent), mLabels(labels.begin(), labels.end()) {
        Fit();
    }

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
            Fit();
        }
        return false;
    }

  private:
    void Fit() {
        for (QLabel* label : mLabels) {
            // A QPointer turns null when its label is deleted before the parent, so a destroyed
            // label is skipped.
            if (label != nullptr) {
                label->adjustSize();
            }
        }
    }

    std::vector<QPointer<QLabel>> mLabels;
};

}  // namespace

void KeepSizedToText(std::initializer_list<QLabel*> labels) {
    // The filter is owned by the first label's parent and watches only that parent, so the list
    // must not be empty.
    QWidget* parent = (*labels.begin())->parentWidget();
    parent->installEventFilter(new SizedToText(parent, labels));
}

void SetCaption(QWidget* control, const QString& caption) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(caption);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(caption);
    }
}
