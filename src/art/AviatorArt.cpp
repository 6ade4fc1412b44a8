#include "art/ArtGenerators.h"

#include <cmath>

namespace art {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// The flight's night sky: deep blue at the top, a warmer glow at the
// horizon, and a faint grid.
platform::PictureRef Sky() {
    const int w = 480, h = 270;
    Painter p(w, h);
    p.Fill(Path().AddRect(Box(0, 0, float(w), float(h))),
           Paint::Linear({0, 0}, {0, float(h)}, Color::Rgb(0x070b1f), Color::Rgb(0x1b1240)).Stop(1, Color::Rgb(0x3a1747)));
    Path grid;
    for (float x = 40; x < float(w); x += 40) grid.MoveTo({x, 0}).LineTo({x, float(h)});
    for (float y = 30; y < float(h); y += 30) grid.MoveTo({0, y}).LineTo({float(w), y});
    p.Stroke(grid, 1, Paint::Solid(palette::WithAlpha(palette::kWhite, 0.05f)));
    return p.ToPicture("aviator_sky");
}

// The rocket's wake: the area under a rising curve, red fading to clear,
// with a bright edge along the curve. Drawn from the bottom left corner to
// the top right one, so a horizontal fill follows the rocket.
platform::PictureRef Trail() {
    const float w = 512, h = 256;
    Painter p(static_cast<int>(w), static_cast<int>(h));
    Path area;
    area.MoveTo({0, h}).QuadTo({w * 0.62f, h - 4}, {w - 4, 8}).LineTo({w, h}).Close();
    p.Fill(area.Positive(), Paint::Linear({0, 8}, {0, h}, palette::WithAlpha(palette::kRed, 0.55f),
                                          palette::WithAlpha(palette::kRed, 0.02f)));
    Path edge;
    edge.MoveTo({0, h - 3}).QuadTo({w * 0.62f, h - 7}, {w - 4, 8});
    p.Stroke(edge, 6, Paint::Solid(Color::Rgb(0xff4d5e)));
    return p.ToPicture("aviator_trail");
}

// A burst: a hot core, a ring of flame tongues and a few sparks.
platform::PictureRef Explosion() {
    const float s = 256;
    const Vec2 c{s / 2, s / 2};
    Painter p(static_cast<int>(s), static_cast<int>(s));
    p.Fill(Path().AddCircle(c, 124), Paint::Radial(c, 124, Color::Rgb(0xff8a2a, 0.55f), Color::Rgb(0xff3b1a, 0)));
    std::vector<Vec2> tongues;
    const int n = 14;
    for (int i = 0; i < n * 2; ++i) {
        float a = 2 * kPi * float(i) / float(n * 2);
        float r = i % 2 ? 52.f : (i % 4 ? 104.f : 88.f);
        tongues.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    Path flame;
    flame.AddPolygon(tongues);
    p.Fill(flame.Positive(), Paint::Radial(c, 104, Color::Rgb(0xffe08a), Color::Rgb(0xe8461c)).Stop(1, Color::Rgb(0xb3201a)));
    p.Fill(Path().AddCircle(c, 40), Paint::Radial(c, 40, palette::kWhite, Color::Rgb(0xffd040)));
    for (int i = 0; i < 8; ++i) {
        float a = 2 * kPi * (float(i) + 0.5f) / 8;
        Vec2 at{c.x + std::cos(a) * 116, c.y + std::sin(a) * 116};
        p.Fill(Path().AddCircle(at, 5), Paint::Solid(Color::Rgb(0xffd27a)));
    }
    return p.ToPicture("explosion");
}

} // namespace

void AddAviatorArt(Pictures& out) {
    out.push_back(Sky());
    out.push_back(Trail());
    out.push_back(Explosion());
}

} // namespace art
