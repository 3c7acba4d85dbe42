#include "conversion_error.h"

#include <QCoreApplication>

#include "plain_text.h"

QString NotAnIntegerText(const QString& text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

void ShowNotAnInteger(QWidget* parent, const QString& text) {
    lcr::ShowMessageBox(parent, QMessageBox::Critical, QCoreApplication::applicationName(),
                        NotAnIntegerText(text));
}
