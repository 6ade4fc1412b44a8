/*
 * Serves the tournament requests and moves tournaments through their stored states. Handlers that
 * depend on the current state first call CatchUp, which cancels or settles whatever has come due,
 * and only then read or register. An entry begins as 'registered' in Register and ends as
 * 'refunded' through Cancel or 'finished' through SettleIn, with the money moved in the same
 * transaction as the entry rows. Concurrent callers meet at the tournament's state: Close changes
 * it with a conditional update, and only the caller whose update changed a row pays out.
 * Registering and closing both lock players before the tournament.
 */
#include "promo/Tournaments.h"

#include <cstdio>
#include <string>
#include <vector>

#include "accounts/Players.h"
#include "protection/Protection.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "http/Form.h"
#include "http/Reply.h"
#include "promo/PromoDays.h"
#include "wallet/Balances.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

// An ended tournament waits this long at most for the bets of its last
// rounds to be settled before it is ranked on what is settled.
constexpr std::int64_t kSettleGraceSeconds = 600;
// The two caps differ in what they count: this one limits players in the winners' table, the next
// one limits tournaments or tickets in the other lists.
constexpr std::int64_t kRankingSize = 50;
constexpr std::int64_t kListCap = 100;

// Read and MyTournaments fill this by position, so the order of the fields is part of their
// contract. Swapping two integer fields here would still compile and silently mix up, say, the fee
// and the prize pool.
struct Tournament {
    std::int64_t id = 0;
    std::string game, gameName, gameId;
    std::int64_t fee = 0, prizePool = 0, startsAt = 0, endsAt = 0, minPlayers = 0, maxPlayers = 0;
    std::string state;
};

// Read picks these columns by index, so a column added or moved here needs the same change there
// and in Tournament.
constexpr const char* kColumns =
    "id, game, game_name, game_id, register_fee, prize_pool, starts_at, ends_at, min_players, max_players, state";

Tournament Read(Statement& row)
{
    return {row.Int(0), row.Text(1), row.Text(2), row.Text(3), row.Int(4), row.Int(5), row.Int(6),
            row.Int(7), row.Int(8), row.Int(9), row.Text(10)};
}

// Splits off the seconds since the start of the day and prints them as a clock after the date.
// With 48900 seconds into the day, 48900 / 3600 gives 13 and 48900 / 60 % 60 gives 35, so the text
// ends in " 13:35 UTC".
std::string TimeText(std::int64_t seconds)
{
    std::int64_t inDay = seconds - PromoDays::StartOf(PromoDays::DayOf(seconds));
    char clock[16];
    std::snprintf(clock, sizeof clock, " %02d:%02d", static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60));
    return PromoDays::DateText(seconds) + clock + " UTC";
}

// The stored state decides first, and the clock only splits what is still open. With a start at
// 2000, 1999 gives "Upcoming" and 2000 gives "Running". A tournament past its end that still waits
// for its last bets also shows as "Running", because its state changes only when it is settled.
std::string StatusText(const Tournament& t, std::int64_t now)
{
    if (t.state == "cancelled")
        return "Cancelled";
    if (t.state == "finished")
        return "Finished";
    return now < t.startsAt ? "Upcoming" : "Running";
}

// Entry 42 becomes "TK100042". The ticket is computed from the entry id wherever it is shown and
// is not stored, so changing the offset would change the tickets players already hold.
std::string TicketText(std::int64_t entryId) { return "TK" + std::to_string(100000 + entryId); }

// The id after "<path>/" of a details or rewards address: digits only.
std::optional<std::int64_t> IdInPath(const Form& form)
{
    const std::string& path = form.Path();
    std::size_t slash = path.rfind('/');
    // An empty last segment is refused, and so is one over 12 characters. Twelve digits reach at
    // most 999999999999, so the sum below cannot overflow 64 bits.
    if (slash == std::string::npos || slash + 1 >= path.size() || path.size() - slash - 1 > 12)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : std::string_view(path).substr(slash + 1)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Builds the number digit by digit: "42" gives 0 * 10 + 4 = 4, then 4 * 10 + 2 = 42.
        value = value * 10 + (c - '0');
    }
    return value;
}

