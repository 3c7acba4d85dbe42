// The window's push buttons that SetBtn locks and unlocks together. The close
// button is a plain QPushButton so that it stays usable while these are locked.
#pragma once

#include <QPushButton>

class TRzButton : public QPushButton {
    Q_OBJECT

  public:
    explicit TRzButton(const QString& caption, QWidget* parent);
};
