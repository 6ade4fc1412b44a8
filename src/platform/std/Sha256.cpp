/*
 * Hashes raw bytes through libsodium and converts between bytes and hexadecimal text, keeping no
 * state between calls. Digests stay binary until Hex spells them out.
 */
#include "platform/std/Sha256.h"

#include <sodium.h>

namespace platform {

Sha256::Digest Sha256::Of(std::string_view bytes) {
    Digest digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return digest;
}

// The init, update and final steps accept a key of any length, where libsodium's one-call form
// expects exactly 32 bytes.
Sha256::Digest Sha256::Hmac(std::string_view key, std::string_view message) {
    Digest digest{};
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    crypto_auth_hmacsha256_final(&state, digest.data());
    return digest;
}

// Each round hashes the previous 32 raw bytes, not their hex text. With times at zero or below,
// start comes back unchanged.
Sha256::Digest Sha256::Repeated(const Digest& start, int64_t times) {
    Digest value = start, next{};
    for (int64_t i = 0; i < times; ++i) {
        crypto_hash_sha256(next.data(), value.data(), value.size());
        value = next;
    }
    return value;
}

std::string Sha256::Hex(const Digest& digest) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (uint8_t byte : digest) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

std::optional<std::string> Sha256::FromHex(std::string_view hex) {
    // The even length keeps hex[i + 1] below in range. Empty text passes and gives an empty
    // string, not nullopt.
    if (hex.size() % 2 != 0) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = nibble(hex[i]), low = nibble(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // "4f" gives 4 * 16 + 15 = 79.
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

} // namespace platform
