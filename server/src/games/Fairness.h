#pragma once

/*
 * Fairness: how every game result is drawn, so that a player can check it.
 *
 * A round's server seed is 32 random bytes from libsodium, drawn before its
 * betting opens; its commitment `hash` is the hex SHA-256 of the seed, shown
 * while betting is open, and the seed itself is published once the result
 * is. The result is a fixed function of the seed, the game's name and the
 * round id: the random stream is the blocks HMAC-SHA256(seed,
 * "<game>:<round id>:<i>") for i = 0, 1, 2, ... laid end to end, and every
 * draw takes the next bytes of it. server/README.md states the formulas and
 * a worked example.
 *
 * A round's stream key is not the seed itself: it is
 * Delay(HMAC-SHA256(seed, salt ‖ M)), where M is the digest of the players'
 * seeds counted in the round (ListDigest), the salt is its epoch's, and Delay
 * is D sequential SHA-256 iterations that take longer than the contribution
 * window, so nobody can know a result before betting closes.
 *
 * In development mode a configured 32-byte seed replaces the random source:
 * a round's seed is then HMAC-SHA256(development seed, "<game>:<round id>").
 */

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gameserver {

struct ServerConfig;

class Fairness {
public:
    static constexpr std::size_t kSeedBytes = 32;

    // The seed of a new round: random, or derived from the development seed
    // when one is configured.
    static std::string NewSeed(const ServerConfig& config, std::string_view game, std::int64_t roundId);
    static std::string DerivedSeed(std::string_view developmentSeed, std::string_view game, std::int64_t roundId);
    // The stream key of a development round no player sent a seed to: the
    // derived seed with the fixed salt (the empty list's digest) and M of the
    // empty list, D = 1. Tests and benchmarks know results ahead by it.
    static std::string DevelopmentStreamKey(std::string_view developmentSeed, std::string_view game,
                                            std::int64_t roundId);
    // Hex SHA-256 of the raw seed bytes.
    static std::string Commitment(std::string_view seed);

    // The stream key of a single-player draw: HMAC-SHA256(key = seed,
    // message = "<client seed hex, lower case>:<nonce>"); the seed itself
    // when the player gave no client seed.
    static std::string MixedKey(std::string_view seed, std::string_view clientSeedHex, std::int64_t nonce);

    // M: SHA-256 over the raw 32-byte values of `sortedHex` (lower-case hex,
    // sorted) laid end to end; the empty list's is SHA-256 of nothing.
    static std::string ListDigest(const std::vector<std::string>& sortedHex);
    // `iterations` times SHA-256 of the previous value, from `bytes`; empty
    // when `stop` is set meanwhile (a server shutting down).
    static std::string Delay(std::string bytes, std::int64_t iterations, const std::atomic<bool>* stop = nullptr);
    // A round's stream key: Delay(HMAC-SHA256(key = seed, message = salt ‖
    // digest), delay), all raw bytes (the salt may be empty).
    static std::string StreamKey(std::string_view seed, std::string_view salt, std::string_view digest,
                                 std::int64_t delay, const std::atomic<bool>* stop = nullptr);
    // The iterations that take about `targetMs` on this core, measured.
    static std::int64_t MeasureDelay(std::int64_t targetMs);

    static std::string ToHex(std::string_view bytes);
    // Exactly 2 × `bytes` hexadecimal digits (either case), else nothing.
    static std::optional<std::string> FromHex(std::string_view hex, std::size_t bytes);

    // The random stream of one round.
    class Stream {
    public:
        Stream(std::string_view seed, std::string_view game, std::int64_t roundId);
        std::uint8_t NextByte();
        // The next 4 bytes as a big-endian unsigned number.
        std::uint32_t Next32();
        // Uniform in [0, n) for n >= 1, by rejection: x < n × floor(2^32 / n).
        std::uint32_t Uniform(std::uint32_t n);

    private:
        void Refill();

        std::string seed;
        std::string prefix;
        std::uint64_t block = 0;
        std::array<std::uint8_t, 32> bytes{};
        std::size_t used = bytes.size();
    };

    // Dragon Tiger ("dragon_tiger"): the card ids 1..52 shuffled by
    // Fisher-Yates from the end (j = uniform(i + 1) for i = 51 .. 1).
    // Dragon's card is deck[0], Tiger's deck[1].
    static std::array<int, 52> ShuffledDeck(std::string_view seed, std::string_view game, std::int64_t roundId);
    // Fun Target ("fun_target"): uniform(10).
    static int FunTargetNumber(std::string_view seed, std::int64_t roundId);
    // Aviator ("aviator"): u = first 52 bits of the stream / 2^52; the crash
    // point is max(1.00, floor(100 × (1 − e) / (1 − u)) / 100). Answered in
    // hundredths (at least 100).
    static std::int64_t AviatorCrashHundredths(std::string_view seed, std::int64_t roundId, double houseEdge);
};

}  // namespace gameserver
