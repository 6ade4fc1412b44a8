#pragma once

/*
 * PromoDays: the calendar the promotions run on, and their settings.
 *
 * A calendar day is a UTC day of the server's clock (ServerContext::Now, so
 * the development clock moves it too): day n covers [n * 86400, (n+1) * 86400)
 * seconds since the epoch. Dates leave the server as "YYYY-MM-DD".
 */

#include <cstdint>
#include <string>
#include <string_view>

namespace gameserver {

class Database;

class PromoDays {
public:
    static constexpr std::int64_t kSecondsPerDay = 86400;

    static std::int64_t DayOf(std::int64_t seconds);
    static std::int64_t StartOf(std::int64_t day) { return day * kSecondsPerDay; }
    static std::string DateText(std::int64_t seconds);

    // A `settings` value, or `fallback` when the key is missing.
    static std::string Setting(Database& database, std::string_view key, std::string_view fallback);
};

}  // namespace gameserver
