#include "value_scale.h"

#include <array>
#include <cmath>

namespace lcr::trend {

namespace {

constexpr std::array<ValueScale, 8> kScales = {
    {{-12, "p"}, {-9, "n"}, {-6, "μ"}, {-3, "m"}, {0, ""}, {3, "k"}, {6, "M"}, {9, "G"}}};

}  // namespace

double ValueScale::shown(double value) const {
    // Powers of ten are exact doubles up to 10^22; their inverses are not.
    return exponent < 0 ? value * std::pow(10.0, -exponent) : value / std::pow(10.0, exponent);
}

ValueScale ScaleForMagnitude(double largest) {
    if (!(largest > 0) || !std::isfinite(largest)) {
        return {0, ""};
    }
    // The largest power of ten not above it; the slack keeps an exact power
    // of ten in its own decade whatever log10 rounds it to.
    const int decade = static_cast<int>(std::floor(std::log10(largest) + 1e-12));
    for (auto it = kScales.rbegin(); it != kScales.rend(); ++it) {
        if (decade >= it->exponent) {
            return *it;
        }
    }
    return kScales.front();
}

}  // namespace lcr::trend