// Applies the rules of IdInPath to a form field, where a null pointer stands for a field that was
// not sent. Signs and spaces are refused as well, since only the digits 0 to 9 pass.
std::optional<std::int64_t> IdIn(const std::string* text)
{
    if (!text || text->empty() || text->size() > 12)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : *text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Hands back the step result so that callers can tell a missing tournament (Done) from database
// trouble (Error). `out` is written only on Row and keeps its defaults otherwise.
Statement::Result Find(Database& database, std::int64_t id, Tournament& out)
{
    Statement query = database.Prepare(std::string("SELECT ") + kColumns + " FROM tournaments WHERE id = ?1");
    query.Bind(1, id);
    auto step = query.Step();
    if (step == Statement::Result::Row)
        out = Read(query);
    return step;
}

// Counts entries in whatever state they are. An empty result means the query failed; a tournament
// without entries gives 0, so callers must test the optional before the number.
std::optional<std::int64_t> Count(Database& database, std::int64_t tournamentId)
{
    Statement query = database.Prepare("SELECT COUNT(*) FROM tournament_entries WHERE tournament_id = ?1");
    query.Bind(1, tournamentId);
    if (query.Step() != Statement::Result::Row)
        return std::nullopt;
    return query.Int(0);
}

// Registrations for one tournament count its seats one at a time (with SQLite
// the write transaction already orders them).
bool LockSeats(Database& database, std::int64_t tournamentId)
{
    if (!database.IsPostgres())
        return true;
    // The row lock is held until the surrounding transaction ends, so a second registration waits
    // here and then counts the entry the first one committed. Called outside a transaction it
    // would protect nothing.
    Statement lock = database.Prepare("SELECT id FROM tournaments WHERE id = ?1 FOR UPDATE");
    lock.Bind(1, tournamentId);
    return lock.Run();
}

// Adds a prize to the player's winnings with its ledger row.
bool CreditPrize(Database& database, std::int64_t userId, std::int64_t amount, const std::string& reason,
                 std::int64_t now)
{
    // A prize of 0 counts as success without touching the balance or the ledger, so players ranked
    // below the paid places do not make the settlement fail.
    return amount == 0 || Balances::Credit(database, userId, "winning_wallet", amount, reason, now).has_value();
}

// The fee is kept as its split over the three balances, because Cancel must return each part to
// the balance it came from.
struct Entry {
    std::int64_t id, userId;
    StakeSplit fee;
};

// `order` is pasted into the SQL text as it stands, so it must be a fixed clause written in the
// code and not input. An empty optional means the read failed partway; a tournament without
// entries gives an empty vector.
std::optional<std::vector<Entry>> EntriesOf(Database& database, std::int64_t tournamentId, const char* order)
{
    Statement query = database.Prepare(
        std::string("SELECT id, user_id, fee, fee_bonus, fee_wallet, fee_winning FROM tournament_entries "
                    "WHERE tournament_id = ?1 ")
        + order);
    query.Bind(1, tournamentId);
    std::vector<Entry> entries;
    Statement::Result step;
    while ((step = query.Step()) == Statement::Result::Row) {
        // Columns 3 to 5 fill the split by position as bonus, wallet and winning; column 2 is the
        // full fee it is compared with. With a fee of 500 and a split of 100, 200 and 0, the rest
        // is 200 and the wallet part becomes 400.
        Entry entry{query.Int(0), query.Int(1), {query.Int(3), query.Int(4), query.Int(5)}};
        // A fee its split does not account for (an entry written by hand)
        // came from the deposit chips, as every fee before the split did.
        if (std::int64_t rest = query.Int(2) - entry.fee.Total(); rest > 0)
            entry.fee.wallet += rest;
        entries.push_back(entry);
    }
    if (step == Statement::Result::Error)
        return std::nullopt;
    return entries;
}

// Moves an open tournament to `state`; false when another caller did first.
std::optional<bool> Close(Database& database, std::int64_t id, const char* state, std::int64_t now)
{
    // The condition on 'open' makes this the gate for payouts: of several callers, one changes the
    // row and gets true, and the others change nothing and get false. It must run in the same
    // transaction as the payouts, or a failure after it would leave a closed tournament unpaid.
    Statement close = database.Prepare(
        "UPDATE tournaments SET state = ?2, settled_at = ?3 WHERE id = ?1 AND state = 'open'");
    close.Bind(1, id).Bind(2, std::string_view(state)).Bind(3, now);
    if (!close.Run())
        return std::nullopt;
    return database.Changes() > 0;
}

// The rows of the tournament's players, in id order, and then its own: the
// order in which a registration locks a player and a tournament.
bool LockEntrants(Database& database, std::int64_t tournamentId)
{
    if (!database.IsPostgres())
        return true;
    // Sorting by id gives overlapping closings the same locking order, so two of them that share
    // players do not each hold a row the other one needs.
    Statement players = database.Prepare(
        std::string("SELECT id FROM users WHERE id IN (SELECT user_id FROM tournament_entries WHERE tournament_id = ?1) "
                    "ORDER BY id")
        + database.RowLock());
    players.Bind(1, tournamentId);
    return players.Run() && LockSeats(database, tournamentId);
}

// Closes the tournament and refunds its entries in one transaction. Every failure returns before
// Commit, so the tournament stays open and a later CatchUp tries again.
bool Cancel(Database& database, const Tournament& t, std::int64_t now)
{
    Transaction transaction(database);
    if (!transaction.Began() || !LockEntrants(database, t.id))
        return false;
    auto closed = Close(database, t.id, "cancelled", now);
    if (!closed)
        return false;
    // Another caller has closed it and does the refunds with it, so there is nothing left to do
    // here and that counts as success.
    if (!*closed)
        return true;
    auto entries = EntriesOf(database, t.id, "ORDER BY id");
    if (!entries)
        return false;
    for (const Entry& entry : *entries) {
        // The refund below hangs on this update having changed a row. An entry that is no longer
        // 'registered' is skipped, which keeps a fee from being returned twice.
        Statement mark = database.Prepare(
            "UPDATE tournament_entries SET state = 'refunded' WHERE id = ?1 AND state = 'registered'");
        mark.Bind(1, entry.id);
        if (!mark.Run())
            return false;
        // The fee goes back to the balances it was taken from.
        if (database.Changes() > 0 && entry.fee.Total() > 0
            && !Balances::Refund(database, entry.userId, entry.fee,
                                 "tournament " + std::to_string(t.id) + " cancelled: fee refunded", now))
            return false;
    }
    return transaction.Commit();
}

// Closes, ranks and pays inside the transaction it is given, and commits it itself on success. The
// entrants are locked before the scores are read, so the order of locks is the same as in Cancel.
bool SettleIn(Database& database, Transaction& transaction, const Tournament& t, std::int64_t now)
{
    if (!LockEntrants(database, t.id))
        return false;
    auto closed = Close(database, t.id, "finished", now);
    if (!closed)
        return false;
    if (!*closed)
        return true;
    // Net winnings of each entry in the game between start and end.
    Statement scores = database.Prepare(
        "SELECT e.id, e.user_id, COALESCE(SUM(b.payout - b.stake), 0) AS score FROM tournament_entries e "
        "LEFT JOIN game_bets b ON b.user_id = e.user_id AND b.game = ?2 AND b.state = 'settled' "
        "AND b.placed_at >= ?3 AND b.placed_at < ?4 "
        "WHERE e.tournament_id = ?1 GROUP BY e.id, e.user_id ORDER BY score DESC, e.registered_at, e.id");
    // Bets carry their time in milliseconds and tournaments in seconds, hence the factor 1000. The
    // window includes its start and excludes its end, so a bet placed exactly at the end does not
    // count.
    scores.Bind(1, t.id).Bind(2, t.game).Bind(3, t.startsAt * 1000).Bind(4, t.endsAt * 1000);
    struct Scored {
        std::int64_t entryId, userId, score;
    };
    // The whole ranking is read before the first update, because the loop below writes to the same
    // entries the query reads.
    std::vector<Scored> ranked;
    Statement::Result step;
    while ((step = scores.Step()) == Statement::Result::Row)
        ranked.push_back({scores.Int(0), scores.Int(1), scores.Int(2)});
    if (step == Statement::Result::Error)
        return false;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        // The rank is the position plus one, so tied players get different ranks and no reward row
        // is paid twice. A rank without a row in tournament_rewards keeps a reward of 0 but is
        // still stored.
        std::int64_t rank = static_cast<std::int64_t>(i) + 1;
        std::int64_t reward = 0;
        Statement rewardOf = database.Prepare(
            "SELECT amount FROM tournament_rewards WHERE tournament_id = ?1 AND rank = ?2");
        rewardOf.Bind(1, t.id).Bind(2, rank);
        auto found = rewardOf.Step();
        if (found == Statement::Result::Error)
            return false;
        if (found == Statement::Result::Row)
            reward = rewardOf.Int(0);
        Statement mark = database.Prepare(
            "UPDATE tournament_entries SET state = 'finished', score = ?2, rank = ?3, reward = ?4 "
            "WHERE id = ?1 AND state = 'registered'");
        mark.Bind(1, ranked[i].entryId).Bind(2, ranked[i].score).Bind(3, rank).Bind(4, reward);
        if (!mark.Run())
            return false;
        // As with refunds, the prize is credited only when the update above changed the entry, so
        // an entry already out of 'registered' is not paid.
        if (database.Changes() > 0
            && !CreditPrize(database, ranked[i].userId, reward,
                       "tournament " + std::to_string(t.id) + " rank " + std::to_string(rank) + " reward", now))
            return false;
    }
    return transaction.Commit();
}

