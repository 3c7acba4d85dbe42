/*
 * Holds the table of meter models and looks up rows by exact identification text. Rows builds the
 * table on first use, and ModelRowFor scans it in order, falling back to a row that shows neither
 * list but keeps the bias. TakesFreeFrequency and RangeEntryFor derive their answers from that
 * lookup and from the range table.
 */
#include "meter_models.h"

#include <algorithm>

#include "value_rules.h"

namespace lcr {

namespace {

const std::vector<ModelRow>& Rows() {
    // A function-local static, built once on the first call. Its string_views refer to string
    // literals, which live for the whole program.
    static const std::vector<ModelRow> rows = {
        {{"QM713", "HALDEN 6182"},
         {"100mV", "300mV", "600mV", "1000mV"},
         LevelShown::ReplyAsText,
         true,
         {},
         FrequencyShown::Converted},
        {{"QM711"},
         {"100mV", "300mV", "600mV", "1000mV"},
         LevelShown::EntrySelected,
         true,
         {"100Hz", "120Hz", "1kHz", "10kHz"},
         FrequencyShown::EntrySelected},
        {{"QM712"},
         {"100mV", "300mV", "600mV", "1000mV"},
         LevelShown::EntrySelected,
         true,
         {"100Hz", "120Hz", "1kHz", "10kHz", "40kHz", "100kHz"},
         FrequencyShown::EntrySelected},
        {{"QM710", "HALDEN 6180"},
         {"300mV", "600mV"},
         LevelShown::EntrySelected,
         false,
         {"100Hz", "120Hz", "1kHz", "10kHz", "40kHz", "100kHz"},
         FrequencyShown::EntrySelected},
        {{"QM710B"},
         {"600mV"},
         LevelShown::EntrySelected,
         false,
         {"100Hz", "120Hz", "1kHz", "10kHz"},
         FrequencyShown::EntrySelected},
    };
    return rows;
}

// An identification found in no row still gets its bias queried and shown, but neither list is
// touched.
const ModelRow kUnknownModel{{}, {}, LevelShown::Nothing, true, {}, FrequencyShown::Nothing};

}  // namespace

const ModelRow& ModelRowFor(std::string_view model) {
    for (const ModelRow& row : Rows()) {
        if (std::find(row.models.begin(), row.models.end(), model) != row.models.end()) {
            return row;
        }
    }
    return kUnknownModel;
}

bool TakesFreeFrequency(std::string_view model) {
    return ModelRowFor(model).frequency == FrequencyShown::Converted;
}

std::string_view RangeEntryFor(std::string_view reply) {
    const RangeRow* row = RangeByArgument(reply);
    // A reply with no range row comes back as it is, so the view then points into the caller's
    // reply.
    return row != nullptr ? row->entry : reply;
}

}  // namespace lcr
