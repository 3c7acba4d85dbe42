/*
 * Pairs each speed row with its caption by position: kSpeedCaptions follows the order of
 * SpeedRows(), so one index serves both tables, and NextSpeed wraps from the last row back to the
 * first.
 */
#include "speed_captions.h"

#include <array>

namespace lcr {

namespace {

// In the order of SpeedRows(): FAST, MEDium, SLOW.
constexpr std::array<LangText, 3> kSpeedCaptions{{
    {"快速", "FAST"},
    {"中速", "MED"},
    {"慢速", "SLOW"},
}};

// Pointer subtraction, so `row` must be an element of SpeedRows() itself and not a copy of one.
std::size_t IndexOf(const SpeedRow& row) {
    return static_cast<std::size_t>(&row - SpeedRows().data());
}

}  // namespace

const LangText* SpeedCaption(std::string_view word) {
    const SpeedRow* row = SpeedByWord(word);
    return row != nullptr ? &kSpeedCaptions.at(IndexOf(*row)) : nullptr;
}

const SpeedRow* SpeedShown(const QString& caption) {
    for (std::size_t i = 0; i < kSpeedCaptions.size(); ++i) {
        if (kSpeedCaptions[i].either(caption)) {
            return &SpeedRows()[i];
        }
    }
    return nullptr;
}

const SpeedRow& NextSpeed(const SpeedRow& row) {
    return SpeedRows()[(IndexOf(row) + 1) % SpeedRows().size()];
}

}  // namespace lcr
