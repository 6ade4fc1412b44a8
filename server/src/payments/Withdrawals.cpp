/*
 * Moves money between a player's winning_wallet and rows of the withdrawals table, with each
 * public method running in one transaction of its own. Request takes the amount out of the wallet,
 * Reject puts it back, and MarkPaid leaves the balance as it is. The two decisions share Decide,
 * which changes the status and hands back the player and the amount stored in the row. Failures
 * return before Commit, so the status, the balance and the ledger row are committed together or
 * not at all.
 */
#include "payments/Withdrawals.h"

#include <string>

#include "db/Database.h"
#include "wallet/Ledger.h"

namespace gameserver {

namespace {

// Moves request `id` from Pending to `status`; Done with its player and
// amount, or why not.
Withdrawals::Outcome Decide(Database& database, std::int64_t id, const char* status, std::string_view note,
                            std::int64_t now, std::int64_t& userId, std::int64_t& amount)
{
    // The player's lock before the request's row changes.
    if (database.IsPostgres()) {
        // The lock needs the player's id, so the row is read first. Request also locks the player
        // before touching withdrawals, and keeping that order here stops the two from waiting on
        // each other. A missing row is no failure yet: the update below matches nothing and the
        // outcome becomes Unknown.
        Statement owner = database.Prepare("SELECT user_id FROM withdrawals WHERE id = ?1");
        owner.Bind(1, id);
        auto found = owner.Step();
        if (found == Statement::Result::Error || (found == Statement::Result::Row && !database.LockPlayer(owner.Int(0))))
            return Withdrawals::Outcome::Trouble;
    }
    // Testing the status inside the UPDATE lets one decision win. A second one, even with the
    // other status, matches no row and changes nothing.
    Statement decide = database.Prepare(
        "UPDATE withdrawals SET status = ?2, note = ?3, updated_at = ?4 WHERE id = ?1 AND status = 'Pending' "
        "RETURNING user_id, amount");
    decide.Bind(1, id).Bind(2, std::string_view(status)).Bind(3, note).Bind(4, now);
    auto step = decide.Step();
    if (step == Statement::Result::Error)
        return Withdrawals::Outcome::Trouble;
    // No row came back, which means either that the id does not exist or that the request was
    // decided before. The second query tells the two apart.
    if (step == Statement::Result::Done) {
        Statement exists = database.Prepare("SELECT 1 FROM withdrawals WHERE id = ?1");
        exists.Bind(1, id);
        auto found = exists.Step();
        if (found == Statement::Result::Error)
            return Withdrawals::Outcome::Trouble;
        return found == Statement::Result::Row ? Withdrawals::Outcome::NotPending : Withdrawals::Outcome::Unknown;
    }
    userId = decide.Int(0);
    amount = decide.Int(1);
    // Stepping once more runs the RETURNING statement to its end, so an error after the first row
    // is still reported as Trouble.
    return decide.Step() == Statement::Result::Done ? Withdrawals::Outcome::Done : Withdrawals::Outcome::Trouble;
}

// Builds the ledger text: id 12, "rejected" and the note "wrong account" give "withdrawal #12
// rejected: wrong account". An empty note drops the colon as well.
std::string Reason(std::int64_t id, const char* what, std::string_view note)
{
    return "withdrawal #" + std::to_string(id) + " " + what + (note.empty() ? "" : ": " + std::string(note));
}

}  // namespace

Withdrawals::Outcome Withdrawals::Request(Database& database, std::int64_t userId, std::int64_t hundredths,
                                          std::int64_t now, std::int64_t* id)
{
    Transaction transaction(database);
    if (!transaction.Began() || !database.LockPlayer(userId))
        return Outcome::Trouble;
    // Runs after LockPlayer, so two requests of the same player cannot both find nothing pending
    // and each hold an amount.
    Statement pending = database.Prepare("SELECT 1 FROM withdrawals WHERE user_id = ?1 AND status = 'Pending'");
    pending.Bind(1, userId);
    auto found = pending.Step();
    if (found == Statement::Result::Error)
        return Outcome::Trouble;
    if (found == Statement::Result::Row)
        return Outcome::AlreadyPending;
    // The balance test and the subtraction are one statement. With 5000 in the wallet and 6000
    // asked for, no row matches, the wallet stays at 5000 and the outcome is NotEnough.
    Statement hold = database.Prepare(
        "UPDATE users SET winning_wallet = winning_wallet - ?2 WHERE id = ?1 AND winning_wallet >= ?2 "
        "RETURNING winning_wallet");
    hold.Bind(1, userId).Bind(2, hundredths);
    auto held = hold.Step();
    if (held == Statement::Result::Error)
        return Outcome::Trouble;
    if (held == Statement::Result::Done)
        return Outcome::NotEnough;
    std::int64_t after = hold.Int(0);
    if (hold.Step() != Statement::Result::Done)
        return Outcome::Trouble;
    Statement insert = database.Prepare(
        "INSERT INTO withdrawals(user_id, amount, status, created_at, updated_at) VALUES(?1, ?2, 'Pending', ?3, ?3) "
        "RETURNING id");
    insert.Bind(1, userId).Bind(2, hundredths).Bind(3, now);
    if (insert.Step() != Statement::Result::Row)
        return Outcome::Trouble;
    std::int64_t requestId = insert.Int(0);
    if (insert.Step() != Statement::Result::Done)
        return Outcome::Trouble;
    // The ledger gets the signed change and the balance after it: holding 5000 out of 20000
    // records -5000 and 15000.
    if (!Ledger::Record(database, userId, "winning_wallet", -hundredths, after, Reason(requestId, "held", {}), now)
        || !transaction.Commit())
        return Outcome::Trouble;
    // Set only after the commit, so on any other outcome the caller's variable keeps its old
    // value.
    if (id)
        *id = requestId;
    return Outcome::Done;
}

Withdrawals::Outcome Withdrawals::MarkPaid(Database& database, std::int64_t id, std::string_view note, std::int64_t now)
{
    Transaction transaction(database);
    if (!transaction.Began())
        return Outcome::Trouble;
    std::int64_t userId = 0, amount = 0;
    auto decided = Decide(database, id, "Paid", note, now, userId, amount);
    if (decided != Outcome::Done)
        return decided;
    // The money left the wallet when the request was made, so the balance is only read here, to be
    // stored beside the zero change.
    Statement balance = database.Prepare("SELECT winning_wallet FROM users WHERE id = ?1");
    balance.Bind(1, userId);
    if (balance.Step() != Statement::Result::Row)
        return Outcome::Trouble;
    if (!Ledger::Record(database, userId, "winning_wallet", 0, balance.Int(0), Reason(id, "paid", note), now)
        || !transaction.Commit())
        return Outcome::Trouble;
    return Outcome::Done;
}

Withdrawals::Outcome Withdrawals::Reject(Database& database, std::int64_t id, std::string_view note, std::int64_t now)
{
    Transaction transaction(database);
    if (!transaction.Began())
        return Outcome::Trouble;
    std::int64_t userId = 0, amount = 0;
    auto decided = Decide(database, id, "Rejected", note, now, userId, amount);
    if (decided != Outcome::Done)
        return decided;
    // The amount comes from the request's row through Decide and not from the caller, so the
    // player gets back exactly what was held.
    Statement back = database.Prepare(
        "UPDATE users SET winning_wallet = winning_wallet + ?2 WHERE id = ?1 RETURNING winning_wallet");
    back.Bind(1, userId).Bind(2, amount);
    if (back.Step() != Statement::Result::Row)
        return Outcome::Trouble;
    std::int64_t after = back.Int(0);
    if (back.Step() != Statement::Result::Done)
        return Outcome::Trouble;
    if (!Ledger::Record(database, userId, "winning_wallet", amount, after, Reason(id, "rejected", note), now)
        || !transaction.Commit())
        return Outcome::Trouble;
    return Outcome::Done;
}

}  // namespace gameserver
