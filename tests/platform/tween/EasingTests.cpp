/*
 * Checks Evaluate at both ends of each listed curve, outside the 0 to 1 range and at chosen points
 * between. The ends are compared exactly, while the mid values come from written-out formulas and
 * are compared within 1e-6. OutBack has a test of its own because it rises above 1 before it
 * settles there.
 */
#include "platform/tween/Easing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace platform::test {
namespace {

constexpr Ease kAll[] = {Ease::Linear,  Ease::Flash,   Ease::InQuad,    Ease::OutQuad,
                         Ease::InOutQuad, Ease::OutSine, Ease::InOutSine, Ease::OutBack};

TEST(Easing, EveryCurveStartsAndEndsExactlyAndClampsOutsideTheRange) {
    for (Ease ease : kAll) {
        SCOPED_TRACE(static_cast<int>(ease));
        EXPECT_EQ(Evaluate(ease, 0), 0.f);
        EXPECT_EQ(Evaluate(ease, 1), 1.f);
        EXPECT_EQ(Evaluate(ease, -0.5f), 0.f);
        EXPECT_EQ(Evaluate(ease, 1.5f), 1.f);
    }
}

TEST(Easing, MidValues) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // The OutBack row uses t - 1 = -0.5, whose cube is -0.125 and square 0.25, giving about
    // 1.0877: already past 1 halfway through.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::Flash, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::OutSine, 0.5f, std::sin(3.14159265f / 4)},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InOutSine, 0.25f, (1 - std::cos(3.14159265f / 4)) / 2},
        {Ease::OutBack, 0.5f, 1 + 2.70158f * -0.125f + 1.70158f * 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-6f);
    }
}

TEST(Easing, OutBackOvershootsSlightlyAndComesBack) {
    float peak = 0;
    // Samples only inside the range, in steps of 0.001, so the peak comes from the curve itself
    // and not from its fixed ends.
    for (int i = 1; i < 1000; ++i) peak = std::max(peak, Evaluate(Ease::OutBack, i / 1000.f));
    EXPECT_GT(peak, 1.09f);
    EXPECT_LT(peak, 1.11f);
    EXPECT_GT(Evaluate(Ease::OutBack, 0.999f), 1.f);
}

} // namespace
} // namespace platform::test
