/*
 * Checks the ranges, spread and repeatability of Random's integer and floating-point draws.
 * Integer ranges leave out their upper end, while float ranges include both. The statistical tests
 * use fixed seeds, so their outcome repeats from run to run, and their tolerances are wide
 * compared with the expected scatter.
 */
#include "platform/std/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

using platform::Random;

namespace {

constexpr int draws = 20000;

TEST(Random, IntegerRangesHitBothEndsAndNothingOutside) {
    struct Case {
        int min, max;  // max exclusive
    };
    const Case cases[] = {{0, 3}, {-2, 2}, {40, 90}, {1, 2}, {500, 3000}};
    Random random(12345);
    for (const Case& c : cases) {
        std::map<int, int> counts;
        for (int i = 0; i < draws; ++i) {
            int r = random.Range(c.min, c.max);
            ASSERT_GE(r, c.min);
            ASSERT_LT(r, c.max);
            ++counts[r];
            int n = random.Next(c.min, c.max);
            ASSERT_GE(n, c.min);
            ASSERT_LT(n, c.max);
        }
        // The map is sorted by key, so its first and last entries are the smallest and largest
        // draws from Range. Draws from Next are only checked against the bounds, not counted.
        EXPECT_EQ(counts.begin()->first, c.min) << c.min << ".." << c.max;
        EXPECT_EQ(counts.rbegin()->first, c.max - 1) << c.min << ".." << c.max;
    }
}

// When the upper end is not above the lower one, the lower end comes back, so Range(5, 3) gives 5.
// The one-argument Next starts at 0 and therefore gives 0 for a bound of zero or less.
TEST(Random, EmptyIntegerRangesGiveTheirLowerEnd) {
    Random random(1);
    EXPECT_EQ(random.Range(5, 5), 5);
    EXPECT_EQ(random.Range(5, 3), 5);
    EXPECT_EQ(random.Next(3, 3), 3);
    EXPECT_EQ(random.Next(3, -7), 3);
    EXPECT_EQ(random.Next(0), 0);
    EXPECT_EQ(random.Next(-4), 0);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(random.Next(1), 0);
    }
}

TEST(Random, FullIntRangeDoesNotOverflow) {
    Random random(99);
    bool negative = false;
    bool positive = false;
    for (int i = 0; i < 1000; ++i) {
        // The width of this range is 2^32 - 1, which an int can't hold, so subtracting the ends as
        // ints would overflow.
        int r = random.Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        ASSERT_LT(r, std::numeric_limits<int>::max());
        negative = negative || r < 0;
        positive = positive || r > 0;
    }
    EXPECT_TRUE(negative);
    EXPECT_TRUE(positive);
}

TEST(Random, IntegerDrawsAreEvenlySpread) {
    Random random(2024);
    std::vector<int> counts(10);
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        ++counts[static_cast<size_t>(random.Next(10))];
    }
    for (int count : counts) {
        // Each bucket expects 10000 hits and may be off by 500. The standard deviation is about
        // 95, so an even generator stays far inside that.
        EXPECT_NEAR(count, n / 10, n / 10 / 20);  // within 5 %
    }
}

TEST(Random, LargeBoundsHaveNoModuloBias) {
    // With bound = 3 * 2^62, r % bound over raw 64-bit draws would give values
    // below 2^62 half the time instead of a third.
    Random random(77);
    const uint64_t bound = uint64_t{3} << 62;
    int low = 0;
    const int n = 30000;
    for (int i = 0; i < n; ++i) {
        uint64_t r = random.Below(bound);
        ASSERT_LT(r, bound);
        low += r < (uint64_t{1} << 62) ? 1 : 0;
    }
    // Chance alone moves this share by about 0.003, so 0.02 leaves ample room and still rejects
    // the biased share of one half.
    EXPECT_NEAR(static_cast<double>(low) / n, 1.0 / 3.0, 0.02);
}

TEST(Random, FloatRangeIsInclusiveAtBothEnds) {
    Random random(31337);
    // Between two neighbouring floats every draw lands on one of the ends.
    const float lo = 1.0f;
    const float hi = std::nextafter(1.0f, 2.0f);
    int atLo = 0;
    int atHi = 0;
    for (int i = 0; i < 1000; ++i) {
        float r = random.Range(lo, hi);
        ASSERT_TRUE(r == lo || r == hi) << r;
        (r == lo ? atLo : atHi) += 1;
    }
    EXPECT_GT(atLo, 0);
    EXPECT_GT(atHi, 0);

    // A range of zero width gives its single value. Unlike the integer version, a float range with
    // its ends reversed still draws from the whole interval, as the loop below checks.
    EXPECT_EQ(random.Range(2.5f, 2.5f), 2.5f);
    for (int i = 0; i < draws; ++i) {
        float r = random.Range(-3.0f, 7.0f);
        ASSERT_GE(r, -3.0f);
        ASSERT_LE(r, 7.0f);
        float reversed = random.Range(7.0f, -3.0f);
        ASSERT_GE(reversed, -3.0f);
        ASSERT_LE(reversed, 7.0f);
    }
}

TEST(Random, UnitDrawsCoverTheirIntervals) {
    Random random(4);
    double valueSum = 0;
    double doubleSum = 0;
    // The minimum starts at the top of the interval and the maximum at the bottom, so the draws
    // replace both. About 20 of the 20000 draws should fall below 0.001.
    float valueMin = 1, valueMax = 0;
    for (int i = 0; i < draws; ++i) {
        float v = random.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        double d = random.NextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        valueSum += v;
        doubleSum += d;
        valueMin = std::min(valueMin, v);
        valueMax = std::max(valueMax, v);
    }
    EXPECT_NEAR(valueSum / draws, 0.5, 0.01);
    EXPECT_NEAR(doubleSum / draws, 0.5, 0.01);
    EXPECT_LT(valueMin, 0.001f);
    EXPECT_GT(valueMax, 0.999f);
}

TEST(Random, SeedDeterminesTheSequence) {
    Random a(42);
    Random b(42);
    Random c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint64_t x = a.NextUInt64();
        ASSERT_EQ(x, b.NextUInt64());
        differs = differs || x != c.NextUInt64();
    }
    EXPECT_TRUE(differs);

    // Default construction must not fall back on one fixed seed, or both generators would begin
    // with the same value.
    Random unseeded1;
    Random unseeded2;
    EXPECT_NE(unseeded1.NextUInt64(), unseeded2.NextUInt64());
}

} // namespace
