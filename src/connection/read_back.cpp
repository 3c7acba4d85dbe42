// ReadOther: the meter's level, bias, frequency, range and speed read back
// into the display panel, as the model table says for the identified model.
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <array>
#include <optional>
#include <string>

#include "lang_text.h"
#include "list_texts.h"
#include "look.h"
#include "main_window.h"
#include "meter_models.h"
#include "protocol.h"
#include "shared_state.h"
#include "speed_captions.h"
#include "ui_send.h"

namespace {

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
    explicit ReadBack(const ReadBackControls& controls)
        : c(controls), mRow(lcr::ModelRowFor(lcr::gPara.model)) {}

    // A frequency reply that had to be a whole number and is not one; it ended the read-back.
    const std::optional<QString>& notAnInteger() const { return mNotAnInteger; }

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
        const QString level = lcr::WithUnit(Text(reply), lcr::kMillivolts);
        switch (mRow.level) {
            case lcr::LevelShown::ReplyAsText:
                FillList(c.level, mRow.levelEntries);
                lcr::ShowListText(c.level, level);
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
        c.bias->setText(lcr::WithUnit(Text(reply), lcr::kMillivolts));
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
                const std::optional<QString> text = lcr::FrequencyListText(Text(reply));
                if (!text) {
                    mNotAnInteger = Text(reply);
                    return false;
                }
                // No entries for these models; none of an earlier model's stay.
                FillList(c.frequency, mRow.frequencyEntries);
                lcr::ShowListText(c.frequency, *text);
                break;
            }
            case lcr::FrequencyShown::EntrySelected:
                FillList(c.frequency, mRow.frequencyEntries);
                c.frequency->setVisible(true);
                SelectEntry(c.frequency, lcr::WithUnit(Text(reply), lcr::kHertz));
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
        if (const lcr::LangText* caption = lcr::SpeedCaption(reply)) {
            c.speed->setText(caption->shown());
        }
        return true;
    }

    ReadBackControls c;
    const lcr::ModelRow& mRow;
    std::optional<QString> mNotAnInteger;
};

}  // namespace

bool TFrmMain::ReadBackSettings() {
    ReadBack readBack({cb2, cb4, cb5, lbl3, bb33, LLs8883});
    readBack.run();
    mNotAnInteger = readBack.notAnInteger();
    return !mNotAnInteger;
}

void TFrmMain::ReadOther() {
    ReadBackSettings();
    ShowLateReport();
}
