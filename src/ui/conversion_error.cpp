/*
 * Builds the texts of the two conversion reports and shows them in a critical message box titled
 * with the application's name; each Show function formats through its Text function, so box and
 * text always agree.
 */
#include "conversion_error.h"

#include <QCoreApplication>

#include "plain_text.h"

namespace {

void ShowConversionError(QWidget* parent, const QString& text) {
    lcr::ShowMessageBox(parent, QMessageBox::Critical, QCoreApplication::applicationName(), text);
}

}  // namespace

QString NotAnIntegerText(const QString& text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

void ShowNotAnInteger(QWidget* parent, const QString& text) {
    ShowConversionError(parent, NotAnIntegerText(text));
}

QString NotAFloatText(const QString& text) {
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

void ShowNotAFloat(QWidget* parent, const QString& text) {
    ShowConversionError(parent, NotAFloatText(text));
}
