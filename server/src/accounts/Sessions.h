#pragma once

/*
 * Sessions: the login tokens of players.
 *
 * A token is handed out once, at login, and only its digest is stored, with
 * an expiry. A player keeps a few live tokens at most (the oldest ends when
 * a login goes beyond that); logout revokes the token it was sent with, a
 * login the previous token the client hands in, and a password reset every
 * token of the player.
 */

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/Statement.h"

namespace gameserver {

class Database;

class Sessions {
public:
    static std::optional<std::string> Create(Database& database, std::int64_t userId, std::int64_t now,
                                             std::int64_t ttlSeconds, int maxLive);
    // Row: `userId` holds the token's player; Done: no such live token.
    static Statement::Result Resolve(Database& database, std::string_view token, std::int64_t now, std::int64_t& userId);
    static bool Revoke(Database& database, std::string_view token);
    static bool RevokeAll(Database& database, std::int64_t userId);
    // Every token of the player but `keep`.
    static bool RevokeOthers(Database& database, std::int64_t userId, std::string_view keep);
};

}  // namespace gameserver