// Ranks the players over all their bets, so the ranking runs SERIALIZABLE.
bool Settle(Database& database, const Tournament& t, std::int64_t now)
{
    return RunSerializable(database, [&](Transaction& transaction) { return SettleIn(database, transaction, t, now); });
}

}  // namespace

// Collects the started tournaments first and then handles them one by one, each in a transaction
// of its own. A failure stops the run with false, but those closed before it stay closed, and the
// rest are picked up by the next call.
bool Tournaments::CatchUp(const ServerContext& server, Database& database)
{
    std::int64_t now = server.Now();
    std::vector<Tournament> due;
    {
        // The inner scope ends this read before Cancel or Settle starts writing. State 'open'
        // covers upcoming and running tournaments alike; the start time selects those that may
        // need work.
        Statement query = database.Prepare(std::string("SELECT ") + kColumns
                                           + " FROM tournaments WHERE state = 'open' AND starts_at <= ?1 ORDER BY id");
        query.Bind(1, now);
        Statement::Result step;
        while ((step = query.Step()) == Statement::Result::Row)
            due.push_back(Read(query));
        if (step == Statement::Result::Error)
            return false;
    }
    bool gamesCaughtUp = false;
    for (const Tournament& t : due) {
        auto players = Count(database, t.id);
        if (!players)
            return false;
        // This comes before the check of the end, so a tournament short of players is cancelled at
        // the first call after its start and does not wait for its end. Exactly the minimum is
        // enough: with a minimum of 4, 3 entries cancel it and 4 let it run.
        if (*players < t.minPlayers) {
            if (!Cancel(database, t, now))
                return false;
            continue;
        }
        if (now < t.endsAt)
            continue;
        // The last rounds of the window settle a little after it ends.
        if (!gamesCaughtUp) {
            // The callback is optional, and the flag limits it to one call per run however many
            // tournaments have ended. It must come before the count of open bets, which would
            // otherwise still include rounds that are ready to settle.
            if (server.catchUpGames)
                server.catchUpGames(server, database);
            gamesCaughtUp = true;
        }
        // The count's read ends before Settle takes the write lock: a read
        // left open would hold a snapshot that another writer's commit makes
        // too old to write from.
        std::int64_t openBets = 0;
        {
            Statement open = database.Prepare(
                "SELECT COUNT(*) FROM game_bets WHERE game = ?1 AND state = 'open' AND placed_at >= ?2 AND placed_at < ?3");
            open.Bind(1, t.game).Bind(2, t.startsAt * 1000).Bind(3, t.endsAt * 1000);
            if (open.Step() != Statement::Result::Row)
                return false;
            openBets = open.Int(0);
        }
        // With an end at 10000 and a bet still open, the tournament is passed over until 10599 and
        // settled from 10600 on. Bets still open by then add nothing to a score, as SettleIn sums
        // settled ones only.
        if (openBets > 0 && now < t.endsAt + kSettleGraceSeconds)
            continue;
        if (!Settle(database, t, now))
            return false;
    }
    return true;
}

