// The five value-entry dialogs against the simulated meter: what each lets
// be typed, what it refuses and what it sends.
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <functional>

#include "connection_fixture.h"

namespace lcr::testing {
namespace {

using Commands = std::vector<std::string>;
using MakeDialog = std::function<std::unique_ptr<ValueDialog>()>;

// Every dialog is built fresh by one of the factories below, so a value or error text left from
// one case never reaches the next, and each dialog is found again only by the object names of its
// controls.
class ValueDialogTest : public ConnectedWindowTest {
  protected:
    // The entry box is the child named edt1 in every member; typed keys and the text read back
    // both go through it.
    static QLineEdit* Edit(ValueDialog& dialog) { return dialog.findChild<QLineEdit*>("edt1"); }
    // The line under the box, lbl2, is where a range refusal is written; an integer that cannot be
    // parsed is reported in a message box instead, so this line stays empty then.
    static QString ErrorLine(ValueDialog& dialog) {
        return dialog.findChild<QLabel*>("lbl2")->text();
    }

    // The factories are const members so that each test's Case can hold a reference to one; they
    // live as long as the fixture, which outlives every case table.
    const MakeDialog kLevel = [] { return std::make_unique<TFrmSet22>(); };
    const MakeDialog kBias = [] { return std::make_unique<TFrmSet33>(); };
    // The frequency member is given the main window's frequency list cb4, so this factory captures
    // the fixture and can only be called while its window exists.
    const MakeDialog kFrequency = [this] {
        return std::make_unique<TFrmSet44>(Find<QComboBox>("cb4"));
    };
    const MakeDialog kNominal = [] { return std::make_unique<TFrmSet55>(); };
    const MakeDialog kTolerance = [] { return std::make_unique<TFrmSet66>(); };
};

TEST_F(ValueDialogTest, EachMemberSendsWhatItsBoundsAllowAndNothingElse) {
    // A confirm ends in one of three ways: the command goes out and the dialog closes, the range
    // is refused on the error line, or the text is refused as no integer in a message box.
    enum class Outcome { Sent, RangeError, NotAnInteger };
    struct Case {
        const MakeDialog& make;
        const char* typed;
        Outcome outcome;
        const char* command;
    };
    // The bounds are inclusive: level 100 to 2000, bias up to 1500, frequency 10 to 100000,
    // tolerance 1 to 50; each bound and its neighbour just outside are typed, for example 99
    // refused and 100 sent for the level.
    const Case cases[] = {
        {kLevel, "99", Outcome::RangeError, nullptr},
        {kLevel, "100", Outcome::Sent, "VOLTage:LEVel 100"},
        {kLevel, "2000", Outcome::Sent, "VOLTage:LEVel 2000"},
        {kLevel, "2001", Outcome::RangeError, nullptr},
        // The point passes the keys; the whole-number conversion refuses it.
        {kLevel, "1.5", Outcome::NotAnInteger, nullptr},
        {kLevel, "", Outcome::NotAnInteger, nullptr},
        {kBias, "0", Outcome::Sent, "BIAS:VOLTage:LEVel 0"},
        {kBias, "1500", Outcome::Sent, "BIAS:VOLTage:LEVel 1500"},
        {kBias, "1501", Outcome::RangeError, nullptr},
        {kFrequency, "9", Outcome::RangeError, nullptr},
        {kFrequency, "10", Outcome::Sent, "FREQuency:CW 10"},
        {kFrequency, "100000", Outcome::Sent, "FREQuency:CW 100000"},
        {kFrequency, "100001", Outcome::RangeError, nullptr},
        // No bounds: sent as typed, even empty.
        {kNominal, "4.7k", Outcome::Sent, "COMParator:TOLerance:NOMinal 4.7k"},
        {kNominal, "", Outcome::Sent, "COMParator:TOLerance:NOMinal "},
        {kTolerance, "0", Outcome::RangeError, nullptr},
        {kTolerance, "1", Outcome::Sent, "COMParator:TOLerance:RANGe 1"},
        {kTolerance, "50", Outcome::Sent, "COMParator:TOLerance:RANGe 50"},
        {kTolerance, "51", Outcome::RangeError, nullptr},
    };
    // Each case makes and shows its own dialog, so the dialog closing on a sent value does not
    // affect the next case.
    for (const Case& c : cases) {
        const std::unique_ptr<ValueDialog> dialog = c.make();
        SCOPED_TRACE(dialog->metaObject()->className() + std::string(" ") + c.typed);
        dialog->show();
        // The trace is cleared after show and before the confirm, so Sent() holds only what this
        // one confirm produced.
        meter->clearTrace();
        // Declared inside the loop so the boxes it collects are only those raised by this case's
        // confirm.
        MessageBoxes boxes;

        TypeAndConfirm(*dialog, c.typed);

        // The typed text stays in the box in every outcome, sent or refused.
        EXPECT_EQ(Edit(*dialog)->text(), c.typed);
        EXPECT_EQ(Sent(), c.command ? Commands{c.command} : Commands{});
        // Only a sent value closes the dialog; both refusals leave it open so the value can be
        // corrected.
        EXPECT_EQ(dialog->isVisible(), c.outcome != Outcome::Sent);
        if (c.outcome == Outcome::Sent) {
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
        }
        EXPECT_EQ(ErrorLine(*dialog),
                  c.outcome == Outcome::RangeError ? "Wrong parameter range！" : "");
        EXPECT_EQ(boxes.texts(),
                  c.outcome == Outcome::NotAnInteger
                      ? QStringList{QString("'%1' is not a valid integer value").arg(c.typed)}
                      : QStringList{});
    }
}

// Keys outside a member's set never reach the box, and every key clears the
// error line; Enter confirms nothing and Cancel sends nothing.
TEST_F(ValueDialogTest, KeysEnterAndCancel) {
    struct Case {
        const MakeDialog& make;
        const char* refused;
        // The box's length limit drops the last character, so "12345" leaves "1234" in a level box
        // and "1234567" leaves "123456" for the frequency.
        const char* longest;  // typed one character too long
    };
    // The sets differ per member: the nominal box takes the point and a lower-case k, as in
    // "1.5k", while the frequency box refuses both.
    const Case cases[] = {
        {kLevel, "a-k ", "12345"},  {kBias, "xM", "12345"},      {kFrequency, ".k", "1234567"},
        {kNominal, "K-e", "1.5kM"}, {kTolerance, "%M", "12345"},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<ValueDialog> dialog = c.make();
        SCOPED_TRACE(dialog->metaObject()->className());
        dialog->show();
        // The error line is filled by hand first, so its clearing by the refused keys can be seen.
        dialog->findChild<QLabel*>("lbl2")->setText("Wrong parameter range！");
        meter->clearTrace();

        QTest::keyClicks(Edit(*dialog), QString::fromUtf8(c.refused));
        EXPECT_EQ(Edit(*dialog)->text(), "");
        EXPECT_EQ(ErrorLine(*dialog), "");

        QTest::keyClicks(Edit(*dialog), QString::fromUtf8(c.longest));
        EXPECT_EQ(Edit(*dialog)->text(), QString::fromUtf8(c.longest).chopped(1));
        // Backspace leaves a text the box accepts, and Return is then pressed on it to show that
        // Enter alone does not confirm.
        QTest::keyClick(Edit(*dialog), Qt::Key_Backspace);
        QTest::keyClick(Edit(*dialog), Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible()) << "Enter confirmed";

        // rbtn1 is the cancel button; it rejects the dialog with text still in the box.
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("rbtn1"), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_TRUE(Sent().empty());
    }
}

TEST_F(ValueDialogTest, CaptionsAndPlacesFollowTheRowTheLanguageAndTheScreen) {
    // Places are given for 120 logical dots per inch and scaled to the screen; at 96 the scale is
    // 0.8, so the 273-wide dialog is expected 218 wide.
    const double scale = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 120.0;
    // Each component is rounded on its own, so a rectangle must match exactly, with no tolerance.
    const auto scaled = [scale](int x, int y, int w, int h) {
        return QRect(qRound(x * scale), qRound(y * scale), qRound(w * scale), qRound(h * scale));
    };
    struct Case {
        const MakeDialog& make;
        const char* unit;
        const char* range;  // nullptr: hidden
        QRect unitPlace;
        QRect okPlace;
        QRect cancelPlace;
    };
    // The members share one layout but for a few places: the level's cancel sits at y 39, the
    // frequency's OK at y 4, and the tolerance's unit label is 22 wide rather than 35.
    const Case cases[] = {
        {kLevel, "mV", "输入范围:(100-2000)", scaled(139, 9, 35, 27), scaled(183, 6, 84, 32),
         scaled(183, 39, 84, 32)},
        {kBias, "mV", "输入范围:(0-1500)", scaled(139, 9, 35, 27), scaled(183, 6, 84, 32),
         scaled(183, 36, 84, 32)},
        {kFrequency, "HZ", "输入范围:(10-100000)", scaled(139, 9, 35, 27), scaled(183, 4, 84, 32),
         scaled(183, 36, 84, 32)},
        {kNominal, "", nullptr, scaled(139, 9, 35, 27), scaled(183, 6, 84, 32),
         scaled(183, 36, 84, 32)},
        {kTolerance, "%", "输入范围:(1-50)", scaled(139, 9, 22, 27), scaled(183, 6, 84, 32),
         scaled(183, 36, 84, 32)},
    };
    // Set before the loop so every dialog below is built with language 0, whose captions are the
    // ones expected.
    gPara.lang = 0;
    for (const Case& c : cases) {
        const std::unique_ptr<ValueDialog> dialog = c.make();
        SCOPED_TRACE(dialog->metaObject()->className());
        EXPECT_EQ(dialog->size(), scaled(0, 0, 273, 75).size());
        EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(Edit(*dialog)->geometry(), scaled(10, 9, 127, 27));
        EXPECT_EQ(dialog->findChild<QLabel*>("lblCB1")->text(), c.unit);
        EXPECT_EQ(dialog->findChild<QLabel*>("lblCB1")->geometry(), c.unitPlace);
        const QLabel* range = dialog->findChild<QLabel*>("lbl1");
        EXPECT_EQ(range->isHidden(), c.range == nullptr);
        if (c.range != nullptr) {
            EXPECT_EQ(range->text(), QString::fromUtf8(c.range));
        }
        const auto* ok = dialog->findChild<QPushButton*>("rbtn9");
        const auto* cancel = dialog->findChild<QPushButton*>("rbtn1");
        EXPECT_EQ(ok->text(), "确定");
        EXPECT_EQ(cancel->text(), "取消");
        EXPECT_EQ(ok->geometry(), c.okPlace);
        EXPECT_EQ(cancel->geometry(), c.cancelPlace);
        // Every label, unit and range text included, must show its text as plain text rather than
        // as rich text.
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
}

// How the tolerance view opens the nominal dialog: its unit set, the value
// in, the typed text back.
TEST_F(ValueDialogTest, TheNominalDialogShowsTheOpenersUnitAndReturnsTheTypedText) {
    // The dialog is run from the stack through Run; the handler below acts on it while Run waits.
    TFrmSet55 dialog;
    dialog.SetUnit("kΩ");
    QString unitShown;
    // The handler runs once the dialog is open, records the unit then shown and confirms 4.7k.
    ValueDialogs dialogs([&](ValueDialog& open) {
        unitShown = open.findChild<QLabel*>("lblCB1")->text();
        TypeAndConfirm(open, "4.7k");
    });

    // Run puts 2.2 in the box, opens the dialog at a place derived from the given point and
    // returns the confirmed text.
    const std::optional<QString> typed = dialog.Run("2.2", QPoint(300, 200));

    EXPECT_EQ(typed, "4.7k");
    EXPECT_EQ(unitShown, "kΩ");
    ASSERT_EQ(dialogs.opened().size(), 1u);
    EXPECT_EQ(dialogs.opened()[0].value, "2.2");
    // The point (300, 200) places the dialog at (180, 220): 120 to the left and 20 lower.
    EXPECT_EQ(dialogs.opened()[0].place, QPoint(180, 220));
    // Confirming sends the nominal command itself; Run hands back the same text as well.
    EXPECT_EQ(Sent(), Commands{"COMParator:TOLerance:NOMinal 4.7k"});
}

}  // namespace
}  // namespace lcr::testing
