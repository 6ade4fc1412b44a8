#pragma once

/*
 * RoundGame: what the shared round runner needs to know of a game whose
 * rounds have a fixed length.
 *
 * Round k of a game with length L starts at k × L since the epoch; its id is
 * k. Betting closes at `drawAt` into the round; then the runner draws the result from the round's
 * seed; at `settleAt` it settles the round's bets with the game's payout
 * rule. A game describes itself with one object of static lifetime.
 */

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace gameserver {

class Database;

struct RoundTimes {
    std::int64_t lengthMs;
    // Betting closes and the result is drawn.
    std::int64_t drawAtMs;
    std::int64_t settleAtMs;
    // How long before its start a round is made (with its commitment), for
    // a game whose betting opens as the round starts.
    std::int64_t madeAheadMs = 0;

    std::int64_t RoundAt(std::int64_t nowMs) const
    {
        return nowMs >= 0 ? nowMs / lengthMs : -((-nowMs + lengthMs - 1) / lengthMs);
    }
    std::int64_t StartOf(std::int64_t roundId) const { return roundId * lengthMs; }
};

// The credit of one bet (hundredths) for its choice and stake.
using PayoutRule = std::function<std::int64_t(std::string_view choice, std::int64_t stake)>;

class RoundGame {
public:
    virtual ~RoundGame() = default;

    // The game's name in seeds, streams and tables ("dragon_tiger").
    virtual std::string_view Name() const = 0;
    virtual RoundTimes Times() const = 0;
    // The stored result text of a round, from its stream key (raw bytes;
    // Rounds::StreamKey).
    virtual std::string Draw(std::string_view seed, std::int64_t roundId) const = 0;
    // The payout rule for a drawn result; `database` holds the game's settings.
    virtual PayoutRule Payouts(Database& database, std::string_view result) const = 0;
};

}  // namespace gameserver
