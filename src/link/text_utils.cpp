/*
 * Converts hex digit pairs to bytes, splits text at a separator and trims blanks and control
 * characters from both ends; SplitText relies on TrimText only to decide whether its last item is
 * kept.
 */
#include "text_utils.h"

namespace lcr {

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Any other character counts as 0, so "4G" gives the byte 0x40 rather than a failure.
    return 0;
}

bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

}  // namespace

std::string HexToText(std::string_view hexPairs) {
    std::string text;
    text.reserve(hexPairs.size() / 2);
    for (std::size_t i = 0; i + 1 < hexPairs.size(); i += 2) {
        const int byte = HexDigitValue(hexPairs[i]) * 16 + HexDigitValue(hexPairs[i + 1]);
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
    std::vector<std::string> items;
    // An empty separator would be found at position 0 every time without shortening rest, so the
    // loop would never end; a comma takes its place.
    if (separator.empty()) {
        separator = ",";
    }
    std::string_view rest = text;
    for (auto at = rest.find(separator); at != std::string_view::npos; at = rest.find(separator)) {
        items.emplace_back(rest.substr(0, at));
        rest.remove_prefix(at + separator.size());
    }
    if (!TrimText(rest).empty()) {
        items.emplace_back(rest);
    }
    return items;
}

std::string TrimText(std::string_view text) {
    while (!text.empty() && IsBlankOrControl(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlankOrControl(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

}  // namespace lcr
