/*
 * Checks the conversions between tick counts and calendar fields, the splitting of time spans, the
 * shift from UTC to local time and the two clock sources. TicksFromCivil and CivilFromTicks are
 * tested against each other; both return an optional that is empty for input out of range. The
 * zone tests change TZ, which belongs to the whole process, so a fixture puts it back after each
 * of them.
 */
#include "platform/std/TickSource.h"
#include "platform/std/Ticks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

using namespace platform;
using namespace std::chrono;

namespace platform {
// GoogleTest finds this through argument-dependent lookup, so it has to live in the namespace of
// CivilTime; elsewhere, failures would not print through it.
void PrintTo(const CivilTime& t, std::ostream* os) {
    *os << t.year << '-' << t.month << '-' << t.day << ' ' << t.hour << ':' << t.minute << ':'
        << t.second << '.' << t.millisecond;
}
} // namespace platform

namespace {

TEST(Ticks, KnownDates) {
    struct Case {
        int y, m, d, h, mi, s, ms;
        int64_t ticks;
    };
    // Calendar fields stop at milliseconds, and one millisecond is 10000 ticks. The last row
    // therefore starts its millisecond 9999 ticks before MaxTicks.
    const Case cases[] = {
        {1, 1, 1, 0, 0, 0, 0, 0},
        {1, 1, 2, 0, 0, 0, 0, TicksPerDay},
        {1970, 1, 1, 0, 0, 0, 0, UnixEpochTicks},
        {2000, 1, 1, 0, 0, 0, 0, 630822816000000000},
        {2024, 1, 1, 0, 0, 0, 0, 638396640000000000},
        {2024, 1, 1, 7, 5, 30, 250,
         638396640000000000 + 7 * TicksPerHour + 5 * TicksPerMinute + 30 * TicksPerSecond +
             250 * TicksPerMillisecond},
        {9999, 12, 31, 23, 59, 59, 999, MaxTicks - 9999},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TicksFromCivil(c.y, c.m, c.d, c.h, c.mi, c.s, c.ms), c.ticks) << c.y << "-" << c.m;
        auto civil = CivilFromTicks(c.ticks);
        ASSERT_TRUE(civil);
        EXPECT_EQ(*civil, (CivilTime{c.y, c.m, c.d, c.h, c.mi, c.s, c.ms})) << c.ticks;
    }
}

