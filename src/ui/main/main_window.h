// The main window: the black display panel on the left, the port list and the
// meter's keys on the right. Borderless, laid out in fixed pixel places.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "port_combo_box.h"
#include "reading_bridge.h"
#include "rz_button.h"
#include "tolerance.h"
#include "trend_session.h"

class QAction;
class QTimer;
class QCloseEvent;
class QComboBox;
class QFrame;
class QLabel;
class QMouseEvent;
class QPushButton;
class TFrmTrend;

class TFrmMain : public QWidget {
    Q_OBJECT

    // TFrmMain's methods live in one file per concern; each group below names its file.

  public:
    static constexpr int kClientWidth = 777;
    static constexpr int kClientHeight = 348;
    // Item data role of c1 holding the device path (QByteArray) its entry opens.
    static constexpr int kDeviceRole = Qt::UserRole;

    // ---- main_window.cpp: the shell: start-up, port list, captions, SetBtn, the
    // button frame, moving ----

    explicit TFrmMain(QWidget* parent = nullptr);

    void GetPara();
    void SetMainLang();
    void SavePara();
    void GetCom();
    // Enables or disables every TRzButton together (not rbtnq, not the lists);
    // while the meter is lost, true enables rbtn1 only.
    void SetBtn(bool Flag);
    // Waits `ms` milliseconds with the window's events running.
    void DelayResponsive(int ms);

    // The device path of the port chosen in c1 ("/dev/ttyUSB0", or a link in
    // ports/), empty when none is chosen.
    std::string SelectedPortDevice() const;

    // The widget whose mouse-down moves the window when the mouse is pressed at
    // `pos` (window coordinates): this window, Panel1 or LLs888; nullptr for a
    // press on any other control.
    const QWidget* MoveHandleAt(QPoint pos) const;

  private slots:
    void FormCreate();
    void c1DropDown();
    void c1Click(int index);
    void rbtnQClick();
    void tact1Execute();
    void FormMouseDown();
    void Panel1MouseDown();
    void LLs888MouseDown();

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void BuildWindow();
    void BuildKeys();
    void BuildDisplayPanel();
    TRzButton* MakeKey(const char* name, const QString& caption, const QRect& place);
    void StartMove();

    // The handlers act only while a meter is connected.
    static bool MeterConnected();

    // The frame every key handler runs in: HOLD ends, every key is locked
    // until the handler ends, whichever way it ends; then a report the handler
    // met on the way is shown, with the keys usable again.
    class ButtonFrame {
      public:
        explicit ButtonFrame(TFrmMain& window);
        ~ButtonFrame();
        ButtonFrame(const ButtonFrame&) = delete;
        ButtonFrame& operator=(const ButtonFrame&) = delete;

        bool connected() const { return MeterConnected(); }

      private:
        TFrmMain& mWindow;
    };

    // A conversion error met while the keys were locked, shown once they are
    // usable again: a text that should have been a whole number.
    std::optional<QString> mNotAnInteger;
    void ShowLateReport();

    // ---- src/connection/connection.cpp: connect, disconnect, close ----

  public:
    void startPortThread();

  private slots:
    void rbtn1Click();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // How a click on rbtn1 leaves the window: disconnected (only connect and
    // close usable), connected after an early end, or connected with the
    // settings read back.
    enum class ClickEnd { Disconnected, ConnectedEarly, Connected };
    ClickEnd RunConnectButton();
    ClickEnd ConnectSequence();
    ClickEnd ConnectToMeter();
    ClickEnd DisconnectSequence();
    bool IdentifyMeter();
    // The connect key's frame around `step`: every key locked while it runs.
    void RunInConnectFrame(ClickEnd (TFrmMain::*step)());
    void EndButtonFrame(ClickEnd end);
    void FormCloseQuery();
    void ReleaseWorker();

    // ---- src/connection/port_watch.cpp: a lost meter's port watched for, and
    // connected again by the window itself ----

  private slots:
    void CheckPortBack();

  private:
    void StartPortWatch();
    void StopPortWatch();
    void Reconnect();

    // ---- src/connection/read_back.cpp: the meter's settings read back ----

  public:
    // The read-back, with a conversion error reported at once.
    void ReadOther();

  private:
    // The read-back. False when it ended at a reply that is no whole number;
    // the report of it waits for ShowLateReport.
    bool ReadBackSettings();

    // ---- reading_display.cpp: the live reading on the display panel ----

  private slots:
    void ShowReading(const lcr::ReadingParts& parts);
    void PortLost();

    // ---- function_keys.cpp: the measurement function ----

  private slots:
    void rbtn2Click();
    void rbtn3Click();
    void rbtn4Click();
    void rbtn5Click();
    void rbtn6Click();

  private:
    void ChangePrimaryFunction(std::string_view word);

    // ---- test_signal.cpp: test frequency, level, bias, range and speed ----

