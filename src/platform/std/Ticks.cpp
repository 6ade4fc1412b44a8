/*
 * Converts between calendar fields, spans and 100-nanosecond tick counts, and turns system clock
 * moments into local ticks. Calendar work goes through std::chrono, whose day counts start at
 * 1970, so both directions shift by UnixEpochDays. The conversions are plain arithmetic without
 * shared state; only the local clock path consults the C library's zone data.
 */
#include "platform/std/Ticks.h"

#include <ctime>

namespace platform {
namespace {

using TickDuration = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

// Days from 0001-01-01 to 1970-01-01.
constexpr int64_t UnixEpochDays = UnixEpochTicks / TicksPerDay;

} // namespace

std::optional<int64_t> TicksFromCivil(int year, int month, int day, int hour, int minute, int second,
                                      int millisecond) {
    // These checks must come before the unsigned casts below, which would turn a negative month or
    // day into a large number.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999) {
        return std::nullopt;
    }
    std::chrono::year_month_day date{std::chrono::year{year},
                                     std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}};
    // Catches days the range check lets through, such as 30 February or 29 February 2023.
    if (!date.ok()) {
        return std::nullopt;
    }
    // The chrono count is negative before 1970; adding 719162 days makes 0001-01-01 day 0.
    int64_t days = std::chrono::sys_days{date}.time_since_epoch().count() + UnixEpochDays;
    return days * TicksPerDay + hour * TicksPerHour + minute * TicksPerMinute +
           second * TicksPerSecond + millisecond * TicksPerMillisecond;
}

std::optional<CivilTime> CivilFromTicks(int64_t ticks) {
    // With negative counts refused, the division and remainder below split the count into a whole
    // day and a time within it.
    if (ticks < 0 || ticks > MaxTicks) {
        return std::nullopt;
    }
    int64_t days = ticks / TicksPerDay;
    int64_t rest = ticks % TicksPerDay;
    std::chrono::year_month_day date{
        std::chrono::sys_days{std::chrono::days{days - UnixEpochDays}}};
    CivilTime civil;
    civil.year = static_cast<int>(date.year());
    civil.month = static_cast<int>(static_cast<unsigned>(date.month()));
    civil.day = static_cast<int>(static_cast<unsigned>(date.day()));
    civil.hour = static_cast<int>(rest / TicksPerHour);
    // Whole hours are taken off by the remainder: 01:03 is 63 minutes, and 63 % 60 leaves 3.
    civil.minute = static_cast<int>(rest / TicksPerMinute % 60);
    civil.second = static_cast<int>(rest / TicksPerSecond % 60);
    civil.millisecond = static_cast<int>(rest / TicksPerMillisecond % 1000);
    return civil;
}

TimeSpanParts SplitTicks(int64_t ticks) {
    TimeSpanParts parts;
    parts.days = ticks / TicksPerDay;
    // Division and remainder both truncate towards zero, so -26 h gives -1 day and -2 h.
    parts.hours = static_cast<int>(ticks / TicksPerHour % 24);
    parts.minutes = static_cast<int>(ticks / TicksPerMinute % 60);
    parts.seconds = static_cast<int>(ticks / TicksPerSecond % 60);
    parts.milliseconds = static_cast<int>(ticks / TicksPerMillisecond % 1000);
    return parts;
}

int64_t LocalTicksFromUtc(std::chrono::system_clock::time_point moment) {
    // Floor rather than truncation, so that moments before 1970 also round to the earlier tick.
    auto sinceEpoch = std::chrono::floor<TickDuration>(moment.time_since_epoch());
    std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::floor<std::chrono::seconds>(moment));
    std::tm local{};
    int64_t offsetSeconds = 0;
    // If the zone lookup fails the offset stays 0 and the result is in UTC.
    if (localtime_r(&seconds, &local) != nullptr) {
        offsetSeconds = local.tm_gmtoff;
    }
    // tm_gmtoff counts seconds east of UTC: two hours ahead is 7200, which adds 72,000,000,000
    // ticks.
    return UnixEpochTicks + sinceEpoch.count() + offsetSeconds * TicksPerSecond;
}

int64_t NowLocalTicks() { return LocalTicksFromUtc(std::chrono::system_clock::now()); }

} // namespace platform
