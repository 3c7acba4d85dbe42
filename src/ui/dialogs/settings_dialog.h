// The system settings dialog: the connected meter's identification, and its
// beeper, power-on setting, automatic power-off and display brightness. Each
// list reads the meter when the dialog is shown; the operator's choice in a
// list reaches the meter at once, and closing undoes nothing.
#pragma once

#include <QDialog>

#include "design_scale.h"

class QComboBox;
class QLabel;
class QPushButton;
class QShowEvent;

class TFrmSetup : public QDialog {
    Q_OBJECT

  public:
    // Client area at 120 dots per inch.
    static constexpr int kDesignWidth = 357;
    static constexpr int kDesignHeight = 262;

    // `powerOffField` is the main window's status field that says when the
    // meter never powers off by itself. Centred on `mainWindow`.
    TFrmSetup(QLabel* powerOffField, QWidget* mainWindow);

    // Captions and list entries in the language of gPara.lang; each list
    // keeps its selected entry.
    void SetLang();
    // Reads the meter's settings into the lists.
    void getcurr();

  protected:
    void showEvent(QShowEvent* event) override;

  private slots:
    void c2Change(int index);
    void c3Change(int index);
    void c4Change(int index);
    void c5Change(int index);

  private:
    void Build();
    void FormShow();
    QLabel* MakeCaption(const char* name, QPoint designPlace);
    QComboBox* MakeList(const char* name, const QRect& designPlace);

    DesignScale mScale;
    QLabel* mPowerOffField;

    QLabel* L1 = nullptr;
    QLabel* Ll1 = nullptr;
    QLabel* L2 = nullptr;
    QLabel* Ll2 = nullptr;
    QLabel* L3 = nullptr;
    QLabel* Ll3 = nullptr;
    QPushButton* btn2 = nullptr;
    QLabel* lb1 = nullptr;
    QComboBox* c1 = nullptr;
    QLabel* L7 = nullptr;
    QComboBox* c4 = nullptr;
    QLabel* L8 = nullptr;
    QComboBox* c5 = nullptr;
    QLabel* L5 = nullptr;
    QComboBox* c2 = nullptr;
    QLabel* l6 = nullptr;
    QComboBox* c3 = nullptr;
};
