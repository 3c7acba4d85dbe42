// The SI prefix a chart axis or a label shows values with.
#pragma once

#include <string_view>

namespace lcr::trend {

struct ValueScale {
    int exponent = 0;         // values are shown divided by 10^exponent
    std::string_view prefix;  // "p", "n", "μ", "m", "", "k", "M" or "G"

    double shown(double value) const;
};

// The prefix that shows `largest` (a magnitude) from 1 up to, not including,
// 1000; pico below that range, giga above it, none for 0.
ValueScale ScaleForMagnitude(double largest);

}  // namespace lcr::trend