// Takes the start of a tournament that has not begun and the end of one that has, and returns the
// earliest. At 1000, one starting at 1500 and one running until 1200 give 1200. The result can lie
// in the past while an ended tournament waits for its last bets.
std::optional<std::int64_t> Tournaments::NextEvent(const ServerContext& server, Database& database)
{
    Statement query = database.Prepare(
        "SELECT MIN(CASE WHEN starts_at > ?1 THEN starts_at ELSE ends_at END) FROM tournaments WHERE state = 'open'");
    query.Bind(1, server.Now());
    // MIN over no rows still yields one row, holding NULL, so the null check is what catches
    // having no open tournament. Callers get the same empty result for that and for a failed
    // query.
    if (query.Step() != Statement::Result::Row || query.IsNull(0))
        return std::nullopt;
    return query.Int(0);
}

// CatchUp runs first so that tournaments just cancelled or settled drop out of the list. Sorting
// by start time puts the running ones ahead of the upcoming ones.
Reply Tournaments::Current(const ServerContext& server, Database& database, const Form&)
{
    if (!CatchUp(server, database))
        return Reply::ServerTrouble();
    std::int64_t now = server.Now();
    Statement query = database.Prepare(std::string("SELECT ") + kColumns
                                       + " FROM tournaments WHERE state = 'open' ORDER BY starts_at, id LIMIT ?1");
    query.Bind(1, kListCap);
    Reply::Json games = Reply::Json::array();
    Statement::Result step;
    while ((step = query.Step()) == Statement::Result::Row) {
        Tournament t = Read(query);
        games.push_back({{"id", std::to_string(t.id)},
                         {"game_name", t.gameName},
                         {"game_id", t.gameId},
                         {"start_date", TimeText(t.startsAt)},
                         {"register_fee", Money::FormatHundredths(t.fee)},
                         {"prize_pool", Money::FormatHundredths(t.prizePool)},
                         {"status", StatusText(t, now)}});
    }
    if (step == Statement::Result::Error)
        return Reply::ServerTrouble();
    return Reply::Success(games.empty() ? "No tournaments right now" : "Current tournaments").With("games", std::move(games));
}

