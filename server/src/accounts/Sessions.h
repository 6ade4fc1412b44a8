#pragma once

/*
 * Sessions: the login tokens of players.
 *
 * A token is handed out once, at login, and only its digest is stored, with
 * an expiry. Logout revokes the token it was sent with; a password reset
 * revokes every token of the player.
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
                                             std::int64_t ttlSeconds);
    // Row: `userId` holds the token's player; Done: no such live token.
    static Statement::Result Resolve(Database& database, std::string_view token, std::int64_t now, std::int64_t& userId);
    static bool Revoke(Database& database, std::string_view token);
    static bool RevokeAll(Database& database, std::int64_t userId);
};

}  // namespace gameserver
