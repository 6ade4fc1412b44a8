#pragma once

/*
 * Contributions: the players' own seeds mixed into every round (table
 * `fairness_contributions`).
 *
 * A player sends at most one client seed (32 bytes, hex) per round, by
 * `fairness/contribute` or with a bet. It counts only while the round takes
 * bets and at most kWindowMs before its betting closes; the look at the
 * round and the insert are one transaction holding the round's row, so the
 * close, which takes the same row, either sees a contribution or it was
 * refused. At the close the list is fixed on the round (`contributions`, the
 * sorted hex texts, and `digest` M = SHA-256 of their raw bytes in that
 * order, Fairness::ListDigest) and never changes again.
 */

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/Reply.h"

namespace gameserver {

class Database;
class Form;
struct ServerContext;

class Contributions {
public:
    // Seeds count in the last this-many milliseconds of betting.
    static constexpr std::int64_t kWindowMs = 2000;

    static constexpr const char* kMalformed = "The client seed must be 64 hexadecimal digits";
    static constexpr const char* kReplayed = "You have already sent a seed for this round";
    static constexpr const char* kTooEarly = "Seeds count only in the last 2 seconds before betting closes";
    static constexpr const char* kTooLate = "Betting is closed: your seed was not counted for this round";
    static constexpr const char* kCounted = "Your seed is counted in this round";

    // The lower-case text of a well-formed client seed, else nothing.
    static std::optional<std::string> Normalised(std::string_view hex);

    // Counts `clientSeedHex` (well formed) for the player in the round;
    // nothing when counted, else the refusal to show.
    static std::optional<Reply> Add(const ServerContext& server, Database& database, std::string_view game,
                                    std::int64_t roundId, std::int64_t userId, std::string_view clientSeedHex);

    // For a bet's reply: the optional `client_seed` of the form counted for
    // the round, and `contribution` set to what became of it. A malformed one
    // is the refusal to give instead of placing the bet.
    static std::optional<Reply> CheckBetField(const Form& form);
    static void AddFromBet(const ServerContext& server, Database& database, const Form& form, std::string_view game,
                           std::int64_t roundId, std::int64_t userId, Reply& reply);

    // Fixes the round's list and digest at its close, unless fixed already;
    // false on trouble. `saltHex` and `delay` are stored beside them: what
    // the round's stream key is made with.
    static bool Fix(Database& database, std::string_view game, std::int64_t roundId, std::string_view saltHex,
                    std::int64_t delay);

    // The counted seeds of rounds `first` .. `last` of a game, sorted; nothing
    // on trouble.
    static std::optional<std::vector<std::string>> Counted(Database& database, std::string_view game,
                                                           std::int64_t first, std::int64_t last);

    // `fairness/contribute` (`userid`, `game`, `round_id`, `client_seed`).
    static Reply Contribute(const ServerContext& server, Database& database, const Form& form);
};

}  // namespace gameserver
