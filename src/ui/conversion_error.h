// The report for a text that had to be read as a whole number and is not one.
// Dialogs that read typed numbers use it as well.
#pragma once

#include <QString>

class QWidget;

// The report's text: "'exec err' is not a valid integer value".
QString NotAnIntegerText(const QString& text);

// Shows that report in a modal error box over `parent`.
void ShowNotAnInteger(QWidget* parent, const QString& text);
