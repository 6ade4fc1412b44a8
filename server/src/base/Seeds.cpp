/*
 * Makes round seeds, their commitments and the byte stream that draws consume. NewSeed picks a
 * random or derived seed, and MixedKey can blend in a client seed. A Stream turns such a key into
 * HMAC blocks and hands out their bytes in order, so the same key, game, round and sequence of
 * calls give the same numbers.
 */
#include "base/Seeds.h"

#include <sodium.h>

#include "base/Hex.h"
#include "gameserver/ServerConfig.h"

namespace gameserver {

namespace {

std::array<std::uint8_t, 32> Hmac(std::string_view key, std::string_view message)
{
    std::array<std::uint8_t, 32> out{};
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    crypto_auth_hmacsha256_final(&state, out.data());
    return out;
}

}  // namespace

std::string Seeds::NewSeed(const ServerConfig& config, std::string_view game, std::int64_t roundId)
{
    // A development seed that is not exactly 64 hexadecimal digits is passed over, and the seed is
    // random.
    if (!config.developmentSeed.empty()) {
        if (auto key = FromHex(config.developmentSeed, kSeedBytes))
            return DerivedSeed(*key, game, roundId);
    }
    std::string seed(kSeedBytes, '\0');
    randombytes_buf(seed.data(), seed.size());
    return seed;
}

std::string Seeds::DerivedSeed(std::string_view developmentSeed, std::string_view game, std::int64_t roundId)
{
    // Round 7 of "aviator" gives the message "aviator:7".
    std::string message = std::string(game) + ":" + std::to_string(roundId);
    auto digest = Hmac(developmentSeed, message);
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

std::string Seeds::MixedKey(std::string_view seed, std::string_view clientSeedHex, std::int64_t nonce)
{
    if (clientSeedHex.empty())
        return std::string(seed);
    std::string message;
    // Lower-casing A to F makes both spellings of a client seed give one key: "AB12" with nonce 3
    // becomes "ab12:3".
    for (char c : clientSeedHex)
        message.push_back(c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c);
    message += ":" + std::to_string(nonce);
    auto digest = Hmac(seed, message);
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

std::string Seeds::Commitment(std::string_view seed)
{
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(seed.data()), seed.size());
    return ToHex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string Seeds::ToHex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // A plain char may be negative, and shifting it would give a negative index into the
        // digits.
        auto b = static_cast<unsigned char>(c);
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

std::optional<std::string> Seeds::FromHex(std::string_view hex, std::size_t bytes)
{
    if (hex.size() != bytes * 2)
        return std::nullopt;
    std::string out(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) {
        // HexDigit's negative result marks a character that is not a digit, and one such character
        // rejects the whole text.
        int high = HexDigit(hex[2 * i]);
        int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out[i] = static_cast<char>(high * 16 + low);
    }
    return out;
}

Seeds::Stream::Stream(std::string_view seed, std::string_view game, std::int64_t roundId)
    : seed(seed), prefix(std::string(game) + ":" + std::to_string(roundId) + ":")
{
}

void Seeds::Stream::Refill()
{
    // The block number ends the message: "aviator:7:0", then "aviator:7:1". Changing this text
    // would change published results.
    bytes = Hmac(seed, prefix + std::to_string(block++));
    used = 0;
}

std::uint8_t Seeds::Stream::NextByte()
{
    // `used` starts at the array size, so the first call computes block 0.
    if (used == bytes.size())
        Refill();
    return bytes[used++];
}

std::uint32_t Seeds::Stream::Next32()
{
    // Bytes 01 02 03 04 give 0x01020304.
    std::uint32_t x = 0;
    for (int i = 0; i < 4; ++i)
        x = (x << 8) | NextByte();
    return x;
}

std::uint32_t Seeds::Stream::Uniform(std::uint32_t n)
{
    // No bytes are consumed here, so anyone replaying a draw must skip it too.
    if (n <= 1)
        return 0;
    // n × floor(2^32 / n), computed in 64 bits so n = 1 or powers of two fit.
    std::uint64_t limit = static_cast<std::uint64_t>(n) * ((std::uint64_t(1) << 32) / n);
    for (;;) {
        std::uint32_t x = Next32();
        // For n = 6 the limit is 4294967292, so the top four values are redrawn; keeping them
        // would favour the results 0 to 3.
        if (x < limit)
            return x % n;
    }
}

}  // namespace gameserver
