/*
 * Looks a number up in the `settings` table on each call, keeping no copy, so an edited row counts
 * from the next call.
 */
#include "games/GameSettings.h"

#include <charconv>
#include <string>

#include "db/Database.h"

namespace gameserver {

std::int64_t GameSettings::Integer(Database& database, std::string_view key, std::int64_t fallback)
{
    Statement query = database.Prepare("SELECT value FROM settings WHERE key = ?1");
    query.Bind(1, key);
    if (query.Step() != Statement::Result::Row)
        return fallback;
    std::string text = query.Text(0);
    std::int64_t value = 0;
    auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "20" counts, "2.5" gives the fallback.
    return failure == std::errc() && end == text.data() + text.size() ? value : fallback;
}

}  // namespace gameserver
