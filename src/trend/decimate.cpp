/*
 * For each pixel column, picks the indices of the lowest and the highest numeric reading within a
 * time window. It walks the series once, between two lowerBound positions, and flushes a column's
 * pair each time the column index changes.
 */
#include "decimate.h"

#include <algorithm>

namespace lcr::trend {

std::vector<std::size_t> DecimateMinMax(const Series& series, std::int64_t fromMs,
                                        std::int64_t toMs, int columns) {
    std::vector<std::size_t> kept;
    if (columns <= 0 || toMs < fromMs) {
        return kept;
    }
    const std::int64_t span = toMs - fromMs + 1;
    const auto first = series.lowerBound(fromMs);
    const auto last = series.lowerBound(toMs + 1);
    const auto indexOf = [&](Series::Iterator it) {
        return static_cast<std::size_t>(it - series.begin());
    };

    std::int64_t column = -1;
    Series::Iterator low;
    Series::Iterator high;
    const auto flush = [&] {
        if (column < 0) {
            return;
        }
        const std::size_t a = indexOf(low);
        const std::size_t b = indexOf(high);
        kept.push_back(std::min(a, b));
        // A column with a single reading, or with all values equal, adds one index only.
        if (a != b) {
            kept.push_back(std::max(a, b));
        }
    };
    for (auto it = first; it != last; ++it) {
        if (it->primaryKindOf() != ValueKind::Number) {
            continue;
        }
        // Example: fromMs 0, toMs 999 and 10 columns give a span of 1000; a reading at 250 ms
        // lands in column 250*10/1000 = 2.
        const std::int64_t at = (series.timeMs(*it) - fromMs) * columns / span;
        if (at != column) {
            flush();
            column = at;
            low = it;
            high = it;
        } else if (it->primary < low->primary) {
            low = it;
        } else if (it->primary > high->primary) {
            high = it;
        }
    }
    flush();
    return kept;
}

}  // namespace lcr::trend
