/*
 * Keeps the rows of `game_rounds` and moves a round through its life. A round is stored with its
 * seed and commitment, takes bets until its close, has the players' seeds fixed to it, yields its
 * stream key, and then gets a result once. The table is the only shared state: the class holds
 * none, and the functions that touch the table use the connection passed in. The insert and the
 * update made here are conditional, so repeating them leaves the first row or result standing.
 */
#include "games/Rounds.h"

#include "base/ServerContext.h"
#include "db/Database.h"
#include "db/DatabaseClock.h"
#include "games/Contributions.h"
#include "games/Epochs.h"
#include "games/Fairness.h"
#include "http/Form.h"

#include <charconv>

namespace gameserver {

namespace {

// Fill reads these columns by position, so a change in order here must be made there too. The
// trailing space lets callers append their WHERE directly.
constexpr const char* kColumns =
    "SELECT game, round_id, starts_at, ends_at, hash, seed, result, drawn_at, settled_at, closes_at, contributions, digest, "
    "salt, delay FROM game_rounds ";

// Sets all fourteen fields, so a reused Round keeps nothing from an earlier row. Null columns
// become nothing, except the salt and delay, which become empty text and 0.
void Fill(const Statement& row, Round& round)
{
    round.game = row.Text(0);
    round.id = row.Int(1);
    round.startsAt = row.Int(2);
    round.endsAt = row.Int(3);
    round.hash = row.Text(4);
    round.seedHex = row.Text(5);
    round.result = row.IsNull(6) ? std::nullopt : std::optional<std::string>(row.Text(6));
    round.drawnAt = row.IsNull(7) ? std::nullopt : std::optional<std::int64_t>(row.Int(7));
    round.settledAt = row.IsNull(8) ? std::nullopt : std::optional<std::int64_t>(row.Int(8));
    round.closesAt = row.IsNull(9) ? std::nullopt : std::optional<std::int64_t>(row.Int(9));
    round.contributions = row.IsNull(10) ? std::nullopt : std::optional<std::string>(row.Text(10));
    round.digestHex = row.IsNull(11) ? std::nullopt : std::optional<std::string>(row.Text(11));
    round.saltHex = row.IsNull(12) ? std::string() : row.Text(12);
    round.delay = row.IsNull(13) ? 0 : row.Int(13);
}

}  // namespace

std::optional<Round> Rounds::Ensure(const ServerContext& server, Database& database, std::string_view game,
                                    std::int64_t roundId, std::int64_t startsAt, std::int64_t endsAt,
                                    std::int64_t closesAt)
{
    Round round;
    auto found = Find(database, game, roundId, round);
    if (found == Statement::Result::Row)
        return round;
    if (found == Statement::Result::Error)
        return std::nullopt;
    // The seed is asked for only after the lookup misses; a stored round keeps the one it has.
    auto seed = Epochs::SeedFor(server, database, game, roundId);
    if (!seed)
        return std::nullopt;
    // Two callers can both miss in the lookup above. The conflict clause lets the later insert
    // succeed without touching the first one's row.
    Statement insert = database.Prepare(
        "INSERT INTO game_rounds(game, round_id, starts_at, ends_at, hash, seed, closes_at) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(game, round_id) DO NOTHING");
    insert.Bind(1, game).Bind(2, roundId).Bind(3, startsAt).Bind(4, endsAt).Bind(7, closesAt);
    insert.Bind(5, Fairness::Commitment(*seed)).Bind(6, Fairness::ToHex(*seed));
    // The row is read back instead of being built from the arguments, so a caller that lost the
    // race returns the winner's seed and times.
    if (!insert.Run() || Find(database, game, roundId, round) != Statement::Result::Row)
        return std::nullopt;
    return round;
}

Rounds::Closed Rounds::Close(const ServerContext& server, Database& database, std::string_view game,
                             std::int64_t roundId)
{
    auto rule = Epochs::KeyRuleFor(server, database, game, roundId);
    if (!rule)
        return Closed::Trouble;
    // Nothing has been written at this point, so the close can simply be tried again once the salt
    // is ready.
    if (!rule->ready)
        return Closed::NotReady;
    return Contributions::Fix(database, game, roundId, rule->saltHex, rule->delay) ? Closed::Fixed : Closed::Trouble;
}

std::optional<std::string> Rounds::StreamKey(const Round& round, const std::atomic<bool>* stop)
{
    auto seed = Fairness::FromHex(round.seedHex, Fairness::kSeedBytes);
    if (!seed)
        return std::nullopt;
    // Without a digest only a drawn round has a key, its plain seed. An undrawn one gives nothing,
    // because its list is not fixed yet.
    if (!round.digestHex)
        return round.Drawn() ? seed : std::nullopt;
    auto digest = Fairness::FromHex(*round.digestHex, Fairness::kSeedBytes);
    // An empty salt is a valid value and must stay distinct from salt text that fails to decode,
    // which ends the call with nothing.
    auto salt = round.saltHex.empty() ? std::optional<std::string>(std::string())
                                      : Fairness::FromHex(round.saltHex, Fairness::kSeedBytes);
    if (!digest || !salt)
        return std::nullopt;
    std::string key = Fairness::StreamKey(*seed, *salt, *digest, round.delay, stop);
    // The raw key is never legitimately empty, so empty text stands for a delay that was ended
    // through `stop`.
    if (key.empty())
        return std::nullopt;
    return key;
}

Statement::Result Rounds::Find(Database& database, std::string_view game, std::int64_t roundId, Round& round)
{
    Statement query = database.Prepare(std::string(kColumns) + "WHERE game = ?1 AND round_id = ?2");
    query.Bind(1, game).Bind(2, roundId);
    auto result = query.Step();
    if (result == Statement::Result::Row)
        Fill(query, round);
    return result;
}

bool Rounds::SetResult(Database& database, std::string_view game, std::int64_t roundId, std::string_view result,
                       std::int64_t now)
{
    Transaction transaction(database);
    if (!transaction.Began())
        return false;
    // The first result stands: a second call matches no row. True therefore does not tell the
    // caller that its own result is the stored one; read the row again for that.
    Statement update = database.Prepare(
        "UPDATE game_rounds SET result = ?3, drawn_at = ?4 WHERE game = ?1 AND round_id = ?2 AND result IS NULL");
    update.Bind(1, game).Bind(2, roundId).Bind(3, result).Bind(4, now);
    return update.Run() && transaction.Commit();
}

Statement::Result Rounds::TakesBets(const ServerContext& server, Database& database, std::string_view game,
                                    std::int64_t roundId)
{
    // Failing to read the clock is an Error, not a Done, so trouble is not mistaken for a closed
    // round.
    auto now = DatabaseClock::Now(server, database);
    if (!now)
        return Statement::Result::Error;
    // The shared lock holds the round open until the bet commits: its draw
    // (an UPDATE of the row) waits for every bet let in.
    Statement query = database.Prepare(
        std::string("SELECT 1 FROM game_rounds WHERE game = ?1 AND round_id = ?2 AND result IS NULL AND settled_at IS NULL "
                    "AND digest IS NULL AND closes_at > ?3")
        + database.RowLock(true));
    // The close is exclusive: with closes_at 5000 a bet at 4999 gets in and one at 5000 does not.
    // A null closes_at compares as unknown, so such a row takes no bets.
    query.Bind(1, game).Bind(2, roundId).Bind(3, *now);
    return query.Step();
}

std::optional<std::vector<Round>> Rounds::LatestDrawn(Database& database, std::string_view game, int limit)
{
    Statement query = database.Prepare(std::string(kColumns)
                                       + "WHERE game = ?1 AND result IS NOT NULL ORDER BY round_id DESC LIMIT ?2");
    query.Bind(1, game).Bind(2, static_cast<std::int64_t>(limit));
    std::vector<Round> rounds;
    for (;;) {
        auto step = query.Step();
        if (step == Statement::Result::Done)
            return rounds;
        if (step == Statement::Result::Error)
            return std::nullopt;
        // Rows are filled in place. If a later step fails, the rounds gathered so far are dropped,
        // so a caller does not get a shortened list as if it were whole.
        Fill(query, rounds.emplace_back());
    }
}

std::optional<std::int64_t> Rounds::Latest(Database& database, std::string_view game, bool& failed)
{
    Statement query = database.Prepare("SELECT MAX(round_id) FROM game_rounds WHERE game = ?1");
    query.Bind(1, game);
    // MAX without grouping yields one row even for a game with no rounds, with null in it. So a
    // missing row is trouble, and null is the plain empty case.
    failed = query.Step() != Statement::Result::Row;
    if (failed || query.IsNull(0))
        return std::nullopt;
    return query.Int(0);
}

bool Rounds::IsRoundGame(std::string_view game)
{
    return game == "dragon_tiger" || game == "fun_target" || game == "aviator";
}

std::optional<std::int64_t> Rounds::IdOf(const Form& form)
{
    const std::string* text = form.Find("round_id");
    // Eighteen digits at most reach 999999999999999999, which fits in 64 bits, so longer text is
    // refused before parsing.
    if (!text || text->empty() || text->size() > 18)
        return std::nullopt;
    std::int64_t id = 0;
    auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), id);
    // The whole text must be used up: "12a" stops at the letter and gives nothing.
    if (failure != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return id;
}

}  // namespace gameserver
