/*
 * Draws named pictures of felt, a table, panels, buttons and simple white shapes. SurfaceParts
 * pairs each name with a function that paints the picture on demand, so building the list paints
 * nothing; AddSurfaces walks the list and paints every entry in order. Each drawing works on a
 * Painter of its own, so the parts share no state and one can be drawn without the others.
 */
#include "art/ArtGenerators.h"

namespace art {

namespace {

platform::PictureRef Slab(const char* name, int w, int h, float radius, Color top, Color bottom, Color rim, float rimWidth) {
    Painter p(w, h);
    // The one-pixel inset leaves the anti-aliased outline room inside the surface.
    DrawSlab(p, Box(1, 1, float(w) - 1, float(h) - 1), radius, top, bottom, rim, rimWidth);
    return p.ToPicture(name);
}

platform::PictureRef Felt() {
    Painter p(800, 450);
    // No corner reaches the dark end: the farthest, at the bottom, lie about 472 pixels from the
    // centre, 0.91 of the 520 radius.
    p.Clear(Paint::Radial({400, 200}, 520, palette::kFeltLight, palette::kFeltDark).Stop(1, palette::kFeltDark));
    p.Grain(0.035f, 7);
    return p.ToPicture("felt_green");
}

platform::PictureRef FeltTable() {
    const float w = 960, h = 440;
    Painter p(static_cast<int>(w), static_cast<int>(h));
    Rect outer = Box(4, 4, w - 4, h - 4);
    Path rail;
    rail.AddRoundRect(outer, (h - 8) / 2);
    // Painted first so the rail covers all but its lower edge: this shape runs down to y = 440,
    // the rail only to 436.
    p.Fill(Path().AddRoundRect(Box(4, 12, w - 4, h), (h - 12) / 2), Paint::Solid(palette::WithAlpha(palette::kInk, 0.5f)));
    p.Fill(rail, Paint::Linear({0, 4}, {0, h - 4}, Color::Rgb(0x6b3b1c), Color::Rgb(0x2a1408)));
    Rect felt = Box(30, 30, w - 30, h - 30);
    Path top;
    top.AddRoundRect(felt, (h - 60) / 2);
    p.Fill(top, Paint::Radial({w / 2, h * 0.4f}, w * 0.55f, palette::kFeltLight, palette::kFeltDark));
    p.Stroke(top, 4, Paint::Linear({0, 30}, {0, h - 30}, palette::kGoldLight, palette::kGoldDark));
    Path line;
    line.AddRoundRect(Box(70, 70, w - 70, h - 70), (h - 140) / 2);
    p.Stroke(line, 2, Paint::Solid(palette::WithAlpha(palette::kGoldLight, 0.35f)));
    return p.ToPicture("felt_table");
}

platform::PictureRef Glow() {
    Painter p(128, 128);
    // Both stops are white and differ only in alpha, so the fade does not shift the colour:
    // halfway out, alpha is 0.5.
    p.Fill(Path().AddCircle({64, 64}, 64),
           Paint::Radial({64, 64}, 64, palette::WithAlpha(palette::kWhite, 1), palette::WithAlpha(palette::kWhite, 0)));
    return p.ToPicture("glow");
}

platform::PictureRef Shadow() {
    Painter p(128, 64);
    p.Fill(Path().AddEllipse({64, 32}, {64, 32}),
           Paint::Radial({64, 32}, 64, palette::WithAlpha(palette::kInk, 0.7f), palette::WithAlpha(palette::kInk, 0)));
    return p.ToPicture("shadow");
}

} // namespace

Parts SurfaceParts() {
    using namespace palette;
    auto slab = [](const char* name, int w, int h, float radius, Color top, Color bottom, Color rim, float rimWidth) {
        // Captures by copy because the drawing runs after SurfaceParts has returned. Only the
        // pointer to the name is copied, so pass a string literal.
        return ArtPart{name, [=] { return Slab(name, w, h, radius, top, bottom, rim, rimWidth); }};
    };
    return {
        {"felt_green", &Felt},
        {"felt_table", &FeltTable},
        slab("panel_dark", 480, 320, 28, kSlate, kNight, WithAlpha(kGold, 0.85f), 3),
        slab("panel_light", 480, 320, 28, Color::Rgb(0x3a405a), Color::Rgb(0x272b3d), WithAlpha(kWhite, 0.25f), 2),
        slab("button_gold", 300, 96, 30, kGoldLight, kGoldDark, Color::Rgb(0x7a4e0c), 3),
        slab("button_green", 300, 96, 30, Color::Rgb(0x57d98a), kGreenDark, Color::Rgb(0x0c4424), 3),
        slab("button_red", 300, 96, 30, Color::Rgb(0xf2606f), kRedDark, Color::Rgb(0x5c0812), 3),
        slab("button_blue", 300, 96, 30, Color::Rgb(0x6aa8f5), kBlueDark, Color::Rgb(0x0e2a5c), 3),
        slab("button_dark", 300, 96, 30, Color::Rgb(0x454b66), Color::Rgb(0x23273a), WithAlpha(kGold, 0.7f), 2),
        slab("input_field", 480, 88, 18, Color::Rgb(0x0f1118), Color::Rgb(0x1b1e2a), WithAlpha(kWhite, 0.22f), 2),
        slab("bar_top", 960, 96, 0, Color::Rgb(0x2b3046), kInk, WithAlpha(kGold, 0.0f), 0),
        {"glow", &Glow},
        {"shadow", &Shadow},
        {"circle",
         [] {
             Painter p(64, 64);
             p.Fill(Path().AddCircle({32, 32}, 31.5f), Paint::Solid(kWhite));
             return p.ToPicture("circle");
         }},
        {"ring",
         [] {
             Painter p(64, 64);
             // The band spans radii 23 to 31, which keeps one pixel free at the surface's edge.
             p.Stroke(Path().AddCircle({32, 32}, 27.f), 8.f, Paint::Solid(kWhite));
             return p.ToPicture("ring");
         }},
        {"rounded",
         [] {
             Painter p(96, 96);
             p.Fill(Path().AddRoundRect(Box(0, 0, 96, 96), 24), Paint::Solid(kWhite));
             return p.ToPicture("rounded");
         }},
    };
}

void AddSurfaces(Pictures& out) {
    for (const ArtPart& part : SurfaceParts()) out.push_back(part.draw());
}

} // namespace art
