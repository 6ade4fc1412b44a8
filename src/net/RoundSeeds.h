#pragma once
// RoundSeeds: this device's own seed in every round it watches. While a
// game's table is open it sends one contribution per round in the last
// seconds of betting (`fairness/contribute`), so the round's result depends
// on it too. The seed of a round is HMAC-SHA256(client seed, "<game>:<round
// id>") in hex: fresh each round, and shown to come from the client seed the
// player sees under Settings. A seed the server counted is kept per player,
// game and round, so VERIFY can find it in the round's published list.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Behaviour;
}

class RoundSeeds {
public:
    // Off in tests that must know a development round's result ahead.
    static inline bool sending = true;

    // The seed this device sends to a round (empty without a client seed).
    static std::string For(std::string_view game, int64_t roundId);
    // Sends the seed of the round the game's table shows now, once per
    // round, as a task of `owner`.
    static void Contribute(platform::Behaviour& owner, std::string_view game);
    // The seed the server counted from this device for the round.
    static std::optional<std::string> Sent(std::string_view game, int64_t roundId);
    static void KeepSent(std::string_view game, int64_t roundId, std::string_view seedHex);

    static std::string Key(std::string_view game, int64_t roundId);
};
