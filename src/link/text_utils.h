// Small text helpers applied to the meter's replies.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lcr {

// "41420A" -> "AB\n"; an odd digit left at the end is ignored.
std::string HexToText(std::string_view hexPairs);

// Splits at every `separator`; empty inner items are kept, a last item that is
// blank after trimming is dropped. Items are not trimmed.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);

// Removes blanks and control characters (every byte <= 0x20) from both ends.
std::string TrimText(std::string_view text);

}  // namespace lcr
