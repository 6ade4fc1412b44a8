/*
 * Compares the canvas's four ways of drawing with a slow blend worked out one channel at a time.
 * Each round draws onto a patterned backdrop and applies the same change to a copy through the
 * reference formula, then compares the whole buffers. Source pixels are premultiplied ARGB
 * throughout, which the formula depends on.
 */
#include "backend/sdl/SoftwareCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using backend::InverseMap;
using backend::SoftwareCanvas;
using backend::Sprite;
using backend::Tint;

// Premultiplied source over destination, each byte rounded to nearest.
uint32_t Reference(uint32_t s, uint32_t d) {
    // Half-transparent red 0x80800000 over blue 0xff0000ff leaves 127 of the blue and gives
    // 0xff80007f. As no source channel exceeds its alpha, each sum stays within 255 and cannot
    // carry into the next byte.
    uint32_t ia = 255 - (s >> 24), out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t dc = (d >> shift) & 0xff, sc = (s >> shift) & 0xff;
        out |= (sc + uint32_t(std::lround(dc * ia / 255.0))) << shift;
    }
    return out;
}

// A premultiplied texel from a counter: alphas run through clear, solid and
// everything between, colours never above their alpha.
uint32_t Texel(uint32_t i) {
    // The test for 7 comes last, so a counter divisible by both 5 and 7 gives a clear texel.
    // Taking the remainder by a + 1 keeps each colour at or below alpha: counter 1 gives alpha 48
    // and colours 13, 29 and 4.
    uint32_t a = (i * 37 + 11) % 256;
    if (i % 5 == 0) a = 255;
    if (i % 7 == 0) a = 0;
    auto c = [&](uint32_t k) { return a ? (i * k) % (a + 1) : 0; };
    return a << 24 | c(13) << 16 | c(29) << 8 | c(53);
}

// The shift empties the top byte, so the scattered colour bits never disturb the full alpha.
uint32_t Backdrop(size_t i) { return 0xff000000u | uint32_t(i * 2654435761u) >> 8; }

// Blended pixels come out byte for byte as a plain per-pixel blend would
// make them, for spans of every length around the widths handled in groups.
TEST(SoftwareCanvas, BlendedSpansMatchAPerPixelBlend) {
    enum class Kind { Fill, Blit, Mask, Turned };
    const Kind kinds[] = {Kind::Fill, Kind::Blit, Kind::Mask, Kind::Turned};
    constexpr int kW = 24, kH = 4;
    for (Kind kind : kinds)
        for (int n = 1; n <= 11; ++n) {
            std::vector<uint32_t> target(size_t(kW) * kH), want;
            for (size_t i = 0; i < target.size(); ++i) target[i] = Backdrop(i);
            want = target;
            SoftwareCanvas canvas;
            canvas.Target(target.data(), kW, kW, kH);
            const int x0 = 3, y0 = 1, rows = 2;
            Sprite sprite;
            sprite.w = n;
            sprite.h = rows;
            // The pixels include a clear border one texel wide on every side, which w and h do not
            // count. Texel (x, y) is therefore stored at row y + 1, column x + 1.
            sprite.pixels.assign(size_t(n + 2) * (rows + 2), 0);
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < n; ++x) sprite.pixels[size_t(y + 1) * (n + 2) + x + 1] = Texel(uint32_t(y * n + x));
            sprite.FindSolidRuns();
            std::vector<uint8_t> coverage(size_t(n) * rows);
            for (size_t i = 0; i < coverage.size(); ++i) coverage[i] = i % 3 == 0 ? 0 : uint8_t(i * 71 % 256);
            const Tint colour = Tint::Of(200, 120, 40, 160);
            // The tint's channels are used as they are, so they must already be premultiplied for
            // Reference to hold.
            const uint32_t fill = colour.a << 24 | colour.r << 16 | colour.g << 8 | colour.b;
            uint32_t shade[256];
            for (uint32_t m = 0; m < 256; ++m) {
                auto scale = [&](uint32_t c) { return uint32_t(std::lround(m * c / 255.0)); };
                // Coverage scales alpha and colours alike and is rounded before the blend rounds
                // again. An alpha of 160 at coverage 142 becomes 89.
                shade[m] = scale(colour.a) << 24 | scale(colour.r) << 16 | scale(colour.g) << 8 | scale(colour.b);
            }
            switch (kind) {
                case Kind::Fill: canvas.Fill({x0, y0, x0 + n, y0 + rows}, colour); break;
                case Kind::Blit: canvas.Blit(sprite, x0, y0, Tint{}); break;
                case Kind::Mask: canvas.Mask(coverage.data(), n, rows, n, x0, y0, colour); break;
                case Kind::Turned:
                    // Straight on, every pixel centre is a texel centre.
                    canvas.Turned(sprite, InverseMap{double(-x0), 1, 0, double(-y0), 0, 1}, {0, 0, kW, kH}, Tint{});
                    break;
            }
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < n; ++x) {
                    uint32_t& d = want[size_t(y0 + y) * kW + x0 + x];
                    uint32_t s = kind == Kind::Fill   ? fill
                                 : kind == Kind::Mask ? shade[coverage[size_t(y) * n + x]]
                                                      : Texel(uint32_t(y * n + x));
                    d = Reference(s, d);
                }
            // Checks the entire buffer, so a pixel written outside the span, which ends at column
            // 13 at the latest, fails too.
            for (size_t i = 0; i < target.size(); ++i)
                ASSERT_EQ(target[i], want[i]) << "kind " << int(kind) << " width " << n << " at " << i % kW << "," << i / kW;
        }
}

} // namespace
