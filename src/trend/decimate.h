// Thinning a long series for drawing without losing what matters on screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "trend_session.h"

namespace lcr::trend {

// The readings of `series` to draw across `columns` pixel columns spanning
// the times fromMs to toMs (ms since the epoch, both included): in every
// column the one with the least and the one with the greatest primary value,
// so that no spike or dip is lost however many readings share a column.
// Readings without a value are left out. Returns indices into the series in
// ascending order, at most 2 × columns of them.
std::vector<std::size_t> DecimateMinMax(const Series& series, std::int64_t fromMs,
                                        std::int64_t toMs, int columns);

}  // namespace lcr::trend
