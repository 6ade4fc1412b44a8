/*
 * Moves chips between a player's balances and bet rows: Place takes a stake, Cancel returns it,
 * and SettleRound works out payouts and has SettleBet credit them. Place, Cancel and SettleRound
 * each open their own transaction and commit as the last step, so an early return leaves without
 * committing; SettleBet opens none and relies on its caller's. Place and Cancel ask the stored
 * round whether it still takes bets, and settling acts on rows still 'open'. Ledger entries carry
 * the game, round and bet id, and the bet row keeps the ids of its stake and payout entries.
 */
#include "games/Bets.h"

#include <string>
#include <vector>

#include "base/ServerContext.h"
#include "db/Database.h"
#include "games/Rounds.h"
#include "lobby/BigWins.h"
#include "protection/Protection.h"
#include "wallet/Balances.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

std::string Chips(std::int64_t hundredths) { return Money::FormatHundredths(hundredths); }

}  // namespace

std::variant<PlacedBet, Reply> Bets::Place(const ServerContext& server, Database& database, std::string_view game,
                                           std::int64_t roundId, std::int64_t userId, std::string_view choice,
                                           std::int64_t stake, const BetLimits& limits)
{
    // Tested apart from the minimum, because a minStake of 0 or less would let a zero or negative
    // stake through.
    if (stake <= 0)
        return Reply::Refusal("Enter an amount greater than 0");
    if (stake < limits.minStake)
        return Reply::Refusal("The smallest bet is " + Chips(limits.minStake) + " chips");
    if (limits.maxStake > 0 && stake > limits.maxStake)
        return Reply::Refusal("The largest bet is " + Chips(limits.maxStake) + " chips");
    if (auto refusal = Protection::MayPlay(database, userId, server.Now()))
        return Reply::Refusal(*refusal);

    // The player is locked before the round total is read, so two bets of one player cannot both
    // pass the limit on the same old sum.
    Transaction transaction(database);
    if (!transaction.Began() || !database.LockPlayer(userId))
        return Reply::ServerTrouble();
    // The stored round decides, not this instance's clock.
    auto open = Rounds::TakesBets(server, database, game, roundId);
    // Error and Done are kept apart so that a database failure is not reported to the player as
    // closed betting.
    if (open == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (open == Statement::Result::Done)
        return Reply::Refusal("Betting is closed");
    if (limits.check)
        if (auto refusal = limits.check(database))
            return *refusal;
    // With a limit of 10000 and 8000 already staked, a stake of 2000 reaches exactly 10000 and
    // passes, while 2500 is refused. COALESCE turns the empty sum of a first bet into 0.
    if (limits.maxPerRound > 0) {
        Statement staked = database.Prepare(
            "SELECT COALESCE(SUM(stake), 0) FROM game_bets WHERE game = ?1 AND round_id = ?2 AND user_id = ?3");
        staked.Bind(1, game).Bind(2, roundId).Bind(3, userId);
        if (staked.Step() != Statement::Result::Row)
            return Reply::ServerTrouble();
        if (staked.Int(0) + stake > limits.maxPerRound)
            return Reply::Refusal("Your bets in one round may total at most " + Chips(limits.maxPerRound) + " chips");
    }

    // Comes after every refusal above, so chips move only for a bet that has passed them all. The
    // result also says how the stake was split, which the row must keep for a later refund.
    auto taken = Balances::TakeStake(database, userId, stake);
    if (auto* refused = std::get_if<Balances::Refused>(&taken))
        return *refused == Balances::Refused::NotEnough ? Reply::Refusal("Not enough chips") : Reply::ServerTrouble();
    const TakenStake& stakeTaken = std::get<TakenStake>(taken);

    std::int64_t now = server.Now();
    std::int64_t betId = 0;
    {
        Statement insert = database.Prepare(
            "INSERT INTO game_bets(game, round_id, user_id, choice, stake, placed_at, stake_bonus, stake_wallet, "
            "stake_winning) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) RETURNING id");
        insert.Bind(1, game).Bind(2, roundId).Bind(3, userId).Bind(4, choice).Bind(5, stake);
        // The row's time is in milliseconds, while the ledger entry below gets `now` from the
        // other clock call.
        insert.Bind(6, server.NowMilliseconds());
        insert.Bind(7, stakeTaken.split.bonus).Bind(8, stakeTaken.split.wallet).Bind(9, stakeTaken.split.winning);
        if (insert.Step() != Statement::Result::Row)
            return Reply::ServerTrouble();
        betId = insert.Int(0);
        // Stepping on to Done finishes the INSERT and catches a late failure before the ledger
        // refers to the new id.
        if (insert.Step() != Statement::Result::Done)
            return Reply::ServerTrouble();
    }
    // The ledger entry is tagged with the bet id, so the row has to exist first; the entry's own
    // id is then written back to the row by the UPDATE below.
    std::int64_t ledgerId = Balances::RecordStake(database, userId, stakeTaken, std::string(game) + " bet", now,
                                                  LedgerTag{game, roundId, betId});
    if (ledgerId == 0)
        return Reply::ServerTrouble();
    Statement link = database.Prepare("UPDATE game_bets SET stake_ledger_id = ?2 WHERE id = ?1");
    link.Bind(1, betId).Bind(2, ledgerId);
    if (!link.Run() || !transaction.Commit())
        return Reply::ServerTrouble();
    return PlacedBet{betId, ledgerId, stakeTaken.after};
}

std::variant<BalanceSet, Reply> Bets::Cancel(const ServerContext& server, Database& database, std::string_view game,
                                            std::int64_t betId, std::int64_t userId)
{
    Transaction transaction(database);
    if (!transaction.Began())
        return Reply::ServerTrouble();
    Statement query = database.Prepare(
        "SELECT round_id, state, stake_bonus, stake_wallet, stake_winning FROM game_bets "
        "WHERE id = ?1 AND game = ?2 AND user_id = ?3");
    query.Bind(1, betId).Bind(2, game).Bind(3, userId);
    auto step = query.Step();
    if (step == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (step == Statement::Result::Done)
        return Reply::Refusal("You have no such bet");
    std::int64_t roundId = query.Int(0);
    bool open = query.Text(1) == "open";
    // Filled by position, so the order of the stake columns in the SELECT must match the members
    // of StakeSplit.
    StakeSplit split{query.Int(2), query.Int(3), query.Int(4)};
    if (!open)
        return Reply::Refusal("Betting is closed");
    // An open row is not enough: a bet stays 'open' from the end of betting until its round is
    // settled, and cancelling in that gap would let a player withdraw after bets have closed.
    auto takes = Rounds::TakesBets(server, database, game, roundId);
    if (takes == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (takes == Statement::Result::Done)
        return Reply::Refusal("Betting is closed");

    Statement remove = database.Prepare("DELETE FROM game_bets WHERE id = ?1 AND state = 'open'");
    remove.Bind(1, betId);
    if (!remove.Run())
        return Reply::ServerTrouble();
    auto after = Balances::Refund(database, userId, split, std::string(game) + " bet cancelled", server.Now(),
                                  LedgerTag{game, roundId, betId});
    if (!after || !transaction.Commit())
        return Reply::ServerTrouble();
    return *after;
}

// Already means there was nothing left to do, and SettleRound carries on past it. After Failed the
// caller must not commit, because the row may already be marked settled without its credit.
Bets::Settled Bets::SettleBet(Database& database, std::int64_t betId, std::int64_t payout, std::int64_t now)
{
    std::int64_t userId = 0;
    std::int64_t roundId = 0;
    std::string game;
    {
        // The player's row first, as every writer of a bet and a balance
        // locks them.
        Statement owner = database.Prepare("SELECT user_id FROM game_bets WHERE id = ?1");
        owner.Bind(1, betId);
        auto found = owner.Step();
        if (found == Statement::Result::Done)
            return Settled::Already;
        if (found == Statement::Result::Error || !database.LockPlayer(owner.Int(0)))
            return Settled::Failed;
    }
    {
        // The test for 'open' and the change to 'settled' are one statement, so a repeated call
        // gets no row back and stops before the credit. RETURNING supplies the player, game and
        // round that the credit needs.
        Statement close = database.Prepare(
            "UPDATE game_bets SET state = 'settled', payout = ?2, settled_at = ?3 WHERE id = ?1 AND state = 'open' "
            "RETURNING user_id, game, round_id");
        close.Bind(1, betId).Bind(2, payout).Bind(3, now);
        auto step = close.Step();
        if (step == Statement::Result::Done)
            return Settled::Already;
        if (step == Statement::Result::Error)
            return Settled::Failed;
        userId = close.Int(0);
        game = close.Text(1);
        roundId = close.Int(2);
        if (close.Step() != Statement::Result::Done)
            return Settled::Failed;
    }
    // A losing bet is closed with payout 0 and gets no ledger entry, no big-win check and no
    // payout link.
    if (payout <= 0)
        return Settled::Now;

    // `now` is in milliseconds and the ledger takes seconds: 1700000000500 becomes 1700000000.
    auto credited = Balances::Credit(database, userId, kPayoutAccount, payout, game + " payout", now / 1000,
                                     LedgerTag{game, roundId, betId});
    if (!credited)
        return Settled::Failed;
    std::int64_t ledgerId = credited->ledgerId;
    if (!BigWins::Note(database, userId, game, payout, betId, now / 1000))
        return Settled::Failed;
    Statement link = database.Prepare("UPDATE game_bets SET payout_ledger_id = ?2 WHERE id = ?1");
    link.Bind(1, betId).Bind(2, ledgerId);
    return link.Run() ? Settled::Now : Settled::Failed;
}

bool Bets::SettleRound(const ServerContext& server, Database& database, std::string_view game, std::int64_t roundId,
                       const PayoutRule& rule)
{
    // A result the game cannot read settles nothing rather than paying 0.
    if (!rule)
        return false;
    Transaction transaction(database);
    if (!transaction.Began())
        return false;
    struct Open {
        std::int64_t id;
        std::string choice;
        std::int64_t stake;
    };
    // The open bets are read into memory first, so the query is finished before SettleBet updates
    // the same table. Ordering by user makes concurrent settlements lock players in the same
    // order, which keeps them from deadlocking on each other.
    std::vector<Open> open;
    {
        Statement query = database.Prepare(
            "SELECT id, choice, stake FROM game_bets WHERE game = ?1 AND round_id = ?2 AND state = 'open' "
            "ORDER BY user_id, id");
        query.Bind(1, game).Bind(2, roundId);
        for (;;) {
            auto step = query.Step();
            if (step == Statement::Result::Done)
                break;
            if (step == Statement::Result::Error)
                return false;
            open.push_back({query.Int(0), query.Text(1), query.Int(2)});
        }
    }
    std::int64_t now = server.NowMilliseconds();
    for (const Open& bet : open) {
        // The rule sees only the choice and the stake. A negative result counts as a loss, so -50
        // is settled as 0. One failed bet abandons the whole round, leaving it to be settled again
        // from the start.
        std::int64_t payout = rule(bet.choice, bet.stake);
        if (SettleBet(database, bet.id, payout < 0 ? 0 : payout, now) == Settled::Failed)
            return false;
    }
    // A round without open bets is marked too. The NULL test keeps the first settlement time when
    // the round is settled again, and matching no row is not a failure.
    Statement mark = database.Prepare(
        "UPDATE game_rounds SET settled_at = ?3 WHERE game = ?1 AND round_id = ?2 AND settled_at IS NULL");
    mark.Bind(1, game).Bind(2, roundId).Bind(3, now);
    return mark.Run() && transaction.Commit();
}

}  // namespace gameserver
