/*
 * Lays out text as open centre lines, to be stroked by the caller. Outline walks the string, skips
 * characters without a glyph, and has Draw add each known one through a builder that scales
 * unit-height coordinates to pixels. Width follows the same advances and gaps, which is what lets
 * Centred place the text. A new glyph therefore needs matching entries in Draw, Advance and Has.
 */
#include "art/StrokeFont.h"

#include <cmath>

namespace art {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kGap = 0.18f;  // between glyphs, in glyph heights

// Glyph boxes are w wide and 1 high, y down. Arcs use screen angles (0 is
// +x, growing clockwise).
struct GlyphBuilder {
    Path& path;
    Vec2 origin;
    float h;
    Vec2 P(float x, float y) const { return {origin.x + x * h, origin.y + y * h}; }
    void Line(std::initializer_list<Vec2> pts) {
        bool first = true;
        for (Vec2 p : pts) {
            if (first) path.MoveTo(P(p.x, p.y));
            else path.LineTo(P(p.x, p.y));
            first = false;
        }
    }
    // Takes degrees and unit-box sizes. With newContour false the arc continues the current line,
    // and any distance to its start is bridged by a straight segment.
    void Arc(Vec2 c, Vec2 r, float a0Deg, float a1Deg, bool newContour = true) {
        float a0 = a0Deg * kPi / 180, a1 = a1Deg * kPi / 180;
        Vec2 start{c.x + std::cos(a0) * r.x, c.y + std::sin(a0) * r.y};
        if (newContour) path.MoveTo(P(start.x, start.y));
        path.ArcTo(P(c.x, c.y), {r.x * h, r.y * h}, a0, a1);
    }
    void LineFromHere(Vec2 p) { path.LineTo(P(p.x, p.y)); }
};

void Draw(char c, GlyphBuilder& g) {
    switch (c) {
        case '0': g.Arc({0.3f, 0.5f}, {0.3f, 0.5f}, 0, 360); break;
        case '1': g.Line({{0.05f, 0.22f}, {0.3f, 0}, {0.3f, 1}}); break;
        case '2':
            g.Arc({0.3f, 0.29f}, {0.29f, 0.29f}, 195, 360);
            // Starts at 0°, the same point as the 360° end of the arc before, so the whole digit
            // is one continuous line.
            g.Arc({0.3f, 0.29f}, {0.29f, 0.29f}, 0, 40, false);
            g.LineFromHere({0.01f, 1});
            g.LineFromHere({0.62f, 1});
            break;
        case '3':
            g.Arc({0.3f, 0.25f}, {0.27f, 0.25f}, 200, 450);
            // The upper bowl ends at 450°, which is 90°, at (0.3, 0.5); this one starts at 270°,
            // at (0.3, 0.46). The short link between them forms the waist.
            g.Arc({0.3f, 0.73f}, {0.31f, 0.27f}, 270, 520, false);
            break;
        case '4': g.Line({{0.46f, 1}, {0.46f, 0}, {0, 0.68f}, {0.64f, 0.68f}}); break;
        case '5':
            g.Line({{0.56f, 0}, {0.08f, 0}, {0.04f, 0.44f}});
            g.Arc({0.3f, 0.67f}, {0.3f, 0.33f}, 235, 360 + 150, false);
            break;
        case '6':
            g.Arc({0.3f, 0.68f}, {0.3f, 0.32f}, 0, 360);
            g.Arc({0.62f, 0.62f}, {0.62f, 0.62f}, 180, 270);
            break;
        case '7': g.Line({{0, 0}, {0.6f, 0}, {0.2f, 1}}); break;
        case '8':
            g.Arc({0.3f, 0.24f}, {0.24f, 0.24f}, 0, 360);
            g.Arc({0.3f, 0.73f}, {0.3f, 0.27f}, 0, 360);
            break;
        case '9':
            g.Arc({0.3f, 0.32f}, {0.3f, 0.32f}, 0, 360);
            // The tail leaves the ring's right side at (0.6, 0.38) and curves down to (-0.02, 1).
            g.Arc({-0.02f, 0.38f}, {0.62f, 0.62f}, 0, 90);
            break;
        case 'A': g.Line({{0, 1}, {0.33f, 0}, {0.66f, 1}}); g.Line({{0.12f, 0.66f}, {0.54f, 0.66f}}); break;
        case 'J':
            g.Line({{0.2f, 0}, {0.52f, 0}});
            g.Line({{0.42f, 0}, {0.42f, 0.72f}});
            // Begins at (0.42, 0.72), exactly where the stem ends, so the hook joins it without a
            // break.
            g.Arc({0.21f, 0.72f}, {0.21f, 0.28f}, 0, 160, false);
            break;
        case 'Q':
            g.Arc({0.34f, 0.5f}, {0.34f, 0.5f}, 0, 360);
            g.Line({{0.4f, 0.72f}, {0.72f, 1.02f}});
            break;
        case 'K': g.Line({{0, 0}, {0, 1}}); g.Line({{0.58f, 0}, {0, 0.6f}}); g.Line({{0.18f, 0.42f}, {0.62f, 1}}); break;
        case 'x': g.Line({{0, 0.35f}, {0.5f, 1}}); g.Line({{0.5f, 0.35f}, {0, 1}}); break;
        default: break;
    }
}

} // namespace

// These widths describe the shapes in Draw and have to change with them. Known characters that are
// not listed take 0.6.
float StrokeFont::Advance(char c) {
    switch (c) {
        case '1': return 0.36f;
        case 'A': return 0.66f;
        case 'J': return 0.56f;
        case 'Q': return 0.74f;
        case 'K': return 0.62f;
        case 'x': return 0.5f;
        case '2': case '4': case '5': return 0.62f;
        default: return Has(c) ? 0.6f : 0;
    }
}

bool StrokeFont::Has(char c) {
    return (c >= '0' && c <= '9') || c == 'A' || c == 'J' || c == 'Q' || c == 'K' || c == 'x';
}

float StrokeFont::Width(std::string_view text, float height) {
    float w = 0;
    int n = 0;
    for (char c : text)
        if (Has(c)) {
            w += Advance(c);
            ++n;
        }
    // There is one gap fewer than there are glyphs: "10" at height 100 is (0.36 + 0.6 + 0.18) *
    // 100 = 114. Text with no known glyph returns 0 rather than a negative gap.
    return n ? (w + kGap * static_cast<float>(n - 1)) * height : 0;
}

Path StrokeFont::Outline(std::string_view text, Vec2 origin, float height) {
    Path path;
    float x = origin.x;
    for (char c : text) {
        if (!Has(c)) continue;
        GlyphBuilder g{path, {x, origin.y}, height};
        Draw(c, g);
        // The gap after the last glyph moves only the pen, so it does not disagree with Width.
        x += (Advance(c) + kGap) * height;
    }
    return path;
}

Path StrokeFont::Centred(std::string_view text, Vec2 centre, float height) {
    // Centres the box, not the drawn lines: "10" at height 100 around (200, 100) starts at (143,
    // 50).
    return Outline(text, {centre.x - Width(text, height) * 0.5f, centre.y - height * 0.5f}, height);
}

} // namespace art
