#pragma once
// Utf8: the few UTF-8 steps the toolkit needs (text fields move their caret by
// code points, character limits and text estimates count code points).
// Malformed bytes count as one code point each, so nothing ever loops or
// reads past the end.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::utf8 {

// Decodes the code point at byte i and advances i past it. Returns false at
// the end of the text. A malformed sequence yields U+FFFD and one byte.
inline bool Next(std::string_view s, size_t& i, char32_t& cp) {
    if (i >= s.size()) return false;
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra == 0) {
        cp = c;
        ++i;
        return true;
    }
    cp = 0xFFFD;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return true;
    }
    char32_t value = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return true;
        }
        value = (value << 6) | (cc & 0x3F);
    }
    cp = value;
    i += static_cast<size_t>(extra) + 1;
    return true;
}

inline size_t Count(std::string_view s) {
    size_t n = 0, i = 0;
    char32_t cp;
    while (Next(s, i, cp)) ++n;
    return n;
}

// Byte offset of the code point that starts before byte i.
inline size_t Previous(std::string_view s, size_t i) {
    if (i == 0) return 0;
    size_t j = i - 1;
    while (j > 0 && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80 && i - j < 4) --j;
    // Only accept the lead byte if it really spans up to i; otherwise step one byte.
    size_t k = j;
    char32_t cp;
    if (Next(s, k, cp) && k == i) return j;
    return i - 1;
}

inline void Append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace platform::utf8
