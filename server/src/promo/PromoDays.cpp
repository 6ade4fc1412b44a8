/*
 * Converts clock seconds to UTC day numbers and date text, and reads promotion settings with a
 * fallback.
 */
#include "promo/PromoDays.h"

#include <cstdio>

#include "db/Database.h"

namespace gameserver {

std::int64_t PromoDays::DayOf(std::int64_t seconds)
{
    // Division rounds toward zero, so times before the epoch need one day less: -1 gives 0 with
    // remainder -1, hence day -1.
    std::int64_t day = seconds / kSecondsPerDay;
    return seconds % kSecondsPerDay < 0 ? day - 1 : day;
}

std::string PromoDays::DateText(std::int64_t seconds)
{
    // Civil date from a day count (Howard Hinnant's days_from_civil inverse).
    std::int64_t z = DayOf(seconds) + 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // Years are counted from March here, so January and February belong to the next one. Second 0
    // gives yoe 369, era 4 and month 1, hence 1970.
    std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(m),
                  static_cast<long long>(d));
    return text;
}

std::string PromoDays::Setting(Database& database, std::string_view key, std::string_view fallback)
{
    Statement query = database.Prepare("SELECT value FROM settings WHERE key = ?1");
    query.Bind(1, key);
    // A failed query also yields the fallback.
    return query.Step() == Statement::Result::Row ? query.Text(0) : std::string(fallback);
}

}  // namespace gameserver