// Adds up each player's rewards over all finished tournaments, not just the latest. Players whose
// rewards sum to 0 are left out, and equal sums are ordered by user id so the list stays stable
// between calls.
Reply Tournaments::Ranking(const ServerContext& server, Database& database, const Form&)
{
    if (!CatchUp(server, database))
        return Reply::ServerTrouble();
    Statement query = database.Prepare(
        "SELECT u.id, u.name, SUM(e.reward) AS won FROM tournament_entries e JOIN users u ON u.id = e.user_id "
        "WHERE e.state = 'finished' GROUP BY u.id, u.name HAVING SUM(e.reward) > 0 ORDER BY won DESC, u.id LIMIT ?1");
    query.Bind(1, kRankingSize);
    Reply::Json rows = Reply::Json::array();
    Statement::Result step;
    while ((step = query.Step()) == Statement::Result::Row) {
        std::string name = query.Text(1);
        // A player without a name is shown by id, for example "Player 17".
        rows.push_back({{"userid", std::to_string(query.Int(0))},
                        {"name", name.empty() ? "Player " + std::to_string(query.Int(0)) : name},
                        {"awards", Money::FormatHundredths(query.Int(2))}});
    }
    if (step == Statement::Result::Error)
        return Reply::ServerTrouble();
    return Reply::Success("Top tournament winners").With("data", std::move(rows));
}

