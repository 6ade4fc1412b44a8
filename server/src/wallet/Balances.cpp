/*
 * Splits stakes over a player's balances, takes and refunds them, and credits single balances. A
 * stake goes through Read, Split and a conditional UPDATE in TakeStake; the caller then passes the
 * TakenStake to RecordStake, which writes the ledger rows. Refund and Credit do the update and its
 * rows in one call. The updates return the balances they leave, and those feed both the ledger and
 * the caller. A failure can come after an update has run, so the caller must then roll its
 * transaction back.
 */
#include "wallet/Balances.h"

#include <algorithm>
#include <array>
#include <string>

#include "db/Database.h"
#include "http/Reply.h"
#include "wallet/Ledger.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

// The column order must match the SELECT in Read and the indexes in ReadRow, since columns are
// fetched by position.
constexpr const char* kReturning = " RETURNING wallet, winning_wallet, bonus, freeze_wallet";

BalanceSet ReadRow(const Statement& row)
{
    return {row.Int(0), row.Int(1), row.Int(2), row.Int(3)};
}

// Runs an UPDATE ... RETURNING the four balances; nullopt when no row
// matched or a step failed (`failed` tells which).
std::optional<BalanceSet> UpdateReturning(Statement& update, bool& failed)
{
    auto step = update.Step();
    failed = step == Statement::Result::Error;
    if (step != Statement::Result::Row)
        return std::nullopt;
    BalanceSet after = ReadRow(update);
    // The update matches a single user id, so after its one row the statement has to report Done.
    // Anything else counts as a failure, even though balances were already read.
    if (update.Step() != Statement::Result::Done) {
        failed = true;
        return std::nullopt;
    }
    return after;
}

std::int64_t AfterOf(const BalanceSet& after, std::string_view account)
{
    if (account == "wallet")
        return after.wallet;
    if (account == "winning_wallet")
        return after.winningWallet;
    if (account == "bonus")
        return after.bonus;
    // Every other name lands here, so callers must pass one of the four column names exactly.
    return after.freezeWallet;
}

// The row's id, or 0 on failure.
std::int64_t RecordRow(Database& database, std::int64_t userId, std::string_view account, std::int64_t delta,
                       const BalanceSet& after, std::string_view reason, std::int64_t now, const LedgerTag& tag)
{
    // Both paths yield the new row's id. RecordForBet returns it itself, while Record only reports
    // success, so the id is read from the connection right after the insert, before another insert
    // can replace it.
    if (!tag.game.empty())
        return Ledger::RecordForBet(database, userId, account, delta, AfterOf(after, account), reason, now, tag.game,
                                    tag.roundId, tag.betId);
    if (!Ledger::Record(database, userId, account, delta, AfterOf(after, account), reason, now))
        return 0;
    return database.LastInsertId();
}

// The parts of a split with their columns, in the order stakes are taken.
struct Part {
    const char* account;
    std::int64_t amount;
};

// RecordStake and Refund both walk this order, so ledger rows appear as bonus, wallet,
// winning_wallet, and the first part that is not zero supplies the id RecordStake returns.
std::array<Part, 3> PartsOf(const StakeSplit& split)
{
    return {Part{"bonus", split.bonus}, Part{"wallet", split.wallet}, Part{"winning_wallet", split.winning}};
}

}  // namespace

std::optional<StakeSplit> Balances::Split(const BalanceSet& have, std::int64_t stake, std::int64_t bonusPercent)
{
    // A negative stake or balance would turn the min calls below into credits, so it is refused up
    // front.
    if (stake < 0 || have.bonus < 0 || have.wallet < 0 || have.winningWallet < 0)
        return std::nullopt;
    if (bonusPercent < 0)
        bonusPercent = 0;
    if (bonusPercent > 100)
        bonusPercent = 100;
    StakeSplit split;
    // Whole hundreds and the remainder are multiplied separately, so a large stake does not
    // overflow. A stake of 1055 at 10 percent gives 100 + 5 = 105. With 50 in bonus, 800 in wallet
    // and 500 in winnings, the split is 50, 800 and 205; with only 200 in winnings, 5 stay
    // uncovered and the result is nullopt.
    split.bonus = std::min(have.bonus, stake / 100 * bonusPercent + stake % 100 * bonusPercent / 100);
    std::int64_t rest = stake - split.bonus;
    split.wallet = std::min(have.wallet, rest);
    rest -= split.wallet;
    split.winning = std::min(have.winningWallet, rest);
    if (rest - split.winning > 0)
        return std::nullopt;
    return split;
}

std::int64_t Balances::BonusStakePercent(Database& database)
{
    Statement query = database.Prepare("SELECT value FROM settings WHERE key = 'bonus_stake_percent'");
    if (query.Step() != Statement::Result::Row)
        return kDefaultBonusStakePercent;
    auto value = Money::ParseWholeChips(query.Text(0));
    // Text that is not a whole number, a negative one included, and values above 100 fall back to
    // the default. A stored 0 is valid and keeps bonus out of stakes.
    return value && *value <= 100 ? *value : kDefaultBonusStakePercent;
}

std::optional<BalanceSet> Balances::Read(Database& database, std::int64_t userId)
{
    Statement query = database.Prepare("SELECT wallet, winning_wallet, bonus, freeze_wallet FROM users WHERE id = ?1");
    query.Bind(1, userId);
    if (query.Step() != Statement::Result::Row)
        return std::nullopt;
    return ReadRow(query);
}

