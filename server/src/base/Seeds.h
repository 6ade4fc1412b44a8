#pragma once

/*
 * Seeds: the server seeds behind every drawn result, their commitments and
 * the random stream a result is drawn from, so that a player can check it.
 *
 * A server seed is 32 random bytes from libsodium, drawn before the bets it
 * decides are taken; its commitment `hash` is the hex SHA-256 of the seed,
 * shown meanwhile, and the seed itself is published with the result. The
 * random stream of a draw is the blocks HMAC-SHA256(seed,
 * "<game>:<round id>:<i>") for i = 0, 1, 2, ... laid end to end, and every
 * draw takes the next bytes of it. server/README.md states the formulas and
 * a worked example.
 *
 * In development mode a configured 32-byte seed replaces the random source:
 * a round's seed is then HMAC-SHA256(development seed, "<game>:<round id>").
 */

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gameserver {

struct ServerConfig;

class Seeds {
public:
    static constexpr std::size_t kSeedBytes = 32;

    // The seed of a new round: random, or derived from the development seed
    // when one is configured.
    static std::string NewSeed(const ServerConfig& config, std::string_view game, std::int64_t roundId);
    static std::string DerivedSeed(std::string_view developmentSeed, std::string_view game, std::int64_t roundId);
    // Hex SHA-256 of the raw seed bytes.
    static std::string Commitment(std::string_view seed);

    // The stream key of a single-player draw: HMAC-SHA256(key = seed,
    // message = "<client seed hex, lower case>:<nonce>"); the seed itself
    // when the player gave no client seed.
    static std::string MixedKey(std::string_view seed, std::string_view clientSeedHex, std::int64_t nonce);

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
};

}  // namespace gameserver
