#pragma once

/*
 * Rounds: the stored rounds of every game (table `game_rounds`).
 *
 * A round row is made with its seed and commitment before its betting opens
 * and keeps them for good, so any past round can be checked. Creating and
 * drawing are idempotent: whoever comes first (the runner, a request that
 * catches up, a second server) writes, the others find the same row.
 */

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/Statement.h"

namespace gameserver {

class Database;
struct ServerContext;

struct Round {
    std::string game;
    std::int64_t id = 0;
    std::int64_t startsAt = 0;  // milliseconds since the epoch
    std::int64_t endsAt = 0;
    // When betting closes; nothing for rows that never took bets.
    std::optional<std::int64_t> closesAt;
    std::string hash;
    std::string seedHex;  // secret until the round is drawn
    std::optional<std::string> result;
    std::optional<std::int64_t> drawnAt;
    std::optional<std::int64_t> settledAt;
    // Fixed at the close: the counted client seeds (a JSON array of sorted
    // hex texts), their digest M (hex), the salt (hex, may be empty) and the
    // delay the stream key is made with. Rounds drawn before players' seeds
    // were mixed in have none, and their key is the seed.
    std::optional<std::string> contributions;
    std::optional<std::string> digestHex;
    std::string saltHex;
    std::int64_t delay = 0;

    bool Drawn() const { return result.has_value(); }
    // The seed once the result is public, else empty text.
    std::string PublicSeed() const { return Drawn() ? seedHex : std::string(); }
};

class Form;

class Rounds {
public:
    // One of the games whose rounds the runner makes and draws.
    static bool IsRoundGame(std::string_view game);
    // The form's `round_id`: a whole number, else nothing.
    static std::optional<std::int64_t> IdOf(const Form& form);

    // The round, made now with its seed (Epochs::SeedFor) if it is not
    // stored yet; nothing on database trouble. `closesAt` is when it stops
    // taking bets.
    static std::optional<Round> Ensure(const ServerContext& server, Database& database, std::string_view game,
                                       std::int64_t roundId, std::int64_t startsAt, std::int64_t endsAt,
                                       std::int64_t closesAt);
    // Row: the round takes bets now (neither drawn nor settled, its close
    // time ahead by DatabaseClock); Done: it does not, or is not stored.
    // Called inside the bet's transaction, so no draw or settlement can come
    // between the look and the bet.
    static Statement::Result TakesBets(const ServerContext& server, Database& database, std::string_view game,
                                       std::int64_t roundId);
    // Row: found; Done: no such round.
    static Statement::Result Find(Database& database, std::string_view game, std::int64_t roundId, Round& round);
    // Stores the result unless one is stored already, in a transaction of
    // its own (so it is ordered with the bets); false on trouble.
    static bool SetResult(Database& database, std::string_view game, std::int64_t roundId, std::string_view result,
                          std::int64_t now);
    // At a round's close: fixes its players' seeds with the key rule of its
    // epoch (Contributions::Fix). NotReady while the epoch's salt is not.
    enum class Closed { Fixed, NotReady, Trouble };
    static Closed Close(const ServerContext& server, Database& database, std::string_view game, std::int64_t roundId);
    // The stream key of a closed round (raw bytes): Delay(HMAC-SHA256(seed,
    // salt ‖ M)); its seed for a round drawn before seeds were mixed in.
    // This is the slow step; nothing for a round whose list is not fixed.
    // Nothing as well when `stop` is set meanwhile.
    static std::optional<std::string> StreamKey(const Round& round, const std::atomic<bool>* stop = nullptr);

    // Up to `limit` drawn rounds, newest first; nothing on trouble.
    static std::optional<std::vector<Round>> LatestDrawn(Database& database, std::string_view game, int limit);
    // The highest stored round id, or nothing when the game has none.
    static std::optional<std::int64_t> Latest(Database& database, std::string_view game, bool& failed);
};

}  // namespace gameserver
