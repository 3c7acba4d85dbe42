// The port list: tells its window each time it is opened, so the window can
// list the ports attached since the last look.
#pragma once

#include <QComboBox>

class PortComboBox : public QComboBox {
    Q_OBJECT

  public:
    using QComboBox::QComboBox;

    void showPopup() override;

  signals:
    void dropDown();
};
