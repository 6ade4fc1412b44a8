#pragma once
// Paint: what a filled or stroked area is coloured with: a solid colour, or a
// linear or radial gradient through up to four colour stops. Positions are
// in picture pixels.

#include "platform/Math.h"

#include <array>

namespace art {

using platform::Color;
using platform::Vec2;

struct Paint {
    enum class Kind { Solid, Linear, Radial };
    Kind kind = Kind::Solid;
    std::array<Color, 4> colors{};
    std::array<float, 4> offsets{};
    int stops = 1;
    Vec2 from{}, to{};  // linear: from->to; radial: centre and (radius, 0)

    static Paint Solid(Color c) {
        Paint p;
        p.colors[0] = c;
        return p;
    }
    static Paint Linear(Vec2 from, Vec2 to, Color c0, Color c1) {
        Paint p;
        p.kind = Kind::Linear;
        p.from = from;
        p.to = to;
        p.colors = {c0, c1};
        p.offsets = {0, 1};
        p.stops = 2;
        return p;
    }
    static Paint Radial(Vec2 centre, float radius, Color inner, Color outer) {
        Paint p = Linear(centre, {radius, 0}, inner, outer);
        p.kind = Kind::Radial;
        return p;
    }
    // Adds a stop after the last one (offsets 0..1, increasing); at most four.
    Paint& Stop(float offset, Color c) {
        if (stops < 4) {
            colors[stops] = c;
            offsets[stops] = offset;
            ++stops;
        }
        return *this;
    }

    Color At(float t) const {
        if (stops == 1 || t <= offsets[0]) return colors[0];
        for (int i = 1; i < stops; ++i)
            if (t <= offsets[i]) {
                float span = offsets[i] - offsets[i - 1];
                float u = span > 0 ? (t - offsets[i - 1]) / span : 1;
                const Color &a = colors[i - 1], &b = colors[i];
                return {a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u, a.a + (b.a - a.a) * u};
            }
        return colors[stops - 1];
    }
};

} // namespace art
