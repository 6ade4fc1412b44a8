/*
 * Draws the lobby tiles, both wheels and their pointer, and small pieces such as the rocket,
 * flame, coin, logo and star. Each picture function makes its own canvas, paints from back to
 * front, and returns the result under a fixed name; no state is shared between them. Star,
 * MiniCard and Tile are the common building blocks. Turned shapes are built around the origin and
 * then placed by a transform. AddIcons runs all the picture functions and appends what they
 * return.
 */
#include "art/ArtGenerators.h"
#include "art/Suit.h"

#include <cmath>
#include <string>

namespace art {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Walks points * 2 corners, even ones on the outer radius and odd ones on the inner, starting with
// a tip straight up. Five points give a corner every 36 degrees.
Path Star(Vec2 c, float outer, float inner, int points = 5) {
    std::vector<Vec2> pts;
    for (int i = 0; i < points * 2; ++i) {
        float a = -kPi / 2 + kPi * float(i) / float(points);
        float r = i % 2 ? inner : outer;
        pts.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    Path p;
    p.AddPolygon(pts);
    return p.Positive();
}

// A small playing card seen from the front, turned about its centre.
void MiniCard(Painter& p, Vec2 centre, float angleDeg, Suit suit, float scale = 1) {
    float a = angleDeg * kPi / 180;
    // Turns and scales about the origin, then moves to centre. The shapes below are therefore
    // built around (0, 0), and a positive angle leans the card to the right.
    Affine m{std::cos(a) * scale, std::sin(a) * scale, -std::sin(a) * scale, std::cos(a) * scale, centre.x, centre.y};
    Path card = Path().AddRoundRect(Box(-38, -54, 38, 54), 8).Transformed(m);
    // The card's box moved by (2, 4) before the transform, so the shadow's offset turns and scales
    // along with the card.
    Path shadow = Path().AddRoundRect(Box(-36, -50, 40, 58), 8).Transformed(m);
    p.Fill(shadow, Paint::Solid(palette::WithAlpha(palette::kInk, 0.35f)));
    // Paint positions are picture pixels and do not follow the transform, so the shading runs
    // straight down however far the card leans.
    p.Fill(card, Paint::Linear({0, centre.y - 54}, {0, centre.y + 54}, palette::kPaper, palette::kPaperShade));
    p.Stroke(card, 1.5f, Paint::Solid(Color::Rgb(0xb9b4a4)));
    p.Fill(SuitShape(suit, Box(-22, -22, 22, 22)).Transformed(m),
           Paint::Solid(IsRed(suit) ? palette::kCardRed : palette::kCardBlack));
}

// Lobby tile background: a rounded square in the game's colours with a
// gold rim and a soft light from the top left.
Painter Tile(unsigned top, unsigned bottom) {
    // Returned by value with only the background on it, for the caller to draw on.
    Painter p(256, 256);
    Rect r = Box(2, 2, 254, 254);
    DrawSlab(p, r, 36, Color::Rgb(top), Color::Rgb(bottom), palette::kGold, 4);
    return p;
}

platform::PictureRef DragonTiger() {
    Painter p = Tile(0x8e1020, 0x2a0610);
    // Split diagonally: dragon red on the left, tiger amber on the right.
    Path right;
    right.AddPolygon({{150, 8}, {248, 8}, {248, 248}, {100, 248}});
    // Inset by 6 so that the amber half follows the tile's rounded corners without painting over
    // the gold rim. The clip must go before the bolt and the cards are drawn.
    p.SetClip(Path().AddRoundRect(Box(6, 6, 250, 250), 32));
    p.Fill(right, Paint::Linear({100, 0}, {250, 0}, Color::Rgb(0xe86a1c), Color::Rgb(0x9a3c06)));
    p.ClearClip();
    Path bolt;
    // The bolt hides the seam between the halves: at y 128 the seam is at x 125, between the
    // bolt's corners at 112 and 140.
    bolt.AddPolygon({{160, 20}, {112, 128}, {140, 128}, {96, 236}, {156, 112}, {126, 112}});
    p.Fill(bolt.Positive(), Paint::Linear({0, 20}, {0, 236}, palette::kGoldLight, palette::kGold));
    MiniCard(p, {78, 120}, -12, Suit::Hearts);
    MiniCard(p, {178, 136}, 12, Suit::Spades);
    return p.ToPicture("icon_dragontiger");
}

platform::PictureRef Aviator() {
    Painter p = Tile(0x173f86, 0x0a1430);
    Path grid;
    for (float x = 40; x < 250; x += 40) grid.MoveTo({x, 30}).LineTo({x, 226});
    for (float y = 50; y < 230; y += 40) grid.MoveTo({30, y}).LineTo({226, y});
    p.Stroke(grid, 1, Paint::Solid(palette::WithAlpha(palette::kWhite, 0.12f)));
    Path area;
    // The top edge repeats the points of the curve stroked below; change both together, or the
    // shaded area will part from the line.
    area.MoveTo({30, 214}).QuadTo({150, 206}, {200, 80}).LineTo({200, 214}).Close();
    p.Fill(area, Paint::Linear({0, 80}, {0, 214}, palette::WithAlpha(palette::kRed, 0.7f), palette::WithAlpha(palette::kRed, 0.05f)));
    Path curve;
    curve.MoveTo({30, 214}).QuadTo({150, 206}, {200, 80});
    p.Stroke(curve, 7, Paint::Solid(palette::kRed));
    // A small rocket at the end of the curve, pointing along it.
    Affine m = Affine::TRS({204, 70}, 35, {0.42f, 0.42f});
    // The rocket is modelled nose up around the origin. At a scale of 0.42 its half-height of 62
    // becomes about 26 pixels.
    Path body = Path().AddEllipse({0, 0}, {22, 62}).Transformed(m);
    // The fins are filled before the hull, which then covers their roots.
    p.Fill(Path().AddPolygon({{-22, 30}, {-42, 70}, {-12, 56}}).AddPolygon({{22, 30}, {42, 70}, {12, 56}}).Positive().Transformed(m),
           Paint::Solid(palette::kRed));
    p.Fill(body, Paint::Linear({180, 0}, {230, 0}, palette::kWhite, Color::Rgb(0xa9b3c9)));
    p.Fill(Path().AddCircle({0, -14}, 10).Transformed(m), Paint::Solid(palette::kBlue));
    return p.ToPicture("icon_aviator");
}

platform::PictureRef FunTarget() {
    Painter p = Tile(0x5b1f9a, 0x1f0a3a);
    const Vec2 c{128, 132};
    const unsigned rings[] = {0xf2b632, 0xd7263d, 0xffffff, 0xd7263d, 0xf2b632};
    // Painted from the largest down, with radii 92, 74, 56, 38 and 20. Each smaller disc leaves an
    // 18 pixel ring of the one before; the reverse order would show a single disc.
    for (int i = 0; i < 5; ++i) p.Fill(Path().AddCircle(c, 92.f - float(i) * 18), Paint::Solid(Color::Rgb(rings[i])));
    p.Stroke(Path().AddCircle(c, 92), 3, Paint::Solid(palette::kGoldDark));
    Path arrow;
    arrow.MoveTo({c.x + 4, c.y - 4}).LineTo({214, 46});
    p.Stroke(arrow, 7, Paint::Solid(palette::kInk));
    p.Fill(Path().AddPolygon({{206, 34}, {232, 28}, {226, 54}, {214, 46}}).Positive(), Paint::Solid(palette::kBlue));
    return p.ToPicture("icon_funtarget");
}

platform::PictureRef Rummy() {
    Painter p = Tile(0x16703a, 0x07361e);
    MiniCard(p, {92, 138}, -22, Suit::Clubs);
    // Drawn second, so the upright card lies over the left one and under the right one, like a
    // fanned hand.
    MiniCard(p, {128, 126}, 0, Suit::Diamonds);
    MiniCard(p, {164, 138}, 22, Suit::Spades);
    return p.ToPicture("icon_rummy");
}

platform::PictureRef ColorGame() {
    Painter p = Tile(0x0c5755, 0x062726);
    const struct {
        Vec2 c;
        unsigned color;
    } dots[] = {{{84, 96}, 0xd7263d}, {{172, 96}, 0x2f7de1}, {{84, 176}, 0xf2b632}, {{172, 176}, 0x2fb865}};
    for (const auto& d : dots) {
        Color col = Color::Rgb(d.color);
        // The shadow is the same circle 4 pixels lower, and must come first so that only its lower
        // edge shows.
        p.Fill(Path().AddCircle({d.c.x, d.c.y + 4}, 36), Paint::Solid(palette::WithAlpha(palette::kInk, 0.4f)));
        p.Fill(Path().AddCircle(d.c, 36), Paint::Radial({d.c.x - 12, d.c.y - 14}, 52, palette::Mix(col, palette::kWhite, 0.45f), col));
        p.Stroke(Path().AddCircle(d.c, 36), 3, Paint::Solid(palette::kWhite));
    }
    return p.ToPicture("icon_colorgame");
}

platform::PictureRef Rocket() {
    Painter p(128, 256);
    Paint red = Paint::Linear({30, 0}, {98, 0}, palette::Mix(palette::kRed, palette::kWhite, 0.2f), palette::kRedDark);
    // The fins come first so that the hull covers their straight inner edges.
    p.Fill(Path().AddPolygon({{40, 150}, {8, 214}, {40, 196}}).AddPolygon({{88, 150}, {120, 214}, {88, 196}}).Positive(), red);
    Path body;
    body.MoveTo({64, 8}).CubicTo({104, 44}, {104, 150}, {90, 206}).LineTo({38, 206}).CubicTo({24, 150}, {24, 44}, {64, 8}).Close();
    p.Fill(body.Positive(), Paint::Linear({30, 0}, {100, 0}, palette::kWhite, Color::Rgb(0x9aa3b8)));
    // Clipping to the hull lets a plain rectangle down to y 52 become a nose cone with the hull's
    // curve. The clip is cleared before the outline is stroked, which would otherwise lose its
    // outer half.
    p.SetClip(body);
    p.Fill(Path().AddRect(Box(0, 0, 128, 52)), red);
    p.ClearClip();
    p.Stroke(body, 2, Paint::Solid(Color::Rgb(0x5a6178)));
    Path window;
    window.AddCircle({64, 96}, 17);
    p.Fill(window, Paint::Radial({58, 90}, 22, Color::Rgb(0x9fd0ff), palette::kBlueDark));
    p.Stroke(window, 4, Paint::Solid(Color::Rgb(0x5a6178)));
    p.Fill(Path().AddRoundRect(Box(42, 204, 86, 220), 4), Paint::Solid(Color::Rgb(0x3a3f52)));
    p.Fill(Path().AddPolygon({{64, 150}, {56, 210}, {72, 210}}).Positive(), red);
    return p.ToPicture("rocket");
}

platform::PictureRef Flame() {
    Painter p(64, 128);
    Path outer;
    outer.MoveTo({32, 126}).CubicTo({4, 90}, {6, 30}, {32, 2}).CubicTo({58, 30}, {60, 90}, {32, 126}).Close();
    // The colour fades to fully transparent at the bottom, so the flame has no hard lower edge.
    p.Fill(outer.Positive(), Paint::Linear({0, 0}, {0, 128}, Color::Rgb(0xffe08a), Color::Rgb(0xe8461c, 0.0f)).Stop(1, Color::Rgb(0xe8461c, 0)));
    Path inner;
    inner.MoveTo({32, 90}).CubicTo({18, 60}, {20, 24}, {32, 6}).CubicTo({44, 24}, {46, 60}, {32, 90}).Close();
    p.Fill(inner.Positive(), Paint::Linear({0, 0}, {0, 90}, palette::kWhite, Color::Rgb(0xffd040, 0.2f)));
    return p.ToPicture("flame");
}

platform::PictureRef Wheel() {
    const int n = 10;
    const float size = 512;
    const Vec2 c{size / 2, size / 2};
    Painter p(static_cast<int>(size), static_cast<int>(size));
    p.Fill(Path().AddCircle({c.x, c.y + 6}, 252), Paint::Solid(palette::WithAlpha(palette::kInk, 0.5f)));
    p.Fill(Path().AddCircle(c, 250), Paint::Linear({0, 0}, {0, size}, palette::kGoldLight, palette::kGoldDark));
    const unsigned colours[] = {0xd7263d, 0x22242c, 0x2f7de1, 0x2fae5a, 0x8a3fd1};
    const float r = 222;
    for (int i = 0; i < n; ++i) {
        // Sector i is centred on the top at rotation 0 and numbered clockwise.
        float mid = -kPi / 2 + 2 * kPi * float(i) / n;
        // Ten sectors of 36 degrees reach 18 degrees either side of mid. Sector 0 runs from -108
        // to -72 degrees, which puts its middle at the top, and sector 1 is centred on -54. Code
        // that turns the wheel to a number relies on this layout.
        float a0 = mid - kPi / n, a1 = mid + kPi / n;
        Path sector;
        sector.MoveTo(c).ArcTo(c, {r, r}, a0, a1).Close();
        // Five colours go round twice, so opposite sectors match and neighbours differ, even where
        // sector 9 meets sector 0.
        Color col = Color::Rgb(colours[i % 5]);
        p.Fill(sector.Positive(), Paint::Radial(c, r, palette::Mix(col, palette::kInk, 0.35f), col).Stop(1, palette::Mix(col, palette::kWhite, 0.15f)));
        Path divider;
        // Only the starting edge is drawn here; the other edge is the starting edge of the next
        // sector.
        divider.MoveTo(c).LineTo({c.x + std::cos(a0) * r, c.y + std::sin(a0) * r});
        p.Stroke(divider, 3, Paint::Solid(palette::kGold));
        // The number stands upright when its sector is at the top.
        std::string label = std::to_string(i);
        Vec2 at{c.x + std::cos(mid) * r * 0.72f, c.y + std::sin(mid) * r * 0.72f};
        // Adding a quarter turn makes the label's top face the rim: sector 0 gets no turn, and
        // sector 5, at the bottom, gets 180 degrees.
        float turn = mid + kPi / 2;
        Affine m{std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), at.x, at.y};
        Path glyph = StrokeFont::Centred(label, {0, 0}, 52);
        // The wider dark stroke goes under the white one and leaves a border of 1.75 pixels on
        // each side.
        p.Stroke(glyph.Transformed(m), 11, Paint::Solid(palette::kInk));
        p.Stroke(glyph.Transformed(m), 7.5f, Paint::Solid(palette::kWhite));
        // Radius 236 is halfway across the gold rim, between the sectors' edge at 222 and the
        // disc's at 250, in line with the divider.
        Vec2 stud{c.x + std::cos(a0) * 236, c.y + std::sin(a0) * 236};
        p.Fill(Path().AddCircle(stud, 6), Paint::Radial({stud.x - 2, stud.y - 2}, 8, palette::kWhite, palette::kGoldDark));
    }
    // The ring and hub wait until the loop is done because they cover the sectors' outer edges and
    // the point where the dividers meet.
    p.Stroke(Path().AddCircle(c, r), 4, Paint::Solid(palette::kGoldDark));
    p.Fill(Path().AddCircle(c, 46), Paint::Radial({c.x - 12, c.y - 14}, 60, palette::kGoldLight, palette::kGoldDark));
    p.Fill(Star(c, 30, 13), Paint::Solid(palette::kRedDark));
    return p.ToPicture("wheel");
}

// The bonus wheel: eight plain sectors, sector k centred 45 * k degrees
// clockwise from the top; the prizes are labels on top of it.
platform::PictureRef BonusWheelPicture() {
    const int n = 8;
    const float size = 512;
    const Vec2 c{size / 2, size / 2};
    Painter p(static_cast<int>(size), static_cast<int>(size));
    p.Fill(Path().AddCircle({c.x, c.y + 6}, 252), Paint::Solid(palette::WithAlpha(palette::kInk, 0.5f)));
    p.Fill(Path().AddCircle(c, 250), Paint::Linear({0, 0}, {0, size}, palette::kGoldLight, palette::kGoldDark));
    const unsigned colours[] = {0xd7263d, 0x2f7de1, 0x2fae5a, 0x8a3fd1};
    const float r = 226;
    for (int i = 0; i < n; ++i) {
        float mid = -kPi / 2 + 2 * kPi * float(i) / n;
        // Eight sectors of 45 degrees, so each reaches 22.5 degrees either side of mid; sector 1
        // runs from -67.5 to -22.5 degrees.
        float a0 = mid - kPi / n, a1 = mid + kPi / n;
        Path sector;
        sector.MoveTo(c).ArcTo(c, {r, r}, a0, a1).Close();
        // With four colours over eight sectors the pattern fits exactly twice, and sector 7
        // differs from sector 0. A count that left a remainder of one would put two equal colours
        // side by side.
        Color col = Color::Rgb(colours[i % 4]);
        p.Fill(sector.Positive(), Paint::Radial(c, r, palette::Mix(col, palette::kInk, 0.4f), col));
        Path divider;
        divider.MoveTo(c).LineTo({c.x + std::cos(a0) * r, c.y + std::sin(a0) * r});
        p.Stroke(divider, 4, Paint::Solid(palette::kGold));
        // Centred on the rim here too, which runs from 226 to 250.
        Vec2 stud{c.x + std::cos(a0) * 238, c.y + std::sin(a0) * 238};
        p.Fill(Path().AddCircle(stud, 6), Paint::Radial({stud.x - 2, stud.y - 2}, 8, palette::kWhite, palette::kGoldDark));
    }
    p.Stroke(Path().AddCircle(c, r), 4, Paint::Solid(palette::kGoldDark));
    p.Fill(Path().AddCircle(c, 52), Paint::Radial({c.x - 12, c.y - 14}, 66, palette::kGoldLight, palette::kGoldDark));
    p.Fill(Star(c, 32, 14), Paint::Solid(palette::kRedDark));
    return p.ToPicture("bonus_wheel");
}

platform::PictureRef WheelPointer() {
    Painter p(64, 96);
    Path tri;
    // The tip is at the bottom, (32, 90), so the pointer points down from above a wheel.
    tri.AddPolygon({{6, 6}, {58, 6}, {32, 90}});
    p.Fill(tri.Positive(), Paint::Linear({0, 0}, {0, 96}, palette::kGoldLight, palette::kGoldDark));
    p.Stroke(tri, 3, Paint::Solid(Color::Rgb(0x5c3a08)));
    p.Fill(Path().AddCircle({32, 26}, 8), Paint::Solid(palette::kRed));
    return p.ToPicture("wheel_pointer");
}

platform::PictureRef Coin() {
    Painter p(96, 96);
    const Vec2 c{48, 48};
    p.Fill(Path().AddCircle(c, 46), Paint::Linear({0, 2}, {0, 94}, palette::kGoldLight, palette::kGoldDark));
    p.Fill(Path().AddCircle(c, 36), Paint::Radial({38, 36}, 50, palette::kGoldLight, palette::kGold));
    p.Stroke(Path().AddCircle(c, 36), 2.5f, Paint::Solid(palette::kGoldDark));
    // The gradient spans the star's own reach, 24 above and below the centre at 48, and its darker
    // gold sets the star off from the face.
    p.Fill(Star(c, 24, 10), Paint::Linear({0, 24}, {0, 72}, palette::kGoldDark, Color::Rgb(0x6e4508)));
    return p.ToPicture("coin");
}

platform::PictureRef Logo() {
    Painter p(384, 384);
    const Vec2 c{192, 192};
    // The glow's opacity falls to zero exactly at the circle's radius, so no edge shows.
    p.Fill(Path().AddCircle(c, 188), Paint::Radial(c, 188, palette::WithAlpha(palette::kGold, 0.35f), palette::WithAlpha(palette::kGold, 0)));
    Path shield;
    shield.MoveTo({192, 40}).LineTo({312, 84}).CubicTo({312, 220}, {262, 300}, {192, 344}).CubicTo({122, 300}, {72, 220}, {72, 84}).Close();
    // Called for its effect on shield itself, so the fill and the stroke below both use the
    // adjusted path.
    shield.Positive();
    p.Fill(shield, Paint::Linear({0, 40}, {0, 344}, Color::Rgb(0x2b3046), palette::kInk));
    p.Stroke(shield, 10, Paint::Linear({0, 40}, {0, 344}, palette::kGoldLight, palette::kGoldDark));
    p.Fill(SuitShape(Suit::Spades, Box(132, 110, 252, 236)), Paint::Linear({0, 110}, {0, 236}, palette::kGoldLight, palette::kGoldDark));
    // The stars sit at x 146, 192 and 238. The outer two are at y 266 and the middle one at 276,
    // so the row dips towards the shield's point.
    for (int i = -1; i <= 1; ++i) p.Fill(Star({192.f + float(i) * 46, 276.f - std::fabs(float(i)) * 10}, 16, 7), Paint::Solid(palette::kGoldLight));
    return p.ToPicture("logo");
}

platform::PictureRef StarPicture() {
    Painter p(64, 64);
    // A five-pointed star reaches less far below its centre than above it. Centring on y 34 puts
    // the tip at 3 and the feet near 59, roughly even margins on the 64 pixel canvas.
    p.Fill(Star({32, 34}, 31, 13), Paint::Solid(palette::kWhite));
    return p.ToPicture("star");
}

} // namespace

// Appends 13 pictures and leaves whatever out already holds in place. A new picture function has
// to be added here to be included.
void AddIcons(Pictures& out) {
    out.push_back(DragonTiger());
    out.push_back(Aviator());
    out.push_back(FunTarget());
    out.push_back(Rummy());
    out.push_back(ColorGame());
    out.push_back(Rocket());
    out.push_back(Flame());
    out.push_back(Wheel());
    out.push_back(WheelPointer());
    out.push_back(BonusWheelPicture());
    out.push_back(Coin());
    out.push_back(Logo());
    out.push_back(StarPicture());
}

} // namespace art
