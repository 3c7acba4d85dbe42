// ReadOther: the meter's level, bias, frequency, range and speed read back
// into the display panel, as the model table says for the identified model.
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <array>
#include <optional>
#include <string>

#include "conversion_error.h"
#include "lang_text.h"
#include "look.h"
#include "main_window.h"
#include "meter_models.h"
#include "protocol.h"
#include "reading.h"
#include "shared_state.h"
#include "ui_send.h"
#include "value_rules.h"

namespace {

constexpr char kMillivolts[] = "mV";
constexpr char kHertz[] = "Hz";
// Replies of up to this many characters are shown as hertz, unconverted.
constexpr std::size_t kPlainHertzChars = 3;

struct ReadBackControls {
    QComboBox* level;      // cb2
    QComboBox* frequency;  // cb4
    QComboBox* range;      // cb5
    QLabel* biasCaption;   // lbl3
    QLabel* bias;          // bb33
    QLabel* speed;         // LLs8883
};

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The lists are drawn white on black by their look, so the read-back sets no
// colour on them. Programmatic changes are not the operator's choices: the lists' change
// handlers must not send them back to the meter.
void FillList(QComboBox* list, const std::vector<std::string_view>& entries) {
    const QSignalBlocker quiet(list);
    list->clear();
    for (const std::string_view entry : entries) {
        list->addItem(Text(entry));
    }
}

// The entry reading exactly `text` becomes the selection; with none, the list
// shows no selection and no text.
void SelectEntry(QComboBox* list, const QString& text) {
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// The list shows `text`, an entry or not.
void ShowText(QComboBox* list, const QString& text) {
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    list->setEditText(text);
}

struct SpeedCaption {
    std::string_view reply;
    lcr::LangText caption;
};

constexpr std::array<SpeedCaption, 3> kSpeedCaptions{{
    {"FAST", {"快速", "FAST"}},
    {"MEDium", {"中速", "MED"}},
    {"SLOW", {"慢速", "SLOW"}},
}};

// The caption of a speed reply; nullptr for a reply that is no speed word.
const lcr::LangText* SpeedCaptionFor(std::string_view reply) {
    for (const SpeedCaption& s : kSpeedCaptions) {
        if (s.reply == reply) {
            return &s.caption;
        }
    }
    return nullptr;
}

// The free-frequency models answer in plain hertz: "1500" -> "1.5k" (with the
// locale's decimal separator), "120" -> "120". nullopt when a reply of more
// than three characters is not a whole number.
std::optional<QString> FrequencyText(const std::string& reply) {
    if (reply.size() <= kPlainHertzChars) {
        return Text(reply);
    }
    const std::optional<int> hertz = lcr::ParseWholeNumber(reply);
    if (!hertz) {
        return std::nullopt;
    }
    return Text(lcr::HertzText(*hertz)).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// The lists stay locked while the read-back runs and are unlocked again
// however it ends.
class ListsLocked {
  public:
    explicit ListsLocked(const ReadBackControls& controls)
        : mLists{controls.level, controls.frequency, controls.range} {
        for (QComboBox* list : mLists) {
            list->setEnabled(false);
        }
    }
    ~ListsLocked() {
        for (QComboBox* list : mLists) {
            list->setEnabled(true);
        }
    }
    ListsLocked(const ListsLocked&) = delete;
    ListsLocked& operator=(const ListsLocked&) = delete;

  private:
    std::array<QComboBox*, 3> mLists;
};

class ReadBack {
  public:
    ReadBack(const ReadBackControls& controls, QWidget* window)
        : c(controls), mWindow(window), mRow(lcr::ModelRowFor(lcr::gPara.model)) {}

    void run() {
        const ListsLocked locked(c);
        // In this order; a step that gets an empty reply ends the read-back.
        for (const auto step : {&ReadBack::readLevel, &ReadBack::readBias, &ReadBack::readFrequency,
                                &ReadBack::readRange, &ReadBack::readSpeed}) {
            if (!(this->*step)()) {
                return;
            }
        }
    }

  private:
    bool readLevel() {
        const std::string reply = lcr::UiSend(lcr::cmd::kLevelQuery);
        if (reply.empty()) {
            return false;
        }
        const QString level = Text(reply) + kMillivolts;
        switch (mRow.level) {
            case lcr::LevelShown::ReplyAsText:
                FillList(c.level, mRow.levelEntries);
                ShowText(c.level, level);
                break;
            case lcr::LevelShown::EntrySelected:
                FillList(c.level, mRow.levelEntries);
                SelectEntry(c.level, level);
                c.level->setVisible(true);
                break;
            case lcr::LevelShown::Nothing:
                break;
        }
        return true;
    }

    bool readBias() {
        // The caption goes with the value: a model with a bias shows both,
        // whatever model was connected before.
        if (!mRow.hasBias) {
            c.bias->setVisible(false);
            c.biasCaption->setVisible(false);
            return true;
        }
        const std::string reply = lcr::UiSend(lcr::cmd::kBiasQuery);
        if (reply.empty()) {
            return false;
        }
        c.bias->setText(Text(reply) + kMillivolts);
        SetColours(c.bias, Qt::white);
        c.bias->setVisible(true);
        c.biasCaption->setVisible(true);
        return true;
    }

    bool readFrequency() {
        const std::string reply = lcr::UiSend(lcr::cmd::kFrequencyQuery);
        if (reply.empty()) {
            return false;
        }
        switch (mRow.frequency) {
            case lcr::FrequencyShown::Converted: {
                const std::optional<QString> text = FrequencyText(reply);
                if (!text) {
                    ShowNotAnInteger(mWindow, Text(reply));
                    return false;
                }
                // No entries for these models; none of an earlier model's stay.
                FillList(c.frequency, mRow.frequencyEntries);
                ShowText(c.frequency, *text + kHertz);
                break;
            }
            case lcr::FrequencyShown::EntrySelected:
                FillList(c.frequency, mRow.frequencyEntries);
                c.frequency->setVisible(true);
                SelectEntry(c.frequency, Text(reply) + kHertz);
                break;
            case lcr::FrequencyShown::Nothing:
                break;
        }
        return true;
    }

    bool readRange() {
        const std::string reply = lcr::UiSend(lcr::cmd::kRangeQuery);
        if (reply.empty()) {
            return false;
        }
        SelectEntry(c.range, Text(lcr::RangeEntryFor(reply)));
        return true;
    }

    bool readSpeed() {
        const std::string reply = lcr::UiSend(lcr::cmd::kSpeedQuery);
        if (reply.empty()) {
            return false;
        }
        if (const lcr::LangText* caption = SpeedCaptionFor(reply)) {
            c.speed->setText(caption->shown());
        }
        return true;
    }

    ReadBackControls c;
    QWidget* mWindow;
    const lcr::ModelRow& mRow;
};

}  // namespace

void TFrmMain::ReadOther() {
    ReadBack({cb2, cb4, cb5, lbl3, bb33, LLs8883}, this).run();
}
