/*
 * Scales sizes, rectangles and fonts drawn at 120 dpi by the logical dpi of the parent's screen,
 * or of the primary screen without a parent, and by 1 when there is no screen.
 */
#include "design_scale.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "look.h"

namespace {

double ScreenFactor(const QWidget* parent) {
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInch() / DesignScale::kDesignDpi : 1.0;
}

}  // namespace

DesignScale::DesignScale(const QWidget* parent) : mFactor(ScreenFactor(parent)) {}

int DesignScale::operator()(int designPixels) const {
    // At 144 logical dpi the factor is 1.2, so 15 design pixels round to 18.
    return qRound(designPixels * mFactor);
}

QRect DesignScale::operator()(const QRect& design) const {
    return {(*this)(design.left()), (*this)(design.top()), (*this)(design.width()),
            (*this)(design.height())};
}

QFont DesignScale::Font(const char* family, int designPixels) const {
    // At least 1 pixel, so a small design size on a low-dpi screen still gives a font.
    return CjkFont(family, std::max(1, (*this)(designPixels)));
}
