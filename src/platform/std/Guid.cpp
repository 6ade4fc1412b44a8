/*
 * Fills sixteen bytes from two 64-bit random draws, marks them as a version 4 identifier and
 * prints them as hexadecimal text.
 */
#include "platform/std/Guid.h"

#include <algorithm>

namespace platform {

Guid Guid::NewGuid(Random& random) {
    Guid guid;
    for (size_t half = 0; half < 2; ++half) {
        uint64_t bits = random.NextUInt64();
        for (size_t i = 0; i < 8; ++i) {
            // Shifting takes the low byte first on any machine, so equal draws give equal ids
            // everywhere.
            guid.bytes_[half * 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
        }
    }
    // Only the high four bits are replaced: 0xab becomes 0x4b. With the two variant bits below,
    // 122 random bits remain.
    guid.bytes_[6] = static_cast<uint8_t>((guid.bytes_[6] & 0x0f) | 0x40);  // version 4
    guid.bytes_[8] = static_cast<uint8_t>((guid.bytes_[8] & 0x3f) | 0x80);  // RFC 4122 variant
    return guid;
}

std::string Guid::ToString() const {
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < bytes_.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(hex[bytes_[i] >> 4]);
        text.push_back(hex[bytes_[i] & 0x0f]);
    }
    return text;
}

bool Guid::IsEmpty() const {
    return std::all_of(bytes_.begin(), bytes_.end(), [](uint8_t b) { return b == 0; });
}

std::string NewGuid(Random& random) { return Guid::NewGuid(random).ToString(); }

} // namespace platform
