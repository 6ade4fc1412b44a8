#include "games/Fairness.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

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

std::string Fairness::NewSeed(const ServerConfig& config, std::string_view game, std::int64_t roundId)
{
    if (!config.developmentSeed.empty()) {
        if (auto key = FromHex(config.developmentSeed, kSeedBytes))
            return DerivedSeed(*key, game, roundId);
    }
    std::string seed(kSeedBytes, '\0');
    randombytes_buf(seed.data(), seed.size());
    return seed;
}

std::string Fairness::DerivedSeed(std::string_view developmentSeed, std::string_view game, std::int64_t roundId)
{
    std::string message = std::string(game) + ":" + std::to_string(roundId);
    auto digest = Hmac(developmentSeed, message);
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

std::string Fairness::DevelopmentStreamKey(std::string_view developmentSeed, std::string_view game,
                                           std::int64_t roundId)
{
    std::string none = ListDigest({});
    return StreamKey(DerivedSeed(developmentSeed, game, roundId), none, none, 1);
}

std::string Fairness::MixedKey(std::string_view seed, std::string_view clientSeedHex, std::int64_t nonce)
{
    if (clientSeedHex.empty())
        return std::string(seed);
    std::string message;
    for (char c : clientSeedHex)
        message.push_back(c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c);
    message += ":" + std::to_string(nonce);
    auto digest = Hmac(seed, message);
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

std::string Fairness::ListDigest(const std::vector<std::string>& sortedHex)
{
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    for (const std::string& hex : sortedHex) {
        auto raw = FromHex(hex, kSeedBytes);
        if (raw)
            crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(raw->data()), raw->size());
    }
    std::string digest(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256_final(&state, reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

std::string Fairness::Delay(std::string bytes, std::int64_t iterations, const std::atomic<bool>* stop)
{
    std::array<unsigned char, crypto_hash_sha256_BYTES> value{};
    if (iterations <= 0)
        return bytes;
    crypto_hash_sha256(value.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    for (std::int64_t i = 1; i < iterations; ++i) {
        crypto_hash_sha256(value.data(), value.data(), value.size());
        if ((i & 0xffff) == 0 && stop && stop->load(std::memory_order_relaxed))
            return {};
    }
    return std::string(reinterpret_cast<const char*>(value.data()), value.size());
}

std::string Fairness::StreamKey(std::string_view seed, std::string_view salt, std::string_view digest,
                                std::int64_t delay, const std::atomic<bool>* stop)
{
    std::string message = std::string(salt) + std::string(digest);
    auto mixed = Hmac(seed, message);
    return Delay(std::string(reinterpret_cast<const char*>(mixed.data()), mixed.size()), delay, stop);
}

std::int64_t Fairness::MeasureDelay(std::int64_t targetMs)
{
    // A quarter of a second of hashing, the fastest of three tries, so a
    // moment of other load does not shorten the delay much.
    using Clock = std::chrono::steady_clock;
    std::int64_t iterations = 1 << 16;
    double best = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string value(kSeedBytes, '\x5a');
        std::int64_t done = 0;
        auto start = Clock::now();
        auto elapsed = Clock::duration::zero();
        while (elapsed < std::chrono::milliseconds(80)) {
            value = Delay(std::move(value), iterations);
            done += iterations;
            elapsed = Clock::now() - start;
        }
        double perMs = static_cast<double>(done) / std::chrono::duration<double, std::milli>(elapsed).count();
        best = std::max(best, perMs);
    }
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(best * static_cast<double>(targetMs)));
}

std::string Fairness::Commitment(std::string_view seed)
{
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(seed.data()), seed.size());
    return ToHex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string Fairness::ToHex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

std::optional<std::string> Fairness::FromHex(std::string_view hex, std::size_t bytes)
{
    if (hex.size() != bytes * 2)
        return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) {
        int high = value(hex[2 * i]);
        int low = value(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out[i] = static_cast<char>(high * 16 + low);
    }
    return out;
}

Fairness::Stream::Stream(std::string_view seed, std::string_view game, std::int64_t roundId)
    : seed(seed), prefix(std::string(game) + ":" + std::to_string(roundId) + ":")
{
}

void Fairness::Stream::Refill()
{
    bytes = Hmac(seed, prefix + std::to_string(block++));
    used = 0;
}

std::uint8_t Fairness::Stream::NextByte()
{
    if (used == bytes.size())
        Refill();
    return bytes[used++];
}

std::uint32_t Fairness::Stream::Next32()
{
    std::uint32_t x = 0;
    for (int i = 0; i < 4; ++i)
        x = (x << 8) | NextByte();
    return x;
}

std::uint32_t Fairness::Stream::Uniform(std::uint32_t n)
{
    if (n <= 1)
        return 0;
    // n × floor(2^32 / n), computed in 64 bits so n = 1 or powers of two fit.
    std::uint64_t limit = static_cast<std::uint64_t>(n) * ((std::uint64_t(1) << 32) / n);
    for (;;) {
        std::uint32_t x = Next32();
        if (x < limit)
            return x % n;
    }
}

std::array<int, 52> Fairness::ShuffledDeck(std::string_view seed, std::string_view game, std::int64_t roundId)
{
    std::array<int, 52> deck{};
    for (int i = 0; i < 52; ++i)
        deck[static_cast<std::size_t>(i)] = i + 1;
    Stream stream(seed, game, roundId);
    for (std::uint32_t i = 51; i >= 1; --i)
        std::swap(deck[i], deck[stream.Uniform(i + 1)]);
    return deck;
}

int Fairness::FunTargetNumber(std::string_view seed, std::int64_t roundId)
{
    Stream stream(seed, "fun_target", roundId);
    return static_cast<int>(stream.Uniform(10));
}

std::int64_t Fairness::AviatorCrashHundredths(std::string_view seed, std::int64_t roundId, double houseEdge)
{
    Stream stream(seed, "aviator", roundId);
    std::uint64_t first = 0;
    for (int i = 0; i < 8; ++i)
        first = (first << 8) | stream.NextByte();
    double u = static_cast<double>(first >> 12) / 4503599627370496.0;  // 2^52
    double point = std::floor(100.0 * (1.0 - houseEdge) / (1.0 - u));
    return point < 100.0 ? 100 : static_cast<std::int64_t>(point);
}

}  // namespace gameserver
