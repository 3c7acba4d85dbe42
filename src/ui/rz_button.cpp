#include "rz_button.h"

namespace {

// Flat face with a hover highlight, so the operator sees which key the mouse is on.
constexpr char kLook[] = R"(
QPushButton {
    background-color: palette(button);
    border: 1px solid #a0a0a0;
    border-radius: 2px;
    padding: 0px 2px;
}
QPushButton:enabled:hover {
    background-color: #dcecfc;
    border-color: #3c7fb1;
}
QPushButton:enabled:pressed {
    background-color: #c4e0fc;
}
QPushButton:disabled {
    color: #9a9a9a;
    border-color: #c4c4c4;
}
)";

}  // namespace

TRzButton::TRzButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setStyleSheet(QString::fromLatin1(kLook));
}
