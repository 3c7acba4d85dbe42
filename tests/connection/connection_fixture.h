// The real main window with the simulated meter behind a port in ports/, as
// the operator meets it: the port picked in the list, rbtn1 clicked.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "daily_log.h"
#include "logs.h"
#include "main_window.h"
#include "meter_sim.h"
#include "program_dir.h"
#include "protocol.h"
#include "shared_state.h"
#include "value_dialog.h"

// Texts in failure messages, readable.
inline std::ostream& operator<<(std::ostream& out, const QString& text) {
    return out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text;
}

namespace lcr::testing {

inline const std::vector<std::string> kKeys = {"rbtn1",  "rbtn2",  "rbtn3",   "rbtn4",    "rbtn5",
                                               "rbtn6",  "rbtn7",  "rbtn8",   "rbtn10",   "rbtn12",
                                               "rbtn13", "rbtn14", "rbtn101", "RzButton1"};

// Presses OK on every modal message box as it appears and keeps its text and
// the format it was shown in. `whileOpen` runs first, with the box still open.
class MessageBoxes {
  public:
    explicit MessageBoxes(std::function<void()> whileOpen = {}) : mWhileOpen(std::move(whileOpen)) {
        mTimer.setInterval(20);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { closeOpenBox(); });
        mTimer.start();
    }
    const QStringList& texts() const { return mTexts; }
    const QList<Qt::TextFormat>& formats() const { return mFormats; }

  private:
    void closeOpenBox() {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            mTexts.push_back(box->text());
            mFormats.push_back(box->textFormat());
            if (mWhileOpen) {
                mWhileOpen();
            }
            box->done(QMessageBox::Ok);
        }
    }

    std::function<void()> mWhileOpen;
    QTimer mTimer;
    QStringList mTexts;
    QList<Qt::TextFormat> mFormats;
};

// Acts on each value dialog as it opens modally: `act` types into it and
// confirms or cancels; a dialog still open afterwards is cancelled. Keeps
// which member opened, with what in edt1 and where.
class ValueDialogs {
  public:
    struct Opened {
        QString member;  // "TFrmSet44"
        QString value;   // edt1 as the opener filled it
        QPoint place;
    };

    explicit ValueDialogs(std::function<void(ValueDialog&)> act = {}) : mAct(std::move(act)) {
        mTimer.setInterval(20);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { actOnOpenDialog(); });
        mTimer.start();
    }
    const std::vector<Opened>& opened() const { return mOpened; }

  private:
    void actOnOpenDialog() {
        auto* dialog = qobject_cast<ValueDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        // The dialog's exchange lets events run: no second round meanwhile.
        mTimer.stop();
        mOpened.push_back({QString::fromLatin1(dialog->metaObject()->className()),
                           dialog->findChild<QLineEdit*>("edt1")->text(), dialog->pos()});
        if (mAct) {
            mAct(*dialog);
        }
        if (dialog->isVisible()) {
            dialog->reject();
        }
        mTimer.start();
    }

    std::function<void(ValueDialog&)> mAct;
    QTimer mTimer;
    std::vector<Opened> mOpened;
};

// Types `text` into a dialog's edt1 key by key, then clicks its OK button.
inline void TypeAndConfirm(ValueDialog& dialog, const QString& text) {
    auto* edit = dialog.findChild<QLineEdit*>("edt1");
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::mouseClick(dialog.findChild<QAbstractButton*>("rbtn9"), Qt::LeftButton);
}

class ConnectionTest : public ::testing::Test {
  protected:
    static constexpr char kPortName[] = "sim-meter";
    static constexpr int kWaitMs = 10000;

    void SetUp() override {
        ResetSharedState();
        ASSERT_TRUE(home.isValid());
        SetProgramDir(home.path().toStdString());
        SetLogDir({});
        QLocale::setDefault(QLocale::c());
    }

    void TearDown() override {
        window.reset();  // stops and joins the worker before its meter goes
        meter.reset();
        SetProgramDir({});
    }