// The id is checked before CatchUp, so a malformed address costs no database work. The tournament
// is read after it, so the status reflects a cancellation or settlement that has just happened.
Reply Tournaments::Details(const ServerContext& server, Database& database, const Form& form)
{
    auto id = IdInPath(form);
    if (!id)
        return Reply::Refusal("Unknown tournament");
    if (!CatchUp(server, database))
        return Reply::ServerTrouble();
    Tournament t;
    auto found = Find(database, *id, t);
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (found == Statement::Result::Done)
        return Reply::Refusal("Unknown tournament");
    auto players = Count(database, t.id);
    if (!players)
        return Reply::ServerTrouble();
    Statement top = database.Prepare("SELECT amount FROM tournament_rewards WHERE tournament_id = ?1 AND rank = 1");
    top.Bind(1, t.id);
    // A tournament with no reward row for rank 1 shows an award of "0".
    std::string award = top.Step() == Statement::Result::Row ? Money::FormatHundredths(top.Int(0)) : "0";
    Reply::Json data = {{"id", std::to_string(t.id)},
                        {"game_name", t.gameName},
                        {"game_id", t.gameId},
                        {"register_fee", Money::FormatHundredths(t.fee)},
                        {"prize_pool", Money::FormatHundredths(t.prizePool)},
                        {"start_date", TimeText(t.startsAt)},
                        {"end_date", TimeText(t.endsAt)},
                        {"min_player", std::to_string(t.minPlayers)},
                        {"max_player", std::to_string(t.maxPlayers)},
                        {"rank", "1"},
                        {"award", award},
                        {"date", PromoDays::DateText(t.startsAt)},
                        {"status", StatusText(t, server.Now())}};
    return Reply::Success("Tournament details").With("tournament_data", std::move(data)).With("registered_players", *players);
}

// Needs no CatchUp, since settling reads the reward table and does not change it. Looking the
// tournament up first separates an unknown id, which is refused, from a tournament without
// rewards, which gives an empty object.
Reply Tournaments::Rewards(const ServerContext&, Database& database, const Form& form)
{
    auto id = IdInPath(form);
    if (!id)
        return Reply::Refusal("Unknown tournament");
    Tournament t;
    auto found = Find(database, *id, t);
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (found == Statement::Result::Done)
        return Reply::Refusal("Unknown tournament");
    Statement query = database.Prepare(
        "SELECT rank, amount FROM tournament_rewards WHERE tournament_id = ?1 ORDER BY rank");
    query.Bind(1, t.id);
    Reply::Json rewards = Reply::Json::object();
    Statement::Result step;
    while ((step = query.Step()) == Statement::Result::Row)
        rewards[std::to_string(query.Int(0))] = Money::FormatHundredths(query.Int(1));
    if (step == Statement::Result::Error)
        return Reply::ServerTrouble();
    return Reply::Success("Rank rewards").With("rank_rewards", std::move(rewards));
}

