// The settings key and the system settings dialog against the simulated
// meter: what the dialog reads when shown, what each choice sends, and the
// keys of the main window around it.
#include <QDialog>

#include "connection_fixture.h"
#include "settings_dialog.h"

namespace lcr::testing {
namespace {

using Commands = std::vector<std::string>;

const Commands kReads = {"SYSTem:BEEPer:STATe?", "SYSTem:STARt?", "SYSTem:APOFf?",
                         "DISPlay:BRIGhtness?"};

// The dialog's four lists, by what they set.
struct Selections {
    QString beeper, powerOn, powerOff, brightness;
    bool operator==(const Selections&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Selections& s) {
    return out << s.beeper << ' ' << s.powerOn << ' ' << s.powerOff << ' ' << s.brightness;
}

QString Selected(const QDialog& dialog, const char* list) {
    return dialog.findChild<QComboBox*>(QString::fromLatin1(list))->currentText();
}

// Chooses `entry` in one of the dialog's lists as the operator does.
void Choose(QDialog& dialog, const char* list, const QString& entry) {
    auto* box = dialog.findChild<QComboBox*>(QString::fromLatin1(list));
    box->showPopup();
    const int index = box->findText(entry);
    ASSERT_GE(index, 0) << list << " offers no " << entry;
    box->view()->setCurrentIndex(box->model()->index(index, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
}

class SettingsDialogTest : public ConnectedWindowTest {
  protected:
    // What the dialog showed and what had been sent when it was open, then
    // what `act` does in it; the dialog is closed with its close button.
    struct Opened {
        bool open = false;
        Commands sentOnOpen;
        Selections shown;
        std::vector<std::string> keysUsable;
        QStringList identification;
        QString language;
        bool languageEnabled = true;
        QSize size;
        QPoint centre;
    };

    Opened OpenSettings(const std::function<void(QDialog&)>& act = {}) {
        Opened opened;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TFrmSetup*>(QApplication::activeModalWidget());
            if (dialog == nullptr || opened.open) {
                return;
            }
            timer.stop();
            opened.open = true;
            opened.sentOnOpen = Sent();
            opened.shown = {Selected(*dialog, "c3"), Selected(*dialog, "c2"),
                            Selected(*dialog, "c4"), Selected(*dialog, "c5")};
            opened.keysUsable = EnabledKeys();
            for (const char* label : {"Ll1", "Ll2", "Ll3"}) {
                opened.identification.push_back(dialog->findChild<QLabel*>(label)->text());
            }
            const auto* language = dialog->findChild<QComboBox*>("c1");
            opened.language = language->currentText();
            opened.languageEnabled = language->isEnabled();
            opened.size = dialog->size();
            opened.centre = dialog->geometry().center();
            if (act) {
                act(*dialog);
            }
            QTest::mouseClick(dialog->findChild<QAbstractButton*>("btn2"), Qt::LeftButton);
        });
        timer.start();
        Click("rbtn8");
        return opened;
    }
};

TEST_F(SettingsDialogTest, ShowsTheMetersIdentificationAndSettings) {
    gHoldOn = true;
    const Opened opened = OpenSettings();

    ASSERT_TRUE(opened.open);
    EXPECT_FALSE(gHoldOn) << "the settings key ends HOLD";
    EXPECT_EQ(opened.sentOnOpen, kReads) << "queries only, no setting";
    EXPECT_EQ(opened.shown, (Selections{"ON", "Default value", "15 min", "100%"}));
    EXPECT_EQ(opened.identification,
              (QStringList{QString::fromStdString(gPara.showmodel),
                           QString::fromStdString(gPara.sn), QString::fromStdString(gPara.ver)}));
    EXPECT_EQ(opened.identification[0], "QM713");
    EXPECT_EQ(opened.language, "English");
    EXPECT_FALSE(opened.languageEnabled);

    // Drawn at 120 dots per inch, centred on the main window.
    const double scale = window->screen()->logicalDotsPerInch() / 120.0;
    EXPECT_EQ(opened.size, QSize(qRound(357 * scale), qRound(262 * scale)));
    EXPECT_LE((opened.centre - window->geometry().center()).manhattanLength(), 1);
}

// The lists take the meter's answers; an answer a list does not know leaves it.
TEST_F(SettingsDialogTest, TheListsFollowTheMetersAnswers) {
    struct Case {
        const char* beeper;
        const char* start;
        const char* powerOff;
        const char* brightness;
        Selections shown;
    };
    const Case cases[] = {
        {"ON", "LAST", "60", "50", {"ON", "Last value", "60 min", "50%"}},
        {"OFF", "DEFAULT", "OFF", "30", {"OFF", "Default value", "OFF", "30%"}},
        {"OFF", "anything", "5", "70", {"OFF", "Default value", "5 min", "70%"}},
        // Not the meter's words: the starting entries stay.
        {"maybe", "", "7", "45", {"OFF", "Default value", "OFF", "30%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.beeper) + "/" + c.start + "/" + c.powerOff + "/" + c.brightness);
        meter->setReply("SYSTem:BEEPer:STATe?", c.beeper);
        meter->setReply("SYSTem:STARt?", c.start);
        meter->setReply("SYSTem:APOFf?", c.powerOff);
        meter->setReply("DISPlay:BRIGhtness?", c.brightness);
        meter->clearTrace();
        const Opened opened = OpenSettings();
        EXPECT_EQ(opened.sentOnOpen, kReads);
        EXPECT_EQ(opened.shown, c.shown);
    }
}

// Without an answer about the beeper, nothing more is asked.
TEST_F(SettingsDialogTest, AnUnansweredFirstQueryEndsTheReads) {
    meter->setReply("SYSTem:BEEPer:STATe?", "");
    const Opened opened = OpenSettings();
    EXPECT_EQ(opened.sentOnOpen, Commands{"SYSTem:BEEPer:STATe?"});
    EXPECT_EQ(opened.shown, (Selections{"OFF", "Default value", "OFF", "30%"}));
}

// Every choice reaches the meter at once, once; bb1 says when it never powers off.
TEST_F(SettingsDialogTest, EachChoiceIsSentOnceAndTakesEffect) {
    struct Step {
        const char* list;
        const char* entry;
        const char* command;
        const char* bb1;
    };
    const Step steps[] = {
        {"c3", "OFF", "SYSTem:BEEPer:STATe 0", ""},    {"c3", "ON", "SYSTem:BEEPer:STATe 1", ""},
        {"c2", "Last value", "SYSTem:STARt 1", ""},    {"c4", "OFF", "SYSTem:APOFf OFF", "OFF"},
        {"c5", "50%", "DISPlay:BRIGhtness 50", "OFF"}, {"c4", "5 min", "SYSTem:APOFf 5", ""},
    };
    std::vector<Commands> sentPerStep;
    std::vector<QString> bb1PerStep;
    const Opened opened = OpenSettings([&](QDialog& dialog) {
        for (const Step& step : steps) {
            meter->clearTrace();
            Choose(dialog, step.list, QString::fromUtf8(step.entry));
            sentPerStep.push_back(Sent());
            bb1PerStep.push_back(Caption("bb1"));
        }
        meter->clearTrace();
    });
    ASSERT_TRUE(opened.open);
    EXPECT_TRUE(opened.keysUsable.empty()) << "every key is locked while it is open";
    ASSERT_EQ(sentPerStep.size(), std::size(steps));
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(std::string(steps[i].list) + " " + steps[i].entry);
        EXPECT_EQ(sentPerStep[i], Commands{steps[i].command});
        EXPECT_EQ(bb1PerStep[i], QString::fromUtf8(steps[i].bb1));
    }
    EXPECT_TRUE(Sent().empty()) << "closing sends nothing";
    EXPECT_EQ(EnabledKeys(), kKeys);

    // The meter took them: the next opening shows them.
    EXPECT_EQ(OpenSettings().shown, (Selections{"ON", "Last value", "5 min", "50%"}));
}

}  // namespace
}  // namespace lcr::testing
