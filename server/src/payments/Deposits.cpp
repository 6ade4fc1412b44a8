/*
 * Settles deposits by id: each decision runs in one transaction and reaches Commit only when every
 * step before it has succeeded. Credit and Reject first take the player's lock through LockOwner,
 * then run a conditional UPDATE whose RETURNING row shows that this very call changed the state.
 * When no row comes back, the deposit is read again to tell a repeated decision from a forbidden
 * one. The ledger row is written with the wallet's balance before the commit, so history and
 * balance change together.
 */
#include "payments/Deposits.h"

#include "db/Database.h"
#include "promo/Referrals.h"
#include "wallet/Ledger.h"

namespace gameserver {

namespace {

// Reads columns by position, so the order here must match kColumns. On false the record keeps what
// it held before; no row and a failed step look the same to the caller.
bool Fill(Statement& query, Deposits::Record& record)
{
    if (query.Step() != Statement::Result::Row)
        return false;
    record.id = query.Int(0);
    record.userId = query.Int(1);
    record.method = query.Text(2);
    record.tid = query.Text(3);
    record.status = query.Text(4);
    record.amount = query.Int(5);
    record.bonus = query.Int(6);
    return true;
}

// The trailing space lets ById and ByTid append their WHERE clause directly.
constexpr const char* kColumns = "SELECT id, user_id, method, tid, status, amount, bonus FROM deposits ";

// Why a deposit that is not creditable now was refused.
Deposits::Outcome Why(Database& database, std::int64_t id)
{
    Deposits::Record record;
    if (!Deposits::ById(database, id, record))
        return Deposits::Outcome::Unknown;
    return record.status == "Paid" ? Deposits::Outcome::AlreadyDone : Deposits::Outcome::NotAllowed;
}

// The lock of the deposit's player, taken before its row changes; a deposit
// that does not exist has none to take.
bool LockOwner(Database& database, std::int64_t id)
{
    if (!database.IsPostgres())
        return true;
    Statement owner = database.Prepare("SELECT user_id FROM deposits WHERE id = ?1");
    owner.Bind(1, id);
    auto found = owner.Step();
    // A missing deposit counts as success, so the caller's UPDATE then matches nothing and the
    // answer becomes Unknown rather than Trouble.
    return found == Statement::Result::Done || (found == Statement::Result::Row && database.LockPlayer(owner.Int(0)));
}

}  // namespace

bool Deposits::ById(Database& database, std::int64_t id, Record& record)
{
    Statement query = database.Prepare(std::string(kColumns) + "WHERE id = ?1");
    query.Bind(1, id);
    return Fill(query, record);
}

bool Deposits::ByTid(Database& database, std::string_view tid, Record& record)
{
    Statement query = database.Prepare(std::string(kColumns) + "WHERE tid = ?1");
    query.Bind(1, tid);
    return Fill(query, record);
}

Deposits::Outcome Deposits::Credit(Database& database, std::int64_t id, std::string_view note, std::int64_t now,
                                   std::int64_t* credited, bool gatewayConfirmed)
{
    Transaction transaction(database);
    if (!transaction.Began() || !LockOwner(database, id))
        return Outcome::Trouble;
    // Creditable: a paid gateway transaction, or a manual deposit under review.
    Statement settle = database.Prepare(
        "UPDATE deposits SET status = 'Paid', note = ?2, updated_at = ?3 WHERE id = ?1 AND "
        "((method = 'gateway' AND (status = 'Proccessing' OR (status = 'Pending' AND ?4 = 1))) "
        "OR (method = 'manual' AND status = 'Pending')) "
        "RETURNING user_id, amount + bonus, amount");
    // With ?4 at 0 a gateway deposit must already be 'Proccessing'; with 1 a 'Pending' one passes
    // too. That spelling is the one Reject and the operator's list also compare with, so it has to
    // stay the same everywhere.
    settle.Bind(1, id).Bind(2, note).Bind(3, now).Bind(4, std::int64_t{gatewayConfirmed ? 1 : 0});
    auto step = settle.Step();
    if (step == Statement::Result::Error)
        return Outcome::Trouble;
    if (step == Statement::Result::Done)
        return Why(database, id);
    // An amount of 50000 with a bonus of 5000 gives total 55000 for the wallet and paid 50000,
    // without the bonus, for the referral step.
    std::int64_t userId = settle.Int(0);
    std::int64_t total = settle.Int(1);
    std::int64_t paid = settle.Int(2);
    if (settle.Step() != Statement::Result::Done)
        return Outcome::Trouble;

    Statement wallet = database.Prepare("UPDATE users SET wallet = wallet + ?2 WHERE id = ?1 RETURNING wallet");
    wallet.Bind(1, userId).Bind(2, total);
    if (wallet.Step() != Statement::Result::Row)
        return Outcome::Trouble;
    // The balance comes from the UPDATE itself, so the ledger records exactly what this credit
    // produced.
    std::int64_t after = wallet.Int(0);
    if (wallet.Step() != Statement::Result::Done)
        return Outcome::Trouble;
    std::string reason = "deposit #" + std::to_string(id) + (note.empty() ? "" : ": " + std::string(note));
    // The referrer's share of a first deposit is earned in the same transaction.
    if (!Ledger::Record(database, userId, "wallet", total, after, reason, now)
        || !Referrals::OnDepositCredited(database, userId, paid, now) || !transaction.Commit())
        return Outcome::Trouble;
    // Written only after the commit; on any other outcome the caller's value is untouched.
    if (credited)
        *credited = total;
    return Outcome::Done;
}

Deposits::Outcome Deposits::Reject(Database& database, std::int64_t id, std::string_view note, std::int64_t now)
{
    Transaction transaction(database);
    if (!transaction.Began() || !LockOwner(database, id))
        return Outcome::Trouble;
    // Unlike Credit, this makes no difference between methods: either open state can be rejected,
    // while a 'Paid' or 'Failed' deposit ends as NotAllowed.
    Statement reject = database.Prepare(
        "UPDATE deposits SET status = 'Rejected', note = ?2, updated_at = ?3 "
        "WHERE id = ?1 AND status IN ('Pending', 'Proccessing') RETURNING user_id");
    reject.Bind(1, id).Bind(2, note).Bind(3, now);
    auto step = reject.Step();
    if (step == Statement::Result::Error)
        return Outcome::Trouble;
    if (step == Statement::Result::Done) {
        Record record;
        if (!ById(database, id, record))
            return Outcome::Unknown;
        return record.status == "Rejected" ? Outcome::AlreadyDone : Outcome::NotAllowed;
    }
    std::int64_t userId = reject.Int(0);
    if (reject.Step() != Statement::Result::Done)
        return Outcome::Trouble;
    // The wallet does not change; its balance is read only because the zero-change ledger row
    // carries it.
    Statement balance = database.Prepare("SELECT wallet FROM users WHERE id = ?1");
    balance.Bind(1, userId);
    if (balance.Step() != Statement::Result::Row)
        return Outcome::Trouble;
    std::string reason = "deposit #" + std::to_string(id) + " rejected" + (note.empty() ? "" : ": " + std::string(note));
    if (!Ledger::Record(database, userId, "wallet", 0, balance.Int(0), reason, now) || !transaction.Commit())
        return Outcome::Trouble;
    return Outcome::Done;
}

}  // namespace gameserver
