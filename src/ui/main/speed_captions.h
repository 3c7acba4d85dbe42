// The measuring speed as LLs8883 shows it: one caption per speed row, for the
// read-back and the SPEED key alike.
#pragma once

#include <QString>
#include <string_view>

#include "lang_text.h"
#include "value_rules.h"

namespace lcr {

// The caption for a speed word as the meter answers it ("MEDium" -> "中速" or
// "MED"); nullptr for any other reply.
const LangText* SpeedCaption(std::string_view word);

// The speed that LLs8883's caption names in either language; nullptr for any
// other caption (an empty one before any read-back).
const SpeedRow* SpeedShown(const QString& caption);

// The speed the SPEED key steps to: FAST, MEDium, SLOW, FAST and so on.
const SpeedRow& NextSpeed(const SpeedRow& row);

}  // namespace lcr