  private slots:
    void cb4Change();
    void cb4DblClick();
    void cb2Change();
    void cb2DblClick();
    void bb33DblClick();
    void cb5Change();
    void RzButton1Click();
    // ---- trend_key.cpp: the TREND key and what the trend window is given ----

  public:
    // The tolerance view has changed what it shows; the trend judges against it
    // from now on. Each reading checks it too.
    void ToleranceViewChanged();

  private slots:
    void rbtnTrendClick();

  private:
    void AddToTrend(const lcr::ReadingParts& parts);

    // ---- reading_modes.cpp: NULL, HOLD, and the MAX, MIN and AVG recordings ----

  private slots:
    void rbtn7Click();
    void rbtn10Click();
    void rbtn12Click();
    void rbtn13Click();
    void rbtn14Click();
    // The worker's recorded value, shown in bb2 while a recording is on.
    void ShowRecordedValue(const std::string& reply);

  private:
    // `word` is the mode as bb3 names it: "MAX", "MIN" or "AVG".
    void SwitchRecording(std::string_view word);

    // ---- tolerance_view.cpp: the comparator's nominal value and tolerance ----

  public:
    // As shown: the nominal value with its unit ("1kΩ") and the tolerance ("5%").
    QString NominalShown() const;
    QString ToleranceShown() const;

  private slots:
    void rbtn101Click();
    void bb55DblClick();
    void cb6DblClick();
    void cb6Change(int index);

  private:
    bool ReadNominal();

    // ---- settings_key.cpp: the system settings dialog ----

  private slots:
    void rbtn8Click();

    // ---- controls and the worker ----

  private:
    // The worker is declared after the bridge, so it is stopped and joined
    // before the bridge it reports to goes away.
    std::unique_ptr<ReadingBridge> mBridge;
    std::unique_ptr<lcr::TsmThread> mWorker;
    // From the moment "SYSTem:REMote:INT" is sent until "SYSTem:LOCal" is.
    bool mMeterRemote = false;
    // The window was asked to close; the program ends with it, so a click
    // still running beneath the close ends at its next step.
    bool mClosing = false;
    // The connected meter's port hung up; "LOST" is shown until the port is
    // back and connected again, or the operator disconnects.
    bool mPortLost = false;
    QTimer* mPortWatch = nullptr;  // checks every second while the meter is lost

    // Right part.
    PortComboBox* c1 = nullptr;
    TRzButton* rbtn1 = nullptr;
    TRzButton* rbtn10 = nullptr;
    TRzButton* rbtn4 = nullptr;
    TRzButton* rbtn8 = nullptr;
    TRzButton* rbtn2 = nullptr;
    TRzButton* rbtn7 = nullptr;
    TRzButton* rbtn101 = nullptr;
    TRzButton* rbtn3 = nullptr;
    TRzButton* rbtn12 = nullptr;
    TRzButton* RzButton1 = nullptr;
    TRzButton* rbtn6 = nullptr;
    TRzButton* rbtn13 = nullptr;
    TRzButton* rbtn5 = nullptr;
    TRzButton* rbtn14 = nullptr;
    QPushButton* rbtnq = nullptr;
    QPushButton* rbtnTrend = nullptr;
    QAction* tact1 = nullptr;

    // Display panel.
    QFrame* Panel1 = nullptr;
    QLabel* LLs888 = nullptr;
    QLabel* LLs8881 = nullptr;
    QLabel* LLs8882 = nullptr;
    QLabel* LLs8883 = nullptr;
    QLabel* lbl4 = nullptr;
    QComboBox* cb4 = nullptr;
    QLabel* lbl2 = nullptr;
    QComboBox* cb2 = nullptr;
    QLabel* lbl5 = nullptr;
    QComboBox* cb5 = nullptr;
    QLabel* lbl3 = nullptr;
    QLabel* bb33 = nullptr;
    QLabel* lbl55 = nullptr;
    QLabel* bb55 = nullptr;
    QLabel* lbl66 = nullptr;
    QComboBox* cb6 = nullptr;
    QLabel* LLs2 = nullptr;
    QLabel* LLs1 = nullptr;
    QLabel* LLs3 = nullptr;
    QLabel* LLs4 = nullptr;
    QLabel* LLs5 = nullptr;
    QLabel* LLs6 = nullptr;
    QFrame* shp2 = nullptr;
    QLabel* bb1 = nullptr;
    QLabel* bb2 = nullptr;
    QLabel* bb3 = nullptr;

    // The readings shown, kept for the trend window whether it is open or not.
    // The window is made on the first press of its key and, as a child, outlives
    // the session only while it is being destroyed.
    lcr::trend::TrendSession mTrendSession;
    lcr::trend::ShownBand mShownBand;
    TFrmTrend* FrmTrend = nullptr;
};
