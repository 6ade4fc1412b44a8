#pragma once

/*
 * GameSettings: the tunable numbers of the games (payout tables, limits),
 * kept in the `settings` table so an operator edits them in the database.
 * A missing or malformed value reads as the built-in default.
 */

#include <cstdint>
#include <string_view>

namespace gameserver {

class Database;

class GameSettings {
public:
    static std::int64_t Integer(Database& database, std::string_view key, std::int64_t fallback);
};

}  // namespace gameserver
