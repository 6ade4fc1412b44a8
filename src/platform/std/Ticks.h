#pragma once
// Ticks: moments as counts of 100-nanosecond ticks since 0001-01-01 00:00:00
// in the proleptic Gregorian calendar, the form in which the bonus wheel
// stores the time of the last free spin. Clock readings are local wall-clock
// time (the UTC moment plus the local zone's offset at that moment), so a
// stored count reads the same hour the player saw.
//
// The zone offset comes from localtime_r: GCC 12's libstdc++ has no time-zone
// database (std::chrono::current_zone is missing). Like other C library users
// we read TZ once; a change of TZ at run time needs tzset().
//
// Code that needs "now" should take a TickSource (TickSource.h) so tests can
// set the clock by hand.

#include <chrono>
#include <cstdint>
#include <optional>

namespace platform {

inline constexpr int64_t TicksPerMillisecond = 10'000;
inline constexpr int64_t TicksPerSecond = 1'000 * TicksPerMillisecond;
inline constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
inline constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
inline constexpr int64_t TicksPerDay = 24 * TicksPerHour;
// 1970-01-01 00:00:00.
inline constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;
// 9999-12-31 23:59:59.9999999, the last representable moment.
inline constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;

struct CivilTime {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    bool operator==(const CivilTime&) const = default;
};

// Years 1 to 9999, a real day of the month, hour 0-23, minute and second
// 0-59, millisecond 0-999; anything else gives nullopt.
std::optional<int64_t> TicksFromCivil(int year, int month, int day, int hour = 0, int minute = 0,
                                      int second = 0, int millisecond = 0);
// nullopt outside 0..MaxTicks (a corrupt stored count, for instance). Ticks
// below a millisecond are dropped.
std::optional<CivilTime> CivilFromTicks(int64_t ticks);

// The components of a span of ticks, each truncated towards zero and carrying
// the span's sign: 26 h 3 min is {1 day, 2 h, 3 min}.
struct TimeSpanParts {
    int64_t days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int milliseconds = 0;
};
TimeSpanParts SplitTicks(int64_t ticks);

// Local ticks of a UTC moment, with the zone offset in force at that moment.
int64_t LocalTicksFromUtc(std::chrono::system_clock::time_point moment);
// Local ticks of the current moment.
int64_t NowLocalTicks();

} // namespace platform
