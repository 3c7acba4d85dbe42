// The value-entry dialogs: one small borderless dialog in five members that
// differ only in their row (unit, keys, bounds, command, a few pixels). The
// opener puts the current value in, places the dialog at the cursor and runs
// it; on OK the dialog has sent the value to the meter itself.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>
#include <optional>

#include "design_scale.h"
#include "value_rules.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// One member of the family. Places are design pixels at 120 dots per inch.
struct ValueDialogRow {
    const char* name;  // the object name
    const lcr::ValueRule& rule;
    int maxLength;  // the longest text the operator can type into edt1
    int unitWidth;  // lblCB1
    int okTop;      // rbtn9
    int cancelTop;  // rbtn1
};

class ValueDialog : public QDialog {
    Q_OBJECT

  public:
    // The unit beside the value; for the member whose opener knows it (TFrmSet55).
    void SetUnit(const QString& unit);

    // The opener's steps: `value` (without its unit) into edt1, the top left
    // corner 120 px left of and 20 px below `cursor`, the modal run. Returns
    // edt1's text as typed once the value was sent, nothing after Cancel.
    std::optional<QString> Run(const QString& value, QPoint cursor);

  protected:
    ValueDialog(const ValueDialogRow& row, QWidget* parent);

    // Only values within `bounds` are sent; the range line says so.
    void LimitTo(lcr::ValueBounds bounds);
    QString Typed() const;
    // Runs once the value was sent and the dialog has closed with OK.
    virtual void Sent() {}

    bool eventFilter(QObject* watched, QEvent* event) override;

  private slots:
    void rbtn9Click();

  private:
    void Build(const ValueDialogRow& row);
    void FormCreate();
    bool edt1KeyPress(const QKeyEvent& key);

    lcr::ValueRule mRule;
    int mMaxLength;
    DesignScale mScale;

    QLineEdit* edt1 = nullptr;
    QLabel* lblCB1 = nullptr;
    QLabel* lbl1 = nullptr;
    QLabel* lbl2 = nullptr;
    QPushButton* rbtn9 = nullptr;
    QPushButton* rbtn1 = nullptr;
};

// Test level in millivolts.
class TFrmSet22 : public ValueDialog {
    Q_OBJECT

  public:
    explicit TFrmSet22(QWidget* parent = nullptr);
};

// DC bias in millivolts.
class TFrmSet33 : public ValueDialog {
    Q_OBJECT

  public:
    explicit TFrmSet33(QWidget* parent = nullptr);
};

// Test frequency in hertz, for the models that take any frequency; once sent,
// the frequency is shown in `frequencyList` (the main window's cb4).
class TFrmSet44 : public ValueDialog {
    Q_OBJECT

  public:
    explicit TFrmSet44(QComboBox* frequencyList, QWidget* parent = nullptr);

    // The frequencies accepted, in hertz; 0 and 0 for a model that takes none.
    int max0 = 0;
    int min0 = 0;

  protected:
    void Sent() override;

  private:
    QComboBox* mFrequencyList;
};

// Comparator nominal value, sent as typed ("4.7k"); the opener sets the unit.
class TFrmSet55 : public ValueDialog {
    Q_OBJECT

  public:
    explicit TFrmSet55(QWidget* parent = nullptr);
};

// Comparator tolerance in per cent.
class TFrmSet66 : public ValueDialog {
    Q_OBJECT

  public:
    explicit TFrmSet66(QWidget* parent = nullptr);
};
