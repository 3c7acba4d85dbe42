// The reports for a text that had to be read as a number and is not one, in
// the words the toolkit uses. The read-back, the lists and the dialogs share them.
#pragma once

#include <QString>

class QWidget;

// The report's text: "'exec err' is not a valid integer value".
QString NotAnIntegerText(const QString& text);

// Shows that report in a modal error box over `parent`.
void ShowNotAnInteger(QWidget* parent, const QString& text);

// For a decimal number: "'kHz' is not a valid floating point value".
QString NotAFloatText(const QString& text);
void ShowNotAFloat(QWidget* parent, const QString& text);
