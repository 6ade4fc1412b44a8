/*
 * Paints a set of round portraits from a table of colours and hair styles. AddAvatars gives each
 * table row a fresh Painter, and DrawAvatar lays the portrait down from back to front, so the
 * order of the fills decides what covers what. Everything but the gold rim is clipped to the
 * background disc.
 */
#include "art/ArtGenerators.h"

#include <string>

namespace art {

namespace {

constexpr int kSize = 128;

struct AvatarStyle {
    unsigned backTop, backBottom, skin, hair, shirt;
    int hairStyle;  // 0 short, 1 long, 2 bald with beard, 3 cap, 4 bun
};

// The position in the table becomes the number in the picture's name, so reordering rows changes
// which portrait a name gives.
constexpr AvatarStyle kAvatars[] = {
    {0x3a7bd5, 0x1a3a78, 0xf1c27d, 0x3b2414, 0xd7263d, 0}, {0xd7263d, 0x6e0f1c, 0xe0ac69, 0x111111, 0x2fb865, 1},
    {0x2fb865, 0x0f5a30, 0x8d5524, 0x1b1b1b, 0xf2b632, 2}, {0x8a3fd1, 0x3d1670, 0xffdbac, 0xd9a441, 0x2f7de1, 1},
    {0xf2b632, 0x9a6a10, 0xc68642, 0x2b1a10, 0x22242c, 3}, {0x1fb5b0, 0x0c5755, 0xf1c27d, 0xa0522d, 0xe0458f, 4},
    {0xe86a1c, 0x7a3208, 0x6b3e26, 0x0d0d0d, 0xffffff, 0}, {0xe0458f, 0x6d1a43, 0xffdbac, 0x4a2c1a, 0x1fb5b0, 4},
    {0x4c5870, 0x1f2535, 0xe0ac69, 0x7a7a7a, 0xd7263d, 2}, {0x16703a, 0x07361e, 0xc68642, 0xf0d060, 0x8a3fd1, 3},
};

void DrawAvatar(Painter& p, const AvatarStyle& s) {
    const Vec2 c{kSize / 2.f, kSize / 2.f};
    Path disc;
    disc.AddCircle(c, 60);
    p.Fill(disc, Paint::Linear({0, 4}, {0, 124}, Color::Rgb(s.backTop), Color::Rgb(s.backBottom)));
    // The shoulder ellipse reaches down to y 158, past the canvas; the clip cuts it to the round
    // edge.
    p.SetClip(disc);
    Color skin = Color::Rgb(s.skin), hair = Color::Rgb(s.hair), shirt = Color::Rgb(s.shirt);
    Color skinShade = palette::Mix(skin, palette::kInk, 0.18f);
    // Long hair goes in before the body and head. It spans x 34 to 94 and the head 41 to 87, so 7
    // pixels show on either side.
    if (s.hairStyle == 1) p.Fill(Path().AddRoundRect(Box(34, 34, 94, 100), 28), Paint::Solid(hair));
    // Shoulders and neck.
    p.Fill(Path().AddEllipse({c.x, 124}, {46, 34}), Paint::Linear({0, 90}, {0, 128}, shirt, palette::Mix(shirt, palette::kInk, 0.35f)));
    p.Fill(Path().AddRoundRect(Box(54, 70, 74, 96), 8), Paint::Solid(skinShade));
    // Head.
    Path head;
    head.AddEllipse({c.x, 56}, {23, 27});
    p.Fill(head, Paint::Radial({c.x - 8, 48}, 34, palette::Mix(skin, palette::kWhite, 0.15f), skin));
    switch (s.hairStyle) {
        // Short and long hair share this fringe; long hair differs by the layer painted earlier.
        case 0:
        case 1: {
            Path top;
            top.MoveTo({40, 54}).CubicTo({38, 26}, {90, 22}, {88, 54}).CubicTo({80, 40}, {56, 36}, {40, 54}).Close();
            p.Fill(top.Positive(), Paint::Solid(hair));
            break;
        }
        case 2: {
            Path beard;
            // The path runs down around the chin and back below the mouth. At the centre it covers
            // about y 68.5 to 83.5, and the smile is stroked over it later.
            beard.MoveTo({41, 58}).CubicTo({42, 92}, {86, 92}, {87, 58}).CubicTo({80, 72}, {48, 72}, {41, 58}).Close();
            p.Fill(beard.Positive(), Paint::Solid(hair));
            break;
        }
        case 3: {
            Path cap;
            cap.AddRoundRect(Box(38, 28, 90, 46), 9);
            // The cap takes the shirt colour, so the hair colour goes unused in this style. Its
            // peak reaches x 100, beyond the head on the right.
            p.Fill(cap, Paint::Solid(shirt));
            p.Fill(Path().AddRoundRect(Box(60, 40, 100, 47), 3), Paint::Solid(palette::Mix(shirt, palette::kInk, 0.3f)));
            break;
        }
        default: {
            // The bun is painted before the top hair, which covers its lower part.
            p.Fill(Path().AddCircle({c.x, 24}, 12), Paint::Solid(hair));
            Path top;
            top.MoveTo({40, 52}).CubicTo({40, 26}, {88, 26}, {88, 52}).CubicTo({78, 38}, {50, 38}, {40, 52}).Close();
            p.Fill(top.Positive(), Paint::Solid(hair));
            break;
        }
    }
    // Eyes and smile.
    Paint ink = Paint::Solid(palette::kInk);
    p.Fill(Path().AddEllipse({c.x - 9, 57}, {2.6f, 3.2f}).AddEllipse({c.x + 9, 57}, {2.6f, 3.2f}), ink);
    Path smile;
    smile.MoveTo({c.x - 8, 68}).QuadTo({c.x, 74}, {c.x + 8, 68});
    p.Stroke(smile, 2.2f, Paint::Solid(palette::Mix(skin, palette::kInk, 0.6f)));
    // The rim is 4 wide on radius 60, so it covers 58 to 62; with the clip still set its outer
    // half would be lost.
    p.ClearClip();
    p.Stroke(Path().AddCircle(c, 60), 4, Paint::Linear({0, 0}, {0, 128}, palette::kGoldLight, palette::kGoldDark));
}

} // namespace

void AddAvatars(Pictures& out) {
    int i = 0;
    for (const auto& s : kAvatars) {
        Painter p(kSize, kSize);
        DrawAvatar(p, s);
        out.push_back(p.ToPicture("avatar_" + std::to_string(i++)));
    }
}

} // namespace art
