#pragma once
// RoundSeeds: this device's own seed in every round it watches. While a
// game's table is open it sends one contribution per round in the last
// seconds of betting (`fairness/contribute`), so the round's result depends
// on it too. Each round gets 32 fresh random bytes: a value worked out from
// the client seed would be known ahead to the server, which sees that seed
// with every wheel spin. A seed the server counted is kept per player, game
// and round, so VERIFY can find it in the round's published list.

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

    // A fresh seed for a round: 64 lower-case hex digits.
    static std::string Fresh();
    // Sends the seed of the round the game's table shows now, once per
    // round, as a task of `owner`.
    static void Contribute(platform::Behaviour& owner, std::string_view game);
    // The seed the server counted from this device for the round.
    static std::optional<std::string> Sent(std::string_view game, int64_t roundId);
    static void KeepSent(std::string_view game, int64_t roundId, std::string_view seedHex);

    static std::string Key(std::string_view game, int64_t roundId);
};
