#pragma once

/*
 * Dialect: turns the server's SQL, written for SQLite in the common style,
 * into the PostgreSQL form.
 *
 * Statements are written once: numbered parameters (?1) or bare ones (?),
 * INTEGER columns, BLOB columns, `INTEGER PRIMARY KEY` for generated ids and
 * SQLite's STRICT / WITHOUT ROWID table options. The rewrite works on tokens
 * outside quoted text and identifiers, so string literals are never changed.
 * Anything else must already be common to both engines.
 */

#include <string>
#include <string_view>

namespace gameserver {

struct PostgresSql {
    std::string text;
    int parameters = 0;  // the highest parameter number used
};

PostgresSql ToPostgres(std::string_view sql);

}  // namespace gameserver
