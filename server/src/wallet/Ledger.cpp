/*
 * Inserts ledger rows through prepared statements with bound values. Record writes a plain row,
 * RecordMove a pair for a transfer, and RecordForBet a row tied to a game that also gives back its
 * id. The balance after each change comes from the caller and is stored unchecked, so it must be
 * the one the matching update produced.
 */
#include "wallet/Ledger.h"

#include "db/Database.h"

namespace gameserver {

bool Ledger::Record(Database& database, std::int64_t userId, std::string_view account, std::int64_t delta,
                    std::int64_t balanceAfter, std::string_view reason, std::int64_t now)
{
    Statement insert = database.Prepare(
        "INSERT INTO ledger(user_id, account, delta, balance_after, reason, created_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    insert.Bind(1, userId).Bind(2, account).Bind(3, delta).Bind(4, balanceAfter).Bind(5, reason).Bind(6, now);
    return insert.Run();
}

bool Ledger::RecordMove(Database& database, std::int64_t userId, std::string_view from, std::int64_t fromAfter,
                        std::string_view to, std::int64_t toAfter, std::int64_t amount, std::string_view reason,
                        std::int64_t now)
{
    // Both rows share the user, reason and time through ?1, ?5 and ?6. Moving 500 out of 2000 into
    // an empty account writes -500 with 1500 after it, and 500 with 500 after it.
    Statement insert = database.Prepare(
        "INSERT INTO ledger(user_id, account, delta, balance_after, reason, created_at) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6), (?1, ?7, ?8, ?9, ?5, ?6)");
    insert.Bind(1, userId).Bind(2, from).Bind(3, -amount).Bind(4, fromAfter).Bind(5, reason).Bind(6, now);
    insert.Bind(7, to).Bind(8, amount).Bind(9, toAfter);
    return insert.Run();
}

std::int64_t Ledger::RecordForBet(Database& database, std::int64_t userId, std::string_view account,
                                  std::int64_t delta, std::int64_t balanceAfter, std::string_view reason,
                                  std::int64_t now, std::string_view game, std::int64_t roundId, std::int64_t betId)
{
    Statement insert = database.Prepare(
        "INSERT INTO ledger(user_id, account, delta, balance_after, reason, created_at, game, round_id, bet_id) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) RETURNING id");
    insert.Bind(1, userId).Bind(2, account).Bind(3, delta).Bind(4, balanceAfter).Bind(5, reason).Bind(6, now);
    insert.Bind(7, game).Bind(8, roundId).Bind(9, betId);
    if (insert.Step() != Statement::Result::Row)
        return 0;
    std::int64_t id = insert.Int(0);
    // The id counts only once the statement has also finished with Done; otherwise the result is
    // 0, as for a failed insert.
    return insert.Step() == Statement::Result::Done ? id : 0;
}

}  // namespace gameserver
