/*
 * Checks the rounding of doubles to int32_t: ties go to the even neighbour, values beyond the
 * range are clamped to its ends, and NaN gives 0. A second test repeats some of this under other
 * floating-point rounding modes.
 */
#include "platform/std/Rounding.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <limits>

using platform::RoundToEvenInt32;

namespace {

constexpr int32_t int32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t int32Min = std::numeric_limits<int32_t>::min();

struct Case {
    double value;
    int32_t expected;
};

// The tie 2147483646.5 goes down to the even 2147483646, whereas 2147483647.5 would round to
// 2147483648 and is clamped.
const Case cases[] = {
    {12.5, 12},
    {13.5, 14},
    {12.49, 12},
    {12.51, 13},
    {-2.5, -2},
    {-3.5, -4},
    {-2.51, -3},
    {0.5, 0},
    {1.5, 2},
    {-0.5, 0},
    {0.49999999999999994, 0},
    {4503599627370495.5, int32Max},  // tie beyond the range
    {2147483646.5, 2147483646},
    {2147483647.4, int32Max},
    {2147483647.5, int32Max},
    {3e9, int32Max},
    {-2147483648.5, int32Min},
    {-3e9, int32Min},
    {std::numeric_limits<double>::infinity(), int32Max},
    {-std::numeric_limits<double>::infinity(), int32Min},
    {std::numeric_limits<double>::quiet_NaN(), 0},
};

TEST(Rounding, RoundToEvenInt32MatchesTable) {
    for (const Case& c : cases) {
        EXPECT_EQ(RoundToEvenInt32(c.value), c.expected) << c.value;
    }
}

TEST(Rounding, IgnoresTheFloatingPointRoundingMode) {
    int saved = std::fegetround();
    std::fesetround(FE_UPWARD);
    int32_t low = RoundToEvenInt32(12.5);
    int32_t high = RoundToEvenInt32(13.4);
    std::fesetround(FE_DOWNWARD);
    int32_t negative = RoundToEvenInt32(-2.5);
    // The mode is restored before the checks, so they and later tests run under the original one.
    // A conversion that obeyed the mode would have given 13, 14 and -3.
    std::fesetround(saved);
    EXPECT_EQ(low, 12);
    EXPECT_EQ(high, 13);
    EXPECT_EQ(negative, -2);
}

} // namespace
