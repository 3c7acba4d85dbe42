/*
 * A fixed English message that names the rejected text, shown in a modal critical box titled with
 * the application's name.
 */
#include "conversion_error.h"

#include <QCoreApplication>
#include <QMessageBox>

QString NotAnIntegerText(const QString& text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

void ShowNotAnInteger(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                    NotAnIntegerText(text), QMessageBox::Ok, parent);
    box.exec();
}
