#include "art/Painter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace art;

float Alpha(const Painter& p, int x, int y) { return p.PixelAt(x, y).a; }

float TotalAlpha(const Painter& p) {
    float sum = 0;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x) sum += Alpha(p, x, y);
    return sum;
}

TEST(Painter, RectCoverageIsTheCoveredFractionOfEachPixel) {
    struct Case {
        Rect rect;
        int x, y;
        float alpha;
    };
    const Case cases[] = {
        {{{2, 2}, {6, 6}}, 3, 3, 1.f},          // inside
        {{{2, 2}, {6, 6}}, 7, 3, 0.f},          // outside
        {{{2.5f, 2}, {6, 6}}, 2, 3, 0.5f},      // half a pixel across
        {{{2.5f, 2.5f}, {6, 6}}, 2, 2, 0.25f},  // a quarter at the corner
        {{{2, 2}, {6.75f, 6}}, 6, 4, 0.75f},
        {{{-5, -5}, {3.5f, 3}}, 0, 0, 1.f},     // partly off the surface
        {{{-5, -5}, {3.5f, 3}}, 3, 1, 0.5f},
    };
    for (const Case& c : cases) {
        Painter p(10, 10);
        p.Fill(Path().AddRect(c.rect), Paint::Solid(Color::White()));
        EXPECT_NEAR(Alpha(p, c.x, c.y), c.alpha, 1e-3f) << c.x << "," << c.y;
    }
}

TEST(Painter, CircleAreaMatchesAndHolesStayEmpty) {
    Painter disc(64, 64);
    disc.Fill(Path().AddCircle({32, 32}, 20.5f), Paint::Solid(Color::White()));
    EXPECT_NEAR(TotalAlpha(disc), 3.14159f * 20.5f * 20.5f, 400 * 0.01f);
    // Anti-aliasing: the edge has partial pixels, the centre is solid.
    EXPECT_FLOAT_EQ(Alpha(disc, 32, 32), 1.f);
    float edge = Alpha(disc, 52, 32);  // the outline halves this pixel
    EXPECT_NEAR(edge, 0.5f, 0.05f);

    Painter ring(64, 64);
    ring.Fill(Path().AddCircle({32, 32}, 20).AddCircle({32, 32}, 10, true), Paint::Solid(Color::White()));
    EXPECT_FLOAT_EQ(Alpha(ring, 32, 32), 0.f);
    EXPECT_FLOAT_EQ(Alpha(ring, 32 + 15, 32), 1.f);
    EXPECT_NEAR(TotalAlpha(ring), 3.14159f * (400 - 100), 300 * 0.02f);
}

TEST(Painter, OverlappingShapesMergeAndClipLimitsDrawing) {
    Painter p(40, 20);
    // Two overlapping squares of one winding cover their union exactly once.
    p.Fill(Path().AddRect({{0, 0}, {20, 20}}).AddRect({{10, 0}, {30, 20}}), Paint::Solid(Color::White()));
    EXPECT_NEAR(TotalAlpha(p), 600, 0.5f);

    Painter clipped(40, 20);
    clipped.SetClip(Path().AddRect({{0, 0}, {10, 20}}));
    clipped.Fill(Path().AddRect({{0, 0}, {40, 20}}), Paint::Solid(Color::White()));
    EXPECT_FLOAT_EQ(Alpha(clipped, 5, 5), 1.f);
    EXPECT_FLOAT_EQ(Alpha(clipped, 15, 5), 0.f);
}

TEST(Painter, GradientsAndBlendingProduceExpectedColours) {
    Painter p(100, 10);
    p.Fill(Path().AddRect({{0, 0}, {100, 10}}),
           Paint::Linear({0, 0}, {100, 0}, Color::Rgb(0xff0000), Color::Rgb(0x0000ff)));
    Color left = p.PixelAt(0, 5), right = p.PixelAt(99, 5), mid = p.PixelAt(50, 5);
    EXPECT_GT(left.r, 0.95f);
    EXPECT_LT(left.b, 0.05f);
    EXPECT_GT(right.b, 0.95f);
    EXPECT_NEAR(mid.r, 0.5f, 0.03f);
    EXPECT_NEAR(mid.b, 0.5f, 0.03f);

    // Half-transparent white over opaque black gives mid grey, still opaque.
    Painter q(4, 4);
    q.Clear(Paint::Solid(Color::Black()));
    q.Clear(Paint::Solid(Color{1, 1, 1, 0.5f}));
    Color c = q.PixelAt(1, 1);
    EXPECT_NEAR(c.r, 0.5f, 1e-4f);
    EXPECT_NEAR(c.a, 1.f, 1e-4f);

    auto pic = q.ToPicture("grey");
    EXPECT_EQ(pic->PixelAt(1, 1), 0x808080ffu);
}

TEST(Painter, StrokesCoverTheirWidthAndRoundTheirEnds) {
    Painter p(40, 40);
    Path line;
    line.MoveTo({10, 20}).LineTo({30, 20});
    p.Stroke(line, 4, Paint::Solid(Color::White()));
    EXPECT_FLOAT_EQ(Alpha(p, 20, 18), 1.f);
    EXPECT_FLOAT_EQ(Alpha(p, 20, 21), 1.f);
    EXPECT_FLOAT_EQ(Alpha(p, 20, 23), 0.f);
    // Round caps reach past the end by half the width.
    EXPECT_GT(Alpha(p, 31, 19), 0.5f);
    EXPECT_FLOAT_EQ(Alpha(p, 34, 20), 0.f);
    // Area: the body plus one full disc for the two half-disc caps.
    EXPECT_NEAR(TotalAlpha(p), 20 * 4 + 3.14159f * 4, 2.f);
}

} // namespace