TEST(Ticks, RefusesInvalidCivilFields) {
    struct Case {
        int y, m, d, h, mi, s, ms;
    };
    // 1900 is divisible by 100 but not by 400, so it has no 29 February, while 2000 does. A second
    // of 60 is refused too, so leap seconds can't be expressed.
    const Case cases[] = {
        {0, 1, 1, 0, 0, 0, 0},     {10000, 1, 1, 0, 0, 0, 0},  {2024, 0, 1, 0, 0, 0, 0},
        {2024, 13, 1, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0},   {2024, 1, 32, 0, 0, 0, 0},
        {2023, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0},  {2024, 4, 31, 0, 0, 0, 0},
        {2024, 1, 1, 24, 0, 0, 0}, {2024, 1, 1, 0, 60, 0, 0},  {2024, 1, 1, 0, 0, 60, 0},
        {2024, 1, 1, 0, 0, 0, 1000}, {2024, 1, 1, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(TicksFromCivil(c.y, c.m, c.d, c.h, c.mi, c.s, c.ms))
            << c.y << "-" << c.m << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
    }
    EXPECT_TRUE(TicksFromCivil(2024, 2, 29));
    EXPECT_TRUE(TicksFromCivil(2000, 2, 29));
}

TEST(Ticks, CivilRoundTripAcrossTheRange) {
    EXPECT_FALSE(CivilFromTicks(-1));
    EXPECT_FALSE(CivilFromTicks(MaxTicks + 1));
    // A stride that is prime to every calendar period visits many days and times.
    constexpr int64_t stride = 9'876'543'210'987;
    // Each step is a little over eleven days, and the odd remainder shifts the time of day along
    // with the date.
    for (int64_t t = 0; t <= MaxTicks; t += stride) {
        auto civil = CivilFromTicks(t);
        ASSERT_TRUE(civil) << t;
        auto back = TicksFromCivil(civil->year, civil->month, civil->day, civil->hour,
                                   civil->minute, civil->second, civil->millisecond);
        // The fields hold no ticks below a millisecond, so the way back loses them: 9876543210987
        // returns as 9876543210000.
        ASSERT_EQ(back, t - t % TicksPerMillisecond) << t;
    }
}

TEST(Ticks, SplitTicksTruncatesTowardsZero) {
    // The last term is 500.9999 ms, which must come out as 500 and not 501. The 26 hours carry
    // over into 1 day and 2 hours.
    int64_t span = 26 * TicksPerHour + 3 * TicksPerMinute + 4 * TicksPerSecond + 5'009'999;
    TimeSpanParts parts = SplitTicks(span);
    EXPECT_EQ(parts.days, 1);
    EXPECT_EQ(parts.hours, 2);
    EXPECT_EQ(parts.minutes, 3);
    EXPECT_EQ(parts.seconds, 4);
    EXPECT_EQ(parts.milliseconds, 500);

    // Each non-zero part carries the sign of the span; the hours don't borrow from a day of -1.
    TimeSpanParts negative = SplitTicks(-(TicksPerHour + 2 * TicksPerMinute + 3 * TicksPerSecond));
    EXPECT_EQ(negative.days, 0);
    EXPECT_EQ(negative.hours, -1);
    EXPECT_EQ(negative.minutes, -2);
    EXPECT_EQ(negative.seconds, -3);
}

// Sets TZ for one test and puts the previous value back.
class LocalZone : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        // The text is copied because a later setenv may invalidate the pointer from getenv. An
        // empty optional records that TZ was not set at all, which differs from being set to an
        // empty text.
        saved_ = old ? std::optional<std::string>(old) : std::nullopt;
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // The C library keeps its own copy of the zone, so restoring the variable has no sure
        // effect until tzset reads it again.
        tzset();
    }
    static void Use(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(LocalZone, AddsTheOffsetInForceAtTheMoment) {
    const sys_days newYear{year{2024} / 1 / 1};
    const sys_days midsummer{year{2024} / 7 / 1};
    const int64_t newYearTicks = *TicksFromCivil(2024, 1, 1);
    const int64_t midsummerTicks = *TicksFromCivil(2024, 7, 1);

    Use("UTC0");
    EXPECT_EQ(LocalTicksFromUtc(newYear), newYearTicks);
    // In POSIX zone strings the offset is what must be added to local time to reach UTC, so the
    // signs look reversed: "IST-5:30" is ahead of UTC and "XST+3" is behind it.
    Use("IST-5:30");
    EXPECT_EQ(LocalTicksFromUtc(newYear), newYearTicks + 5 * TicksPerHour + 30 * TicksPerMinute);
    Use("XST+3");
    EXPECT_EQ(LocalTicksFromUtc(newYear), newYearTicks - 3 * TicksPerHour);
    // Central European rules: +1 in winter, +2 in summer.
    Use("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(LocalTicksFromUtc(newYear), newYearTicks + TicksPerHour);
    EXPECT_EQ(LocalTicksFromUtc(midsummer), midsummerTicks + 2 * TicksPerHour);
}

TEST_F(LocalZone, KeepsSubSecondPrecisionAndMomentsBefore1970) {
    Use("UTC0");
    const sys_days newYear{year{2024} / 1 / 1};
    // One tick is 100 ns, so 123456789 ns are 1234567.89 ticks, and the fraction is dropped.
    EXPECT_EQ(LocalTicksFromUtc(newYear + nanoseconds{123'456'789}),
              *TicksFromCivil(2024, 1, 1) + 1'234'567);
    const sys_days moonYear{year{1969} / 7 / 20};
    EXPECT_EQ(LocalTicksFromUtc(moonYear + hours{20} + minutes{17}),
              *TicksFromCivil(1969, 7, 20, 20, 17));
    // Half a tick before the epoch belongs to the tick before it, not to the epoch.
    EXPECT_EQ(LocalTicksFromUtc(sys_days{year{1970} / 1 / 1} - nanoseconds{50}),
              UnixEpochTicks - 1);
}

TEST(Ticks, NowIsTheLocalReadingOfTheSystemClock) {
    // The two outer readings bracket the calls under test. Equality is allowed, as consecutive
    // readings may fall on the same tick.
    int64_t before = LocalTicksFromUtc(system_clock::now());
    int64_t now = NowLocalTicks();
    int64_t viaSource = SystemTickSource{}.NowLocalTicks();
    int64_t after = LocalTicksFromUtc(system_clock::now());
    EXPECT_LE(before, now);
    EXPECT_LE(now, viaSource);
    EXPECT_LE(viaSource, after);
    EXPECT_GT(now, *TicksFromCivil(2020, 1, 1));
}

TEST(Ticks, ManualSourceMovesOnlyWhenTold) {
    ManualTickSource clock(*TicksFromCivil(2024, 1, 1, 23, 59, 59));
    // Reading through the base reference shows that changes made on the manual clock are seen by
    // code that only knows TickSource.
    const TickSource& source = clock;
    clock.AdvanceSeconds(1.5);
    EXPECT_EQ(CivilFromTicks(source.NowLocalTicks()), (CivilTime{2024, 1, 2, 0, 0, 0, 500}));
    clock.Set(0);
    EXPECT_EQ(source.NowLocalTicks(), 0);
}

} // namespace