std::variant<TakenStake, Balances::Refused> Balances::TakeStake(Database& database, std::int64_t userId,
                                                                 std::int64_t stake)
{
    auto have = Read(database, userId);
    if (!have)
        return Refused::Trouble;
    auto split = Split(*have, stake, BonusStakePercent(database));
    if (!split)
        return Refused::NotEnough;
    // Conditional on every part, so a change since the read takes nothing.
    Statement debit = database.Prepare(
        std::string("UPDATE users SET bonus = bonus - ?2, wallet = wallet - ?3, winning_wallet = winning_wallet - ?4 "
                    "WHERE id = ?1 AND bonus >= ?2 AND wallet >= ?3 AND winning_wallet >= ?4")
        + kReturning);
    debit.Bind(1, userId).Bind(2, split->bonus).Bind(3, split->wallet).Bind(4, split->winning);
    bool failed = false;
    auto after = UpdateReturning(debit, failed);
    // No matching row without an error means a balance fell below its part after the read, so the
    // player is told the same as when Split finds too little.
    if (!after)
        return failed ? Refused::Trouble : Refused::NotEnough;
    return TakenStake{*split, *after};
}

std::int64_t Balances::RecordStake(Database& database, std::int64_t userId, const TakenStake& taken,
                                   std::string_view reason, std::int64_t now, const LedgerTag& tag)
{
    // The split 50, 800, 205 writes deltas -50, -800 and -205, each with its own column's balance
    // from the one update, and returns the id of the -50 row. Parts of zero are skipped.
    std::int64_t first = 0;
    for (const Part& part : PartsOf(taken.split)) {
        if (part.amount == 0)
            continue;
        std::int64_t id = RecordRow(database, userId, part.account, -part.amount, taken.after, reason, now, tag);
        if (id == 0)
            return 0;
        if (first == 0)
            first = id;
    }
    // A stake of nothing still gets a row to point at.
    if (first == 0)
        first = RecordRow(database, userId, "wallet", 0, taken.after, reason, now, tag);
    return first;
}

std::optional<BalanceSet> Balances::Refund(Database& database, std::int64_t userId, const StakeSplit& split,
                                           std::string_view reason, std::int64_t now, const LedgerTag& tag)
{
    Statement credit = database.Prepare(
        std::string("UPDATE users SET bonus = bonus + ?2, wallet = wallet + ?3, winning_wallet = winning_wallet + ?4 "
                    "WHERE id = ?1")
        + kReturning);
    // The credit depends on the user id alone, so nothing here stops a second refund of the same
    // split; the caller has to make sure it happens once.
    credit.Bind(1, userId).Bind(2, split.bonus).Bind(3, split.wallet).Bind(4, split.winning);
    bool failed = false;
    auto after = UpdateReturning(credit, failed);
    if (!after)
        return std::nullopt;
    // Parts of zero get no row, so refunding an empty split writes nothing to the ledger yet still
    // returns the balances.
    for (const Part& part : PartsOf(split))
        if (part.amount != 0 && RecordRow(database, userId, part.account, part.amount, *after, reason, now, tag) == 0)
            return std::nullopt;
    return after;
}

std::optional<Balances::Credited> Balances::Credit(Database& database, std::int64_t userId, std::string_view account,
                                                   std::int64_t amount, std::string_view reason, std::int64_t now,
                                                   const LedgerTag& tag)
{
    // Column names come from this table only, never from a caller's text.
    static constexpr struct {
        std::string_view account;
        const char* sql;
    } kCredits[] = {
        {"wallet", "UPDATE users SET wallet = wallet + ?2 WHERE id = ?1"},
        {"winning_wallet", "UPDATE users SET winning_wallet = winning_wallet + ?2 WHERE id = ?1"},
        {"bonus", "UPDATE users SET bonus = bonus + ?2 WHERE id = ?1"},
    };
    // The name must equal an entry exactly. freeze_wallet is not listed, so crediting it ends in
    // nullopt before any SQL runs.
    for (const auto& entry : kCredits) {
        if (entry.account != account)
            continue;
        Statement credit = database.Prepare(std::string(entry.sql) + kReturning);
        credit.Bind(1, userId).Bind(2, amount);
        bool failed = false;
        auto after = UpdateReturning(credit, failed);
        if (!after)
            return std::nullopt;
        // The ledger gets the balance returned by the update itself, so no second read can
        // disagree with it.
        std::int64_t id = RecordRow(database, userId, entry.account, amount, *after, reason, now, tag);
        if (id == 0)
            return std::nullopt;
        return Credited{*after, id};
    }
    return std::nullopt;
}

Reply& Balances::Name(Reply& reply, const BalanceSet& balances)
{
    return reply.With("wallet", Money::FormatHundredths(balances.wallet))
        .With("winning_wallet", Money::FormatHundredths(balances.winningWallet))
        .With("bonus", Money::FormatHundredths(balances.bonus))
        .With("freeze_wallet", Money::FormatHundredths(balances.freezeWallet));
}

// A failed read returns the reply without balances instead of an error, because the change it
// reports has already been committed.
Reply Balances::NameStored(Reply reply, Database& database, std::int64_t userId)
{
    if (auto balances = Read(database, userId))
        Name(reply, *balances);
    return reply;
}

}  // namespace gameserver
