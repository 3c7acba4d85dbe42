// Texts from the meter, from files and from the operator are data. Every label
// and every message box of the windows is made here and shows its text as the
// characters it holds: taken as markup, a picture reference in a reading would
// make the window open that file, and tags would restyle or resize it.
#pragma once

#include <QMessageBox>
#include <QString>

class QLabel;
class QWidget;

namespace lcr {

// A label on `parent`, named `name`, showing `text` as plain text.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text = {});

// A modal box over `parent` showing `text` as plain text, with one OK button.
void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                    const QString& text);

}  // namespace lcr