    // A fresh meter behind the port link; an earlier meter's link is re-pointed,
    // as when the cable is plugged in again. `beforeLink` runs first, with the
    // new meter not yet behind the link.
    sim::PtyMeter& PlugIn(sim::MeterOptions options,
                          const std::function<void(sim::PtyMeter&)>& beforeLink = {}) {
        meter = std::make_unique<sim::PtyMeter>(std::move(options));
        if (beforeLink) {
            beforeLink(*meter);
        }
        const auto ports = std::filesystem::path(home.path().toStdString()) / "ports";
        std::filesystem::create_directories(ports);
        std::filesystem::remove(ports / kPortName);
        std::filesystem::create_symlink(meter->slavePath(), ports / kPortName);
        return *meter;
    }
    sim::PtyMeter& PlugIn(const std::string& model = "QM713",
                          const std::function<void(sim::PtyMeter&)>& beforeLink = {}) {
        sim::MeterOptions options;
        options.model = model;
        return PlugIn(options, beforeLink);
    }

    // The device path the port list opens for the meter.
    std::string PortDevice() const {
        return (std::filesystem::path(home.path().toStdString()) / "ports" / kPortName).string();
    }

    // The window, shown, with the meter's port picked from the list.
    TFrmMain& OpenWindow() {
        window = std::make_unique<TFrmMain>();
        window->show();
        PickPort();
        return *window;
    }

    // As the operator does: open the list (which lists the ports again), Enter on the entry.
    void PickPort() { ChooseEntry("c1", QString::fromLatin1(kPortName)); }

    // Opens the list and takes `entry` with Enter.
    void ChooseEntry(const char* name, const QString& entry) {
        auto* list = Find<QComboBox>(name);
        list->showPopup();
        const int index = list->findText(entry);
        if (index < 0) {
            throw std::runtime_error(std::string(name) + " does not offer " + entry.toStdString());
        }
        list->view()->setCurrentIndex(list->model()->index(index, 0));
        QTest::keyClick(list->view(), Qt::Key_Return);
    }

    void Click(const char* key) { QTest::mouseClick(Find<QAbstractButton>(key), Qt::LeftButton); }

    // On a label, or on the text of a list.
    void DoubleClick(const char* control) {
        QWidget* target = Find<QWidget>(control);
        if (auto* list = qobject_cast<QComboBox*>(target)) {
            target = list->lineEdit();
        }
        QTest::mouseDClick(target, Qt::LeftButton);
    }

    // A click on rbtn1; returns once its handler has ended.
    void ClickConnectButton() { Click("rbtn1"); }

    void Connect() {
        ClickConnectButton();
        if (Caption("rbtn1") != "DisConnect device") {
            throw std::runtime_error("the connect did not end connected");
        }
    }

    template <typename T>
    T* Find(const char* name) const {
        T* control = window->findChild<T*>(QString::fromLatin1(name));
        if (control == nullptr) {
            throw std::runtime_error(std::string("no control ") + name);
        }
        return control;
    }

    // A label's or button's caption, or a list's text.
    QString Caption(const char* name) const {
        QWidget* control = Find<QWidget>(name);
        if (const auto* button = qobject_cast<QAbstractButton*>(control)) {
            return button->text();
        }
        if (const auto* list = qobject_cast<QComboBox*>(control)) {
            return list->currentText();
        }
        return qobject_cast<QLabel*>(control)->text();
    }

    QStringList Entries(const char* list) const {
        const auto* box = Find<QComboBox>(list);
        QStringList entries;
        for (int i = 0; i < box->count(); ++i) {
            entries.push_back(box->itemText(i));
        }
        return entries;
    }

    std::vector<std::string> EnabledKeys() const {
        std::vector<std::string> enabled;
        for (const std::string& key : kKeys) {
            if (Find<QWidget>(key.c_str())->isEnabled()) {
                enabled.push_back(key);
            }
        }
        return enabled;
    }

    // Today's raw log, without time stamps.
    std::vector<std::string> LogTexts() const {
        return DailyLogTexts(std::filesystem::path(home.path().toStdString()) / "log");
    }

    // What the meter received, the worker's readings left out.
    std::vector<std::string> Sent() const {
        std::vector<std::string> sent;
        for (const std::string& command : meter->commands()) {
            if (command != cmd::kFetch) {
                sent.push_back(command);
            }
        }
        return sent;
    }

    QTemporaryDir home;
    std::unique_ptr<sim::PtyMeter> meter;
    std::unique_ptr<TFrmMain> window;
};

// Where the tests of the keys, lists and dialogs begin: a QM713 plugged in,
// the window open and connected, and the connect's commands out of the trace.
class ConnectedWindowTest : public ConnectionTest {
  protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        PlugIn("QM713");
        OpenWindow();
        Connect();
        meter->clearTrace();
    }
};

}  // namespace lcr::testing
