/*
 * Checks the text form of Guid and how ids are drawn from a Random. The generator is passed in by
 * the caller, so fixed seeds make each run see the same ids, and two generators with equal seeds
 * must give equal ids.
 */
#include "platform/std/Guid.h"
#include "platform/std/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

using platform::Guid;
using platform::NewGuid;
using platform::Random;

namespace {

TEST(Guid, DefaultIsAllZero) {
    Guid empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.ToString(), "00000000-0000-0000-0000-000000000000");
}

TEST(Guid, NewGuidsAreVersion4WithTheRfcVariant) {
    Random random(20240101);
    std::set<std::string> seen;
    std::set<char> variants;
    // Hex digits seen at each position: random positions must take many values.
    std::array<std::set<char>, 36> perPosition;
    // A uniform position misses a given hex digit in all 2000 ids with a chance of (15/16)^2000,
    // about 1e-56, so demanding all 16 digits below is no gamble.
    for (int i = 0; i < 2000; ++i) {
        std::string text = NewGuid(random);
        ASSERT_EQ(text.size(), 36u) << text;
        for (size_t p = 0; p < text.size(); ++p) {
            char c = text[p];
            if (p == 8 || p == 13 || p == 18 || p == 23) {
                ASSERT_EQ(c, '-') << text;
            } else {
                ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << text;
                perPosition[p].insert(c);
            }
        }
        // Index 14 opens the third group and holds the version. Index 19 opens the fourth, where
        // the top two bits are fixed to 10, leaving only 8, 9, a and b.
        EXPECT_EQ(text[14], '4') << text;
        variants.insert(text[19]);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 2000u);
    EXPECT_EQ(variants, (std::set<char>{'8', '9', 'a', 'b'}));
    for (size_t p = 0; p < perPosition.size(); ++p) {
        if (p == 8 || p == 13 || p == 18 || p == 23 || p == 14 || p == 19) {
            continue;
        }
        EXPECT_EQ(perPosition[p].size(), 16u) << "position " << p;
    }
}

TEST(Guid, SeededRandomRepeatsTheSameIds) {
    Random first(7);
    Random second(7);
    Random other(8);
    Guid a = Guid::NewGuid(first);
    EXPECT_FALSE(a.IsEmpty());
    EXPECT_EQ(a, Guid::NewGuid(second));
    EXPECT_NE(a.ToString(), NewGuid(other));
}

} // namespace
