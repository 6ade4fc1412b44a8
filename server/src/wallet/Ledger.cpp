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

}  // namespace gameserver
