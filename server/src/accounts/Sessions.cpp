/*
 * Stores login tokens as digests in the sessions table and looks them up by hashing whatever the
 * client presents. Create does its sweep, insert and trim in one transaction under the player's
 * lock, and gives out the token only after the commit. The other methods are single statements
 * without a transaction of their own.
 */
#include "accounts/Sessions.h"

#include <algorithm>

#include "db/Database.h"
#include "base/Secrets.h"

namespace gameserver {

std::optional<std::string> Sessions::Create(Database& database, std::int64_t userId, std::int64_t now,
                                            std::int64_t ttlSeconds, int maxLive)
{
    // The player's sessions change one login at a time, so the count and
    // the order below hold.
    Transaction transaction(database);
    if (!transaction.Began() || !database.LockPlayer(userId))
        return std::nullopt;
    // Expired tokens of this player are dropped here, so the table stays small
    // without a sweeper.
    Statement sweep = database.Prepare("DELETE FROM sessions WHERE user_id = ?1 AND expires_at <= ?2");
    sweep.Bind(1, userId).Bind(2, now);
    if (!sweep.Run())
        return std::nullopt;

    std::string token = Secrets::NewToken();
    // Logins within the same second share created_at, so created_order supplies the sequence. It
    // is one above the player's highest remaining number, starting at 1 when no row is left.
    Statement insert = database.Prepare(
        "INSERT INTO sessions(token_hash, user_id, created_at, expires_at, created_order) VALUES(?1, ?2, ?3, ?4, "
        "(SELECT COALESCE(MAX(created_order), 0) + 1 FROM sessions WHERE user_id = ?2))");
    insert.BindBlob(1, Secrets::Digest(token)).Bind(2, userId).Bind(3, now).Bind(4, now + ttlSeconds);
    if (!insert.Run())
        return std::nullopt;
    // The newest stay: the one just made and the latest others up to the limit.
    Statement trim = database.Prepare(
        "DELETE FROM sessions WHERE token_hash IN (SELECT token_hash FROM sessions WHERE user_id = ?1 "
        "AND token_hash != ?2 ORDER BY created_order DESC, created_at DESC LIMIT -1 OFFSET ?3)");
    // The new token is excluded from the subquery, so it takes one place of the limit: with
    // maxLive 3, OFFSET 2 spares the two latest others and deletes the rest. A limit of 0 or less
    // is clamped to OFFSET 0, which still leaves the new token.
    trim.Bind(1, userId).BindBlob(2, Secrets::Digest(token)).Bind(3, std::max(0, maxLive - 1));
    if (!trim.Run() || !transaction.Commit())
        return std::nullopt;
    return token;
}

Statement::Result Sessions::Resolve(Database& database, std::string_view token, std::int64_t now, std::int64_t& userId)
{
    // A token whose expiry equals `now` is already dead, matching the sweep in Create. `userId` is
    // left untouched unless a row is found.
    Statement query = database.Prepare("SELECT user_id FROM sessions WHERE token_hash = ?1 AND expires_at > ?2");
    query.BindBlob(1, Secrets::Digest(token)).Bind(2, now);
    auto result = query.Step();
    if (result == Statement::Result::Row)
        userId = query.Int(0);
    return result;
}

bool Sessions::Revoke(Database& database, std::string_view token)
{
    Statement statement = database.Prepare("DELETE FROM sessions WHERE token_hash = ?1");
    statement.BindBlob(1, Secrets::Digest(token));
    return statement.Run();
}

bool Sessions::RevokeAll(Database& database, std::int64_t userId)
{
    Statement statement = database.Prepare("DELETE FROM sessions WHERE user_id = ?1");
    statement.Bind(1, userId);
    return statement.Run();
}

bool Sessions::RevokeOthers(Database& database, std::int64_t userId, std::string_view keep)
{
    Statement statement = database.Prepare("DELETE FROM sessions WHERE user_id = ?1 AND token_hash != ?2");
    statement.Bind(1, userId).BindBlob(2, Secrets::Digest(keep));
    return statement.Run();
}

}  // namespace gameserver
