/*
 * Turns a round's secret and public inputs into a stream key, and a stream key into a game result.
 * ListDigest feeds StreamKey, which ends in Delay, and the three game functions expect that key as
 * their `seed`. Nothing is kept between calls, so equal arguments give equal results, except in
 * MeasureDelay, which times the machine. Changing the order or number of bytes drawn changes the
 * results of rounds already published.
 */
#include "games/Fairness.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace gameserver {

std::string Fairness::ListDigest(const std::vector<std::string>& sortedHex)
{
    // Hashes in the order given and does not sort, so the caller's order is part of the digest. An
    // entry that FromHex does not decode adds no bytes.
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
    // Zero or fewer iterations hand the input back unhashed, at whatever length it had.
    if (iterations <= 0)
        return bytes;
    crypto_hash_sha256(value.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Starts at 1 because the hash above was the first iteration. The stop flag is read once per
    // 65,536 iterations, so shorter runs finish regardless; the empty string marks a stopped run,
    // as a finished one gives 32 bytes.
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
    std::string mixed(crypto_auth_hmacsha256_BYTES, '\0');
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(seed.data()), seed.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(mixed.data()));
    return Delay(std::move(mixed), delay, stop);
}

std::int64_t Fairness::MeasureDelay(std::int64_t targetMs)
{
    // 80 ms of hashing, the fastest of three tries, so a moment of other load
    // does not shorten the delay much.
    using Clock = std::chrono::steady_clock;
    constexpr std::int64_t kStep = 1 << 16;
    double best = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string value(kSeedBytes, '\x5a');
        std::int64_t done = 0;
        auto start = Clock::now();
        auto elapsed = Clock::duration::zero();
        while (elapsed < std::chrono::milliseconds(80)) {
            // Each batch continues from the last value, and Delay does exactly kStep hashes, so
            // `done` is exact. At 5,000 hashes per ms, a target of 3,000 ms gives 15,000,000.
            value = Delay(std::move(value), kStep);
            done += kStep;
            elapsed = Clock::now() - start;
        }
        double perMs = static_cast<double>(done) / std::chrono::duration<double, std::milli>(elapsed).count();
        best = std::max(best, perMs);
    }
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(best * static_cast<double>(targetMs)));
}

std::string Fairness::DevelopmentStreamKey(std::string_view developmentSeed, std::string_view game,
                                           std::int64_t roundId)
{
    std::string none = ListDigest({});
    return StreamKey(DerivedSeed(developmentSeed, game, roundId), none, none, 1);
}

std::array<int, 52> Fairness::ShuffledDeck(std::string_view seed, std::string_view game, std::int64_t roundId)
{
    std::array<int, 52> deck{};
    for (int i = 0; i < 52; ++i)
        deck[static_cast<std::size_t>(i)] = i + 1;
    Stream stream(seed, game, roundId);
    // Uniform(i + 1) can pick i itself, leaving that card in place. Stopping at 1 also keeps the
    // unsigned index from wrapping below zero.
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
    // Dropping 12 of 64 bits leaves 52, which a double holds exactly, so u stays below 1 and the
    // division never meets zero. With houseEdge 0.25, u = 0.5 gives 75 / 0.5 = 150, and u = 0
    // gives 75, raised to 100.
    double u = static_cast<double>(first >> 12) / 4503599627370496.0;  // 2^52
    double point = std::floor(100.0 * (1.0 - houseEdge) / (1.0 - u));
    return point < 100.0 ? 100 : static_cast<std::int64_t>(point);
}

}  // namespace gameserver