// Checks, seat count, entry row and fee share one transaction, so a player has either a paid entry
// or none. CatchUp has to run before it begins, because closing a tournament opens transactions of
// its own.
Reply Tournaments::Register(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    auto id = IdIn(form.Find("tournament_id"));
    if (!id)
        return Reply::Refusal("Unknown tournament");
    if (!CatchUp(server, database))
        return Reply::ServerTrouble();

    std::int64_t now = server.Now();
    // A player on a break joins no tournament.
    if (auto refusal = Protection::MayPlay(database, player.id, now))
        return Reply::Refusal(*refusal);
    Transaction transaction(database);
    // The player is locked before the tournament, as in LockEntrants. The opposite order would let
    // a registration and a closing each hold the row the other one waits for.
    if (!transaction.Began() || !database.LockPlayer(player.id) || !LockSeats(database, *id))
        return Reply::ServerTrouble();
    Tournament t;
    auto found = Find(database, *id, t);
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (found == Statement::Result::Done)
        return Reply::Refusal("Unknown tournament");
    if (t.state == "cancelled")
        return Reply::Refusal("This tournament was cancelled");
    // The clock is tested along with the state, because a tournament past its end stays 'open'
    // until its bets are settled. Testing the end before the start gives late callers "has ended"
    // and not "already started".
    if (t.state != "open" || now >= t.endsAt)
        return Reply::Refusal("This tournament has ended");
    if (now >= t.startsAt)
        return Reply::Refusal("This tournament has already started");
    Statement mine = database.Prepare("SELECT 1 FROM tournament_entries WHERE tournament_id = ?1 AND user_id = ?2");
    mine.Bind(1, t.id).Bind(2, player.id);
    auto already = mine.Step();
    if (already == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (already == Statement::Result::Row)
        return Reply::Refusal("You are already registered for this tournament");
    auto players = Count(database, t.id);
    if (!players)
        return Reply::ServerTrouble();
    // The count holds until the commit because the seats are locked. With a maximum of 8, the
    // caller who counts 7 takes the last seat, and the next one counts 8 and is refused.
    if (*players >= t.maxPlayers)
        return Reply::Refusal("This tournament is full");

    // The entry is inserted before the fee is taken, as its id is needed to store the split. On a
    // conflict no id is returned, so Done on the first step means the player already has an entry.
    Statement insert = database.Prepare(
        "INSERT INTO tournament_entries(tournament_id, user_id, fee, registered_at) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT(tournament_id, user_id) DO NOTHING RETURNING id");
    insert.Bind(1, t.id).Bind(2, player.id).Bind(3, t.fee).Bind(4, now);
    auto inserted = insert.Step();
    if (inserted == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (inserted == Statement::Result::Done)
        return Reply::Refusal("You are already registered for this tournament");
    std::int64_t entryId = insert.Int(0);
    // Steps the statement to its end before other statements run in this transaction.
    if (insert.Step() != Statement::Result::Done)
        return Reply::ServerTrouble();
    // A free tournament skips the stake and its ledger row altogether.
    if (t.fee > 0) {
        auto taken = Balances::TakeStake(database, player.id, t.fee);
        // Leaving here skips Commit, so the entry inserted above does not stay behind unpaid.
        if (auto* refused = std::get_if<Balances::Refused>(&taken))
            return *refused == Balances::Refused::NotEnough ? Reply::Refusal("Not enough chips") : Reply::ServerTrouble();
        const TakenStake& fee = std::get<TakenStake>(taken);
        // Stores which balances the fee came from; EntriesOf reads these columns when a cancelled
        // tournament refunds it.
        Statement split = database.Prepare(
            "UPDATE tournament_entries SET fee_bonus = ?2, fee_wallet = ?3, fee_winning = ?4 WHERE id = ?1");
        split.Bind(1, entryId).Bind(2, fee.split.bonus).Bind(3, fee.split.wallet).Bind(4, fee.split.winning);
        if (!split.Run()
            || Balances::RecordStake(database, player.id, fee, "tournament " + std::to_string(t.id) + " entry fee", now)
                   == 0)
            return Reply::ServerTrouble();
    }
    // Read inside the transaction, so the reply shows the balances as this registration leaves
    // them. A failure here still undoes the registration, as nothing is committed yet.
    auto balances = Balances::Read(database, player.id);
    if (!balances)
        return Reply::ServerTrouble();
    if (!transaction.Commit())
        return Reply::ServerTrouble();
    Reply reply = Reply::Success("You are registered for the " + t.gameName + " tournament. Your ticket is "
                                 + TicketText(entryId));
    reply.With("ticket_id", TicketText(entryId));
    return Balances::Name(reply, *balances);
}

// Lists the newest entries first. The expiry shown is the start of the tournament, not its end.
Reply Tournaments::MyTickets(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    if (!CatchUp(server, database))
        return Reply::ServerTrouble();
    Statement query = database.Prepare(
        "SELECT e.id, e.tournament_id, e.registered_at, e.state, t.game_name, t.starts_at FROM tournament_entries e "
        "JOIN tournaments t ON t.id = e.tournament_id WHERE e.user_id = ?1 ORDER BY e.id DESC LIMIT ?2");
    query.Bind(1, player.id).Bind(2, kListCap);
    Reply::Json rows = Reply::Json::array();
    Statement::Result step;
    while ((step = query.Step()) == Statement::Result::Row) {
        std::string state = query.Text(3);
        rows.push_back({{"id", TicketText(query.Int(0))},
                        {"ticket_id", TicketText(query.Int(0))},
                        {"tournament_id", std::to_string(query.Int(1))},
                        {"tournament_type", query.Text(4)},
                        {"ticket_type", "Entry"},
                        {"collection_time", TimeText(query.Int(2))},
                        {"expiry_time", TimeText(query.Int(5))},
                        {"status", state == "registered" ? "Active" : state == "refunded" ? "Refunded" : "Used"},
                        {"userid", std::to_string(player.id)}});
    }
    if (step == Statement::Result::Error)
        return Reply::ServerTrouble();
    return Reply::Success("Your tickets").With("data", std::move(rows));
}

// Shows tickets by tournament, latest start first, with the result once there is one.
Reply Tournaments::MyTournaments(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    if (!CatchUp(server, database))
        return Reply::ServerTrouble();
    std::int64_t now = server.Now();
    Statement query = database.Prepare(
        "SELECT e.id, e.rank, e.reward, t.id, t.game, t.game_name, t.game_id, t.register_fee, t.prize_pool, "
        "t.starts_at, t.ends_at, t.min_players, t.max_players, t.state FROM tournament_entries e "
        "JOIN tournaments t ON t.id = e.tournament_id WHERE e.user_id = ?1 ORDER BY t.starts_at DESC, t.id DESC LIMIT ?2");
    query.Bind(1, player.id).Bind(2, kListCap);
    Reply::Json rows = Reply::Json::array();
    Statement::Result step;
    while ((step = query.Step()) == Statement::Result::Row) {
        // The first three columns belong to the entry, so the tournament starts at column 3 and
        // Read, which counts from 0, cannot be used. The order must follow the fields of
        // Tournament.
        Tournament t{query.Int(3), query.Text(4), query.Text(5), query.Text(6), query.Int(7), query.Int(8),
                     query.Int(9), query.Int(10), query.Int(11), query.Int(12), query.Text(13)};
        rows.push_back({{"game_name", t.gameName},
                        {"start_date", TimeText(t.startsAt)},
                        {"tournament_id", std::to_string(t.id)},
                        {"ticket_id", TicketText(query.Int(0))},
                        {"rank", query.IsNull(1) ? std::string("-") : std::to_string(query.Int(1))},
                        {"status", StatusText(t, now)},
                        {"winning_amount", Money::FormatHundredths(query.Int(2))}});
    }
    if (step == Statement::Result::Error)
        return Reply::ServerTrouble();
    return Reply::Success("Your tournaments").With("data", std::move(rows));
}

}  // namespace gameserver
