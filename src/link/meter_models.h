// What each meter model offers: level and frequency choices and a bias or not.
// Rows are data, so a new model is one more row, not one more branch.
#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace lcr {

// A list that shows something is first given exactly the row's entries.
enum class LevelShown {
    ReplyAsText,    // the list's text is the reply + "mV", entry or not
    EntrySelected,  // the entry equal to the reply + "mV", else none; the list made visible
    Nothing,        // queried, not shown; the list untouched
};

enum class FrequencyShown {
    Converted,      // the list's text is the reply in Hz or kHz (the row has no entries)
    EntrySelected,  // the entry equal to the reply + "Hz", else none; the list made visible
    Nothing,        // queried, not shown; the list untouched
};

struct ModelRow {
    std::vector<std::string_view> models;  // exact identification texts
    std::vector<std::string_view> levelEntries;
    LevelShown level;
    bool hasBias;  // queried and shown with its caption; without, both are hidden
    std::vector<std::string_view> frequencyEntries;
    FrequencyShown frequency;
};

// The row of `model` (compared exactly), or the row for a model not in the table.
const ModelRow& ModelRowFor(std::string_view model);

// Whether `model` takes any frequency, shown as the meter answers it, rather
// than a choice of entries: only these have a frequency dialog.
bool TakesFreeFrequency(std::string_view model);

// Range reply -> the range list's entry text ("1000" -> "1kΩ"); others unchanged.
std::string_view RangeEntryFor(std::string_view reply);

}  // namespace lcr
