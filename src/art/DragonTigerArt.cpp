#include "art/ArtGenerators.h"

#include <cmath>

namespace art {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// A round medallion: a shaded disc with a double gold rim.
Painter Medallion(int size, Color inner, Color outer) {
    Painter p(size, size);
    float c = size / 2.f;
    p.Fill(Path().AddCircle({c, c}, c - 2), Paint::Radial({c, c * 0.8f}, c, inner, outer));
    p.Stroke(Path().AddCircle({c, c}, c - 5).Close(), 6, Paint::Solid(palette::kGold));
    p.Stroke(Path().AddCircle({c, c}, c - 14).Close(), 2, Paint::Solid(palette::WithAlpha(palette::kGoldLight, 0.7f)));
    return p;
}

// The dragon: a coiled serpent body with a row of spines, a horned head
// and a glowing eye, in gold on crimson.
platform::PictureRef Dragon() {
    const int s = 256;
    Painter p = Medallion(s, Color::Rgb(0xe0313f), Color::Rgb(0x4a0610));
    Paint gold = Paint::Linear({0, 40}, {0, 220}, palette::kGoldLight, palette::kGoldDark);
    // Body: an S-curve stroked thick, tapering by a second thinner pass.
    Path body;
    body.MoveTo({70, 200}).CubicTo({20, 150}, {110, 120}, {128, 150}).CubicTo({150, 185}, {220, 170}, {190, 110});
    p.Stroke(body, 26, Paint::Solid(palette::WithAlpha(palette::kInk, 0.45f)));
    p.Stroke(body, 20, gold);
    // Spines along the back.
    for (int i = 0; i < 7; ++i) {
        float t = 0.12f + i * 0.12f;
        float x = 70 + t * 120, y = 190 - std::sin(t * kPi) * 60;
        Path spine;
        spine.AddPolygon({{x - 7, y}, {x + 7, y}, {x + 2, y - 20}});
        p.Fill(spine.Positive(), Paint::Solid(palette::kGoldLight));
    }
    // Head with jaw, horns and eye.
    Path head;
    head.AddPolygon({{168, 118}, {196, 70}, {232, 82}, {226, 100}, {206, 104}, {214, 124}, {190, 126}});
    p.Fill(head.Positive(), gold);
    p.Stroke(head.Close(), 3, Paint::Solid(palette::kGoldDark));
    Path horn1, horn2;
    horn1.AddPolygon({{190, 76}, {176, 36}, {200, 70}});
    horn2.AddPolygon({{204, 72}, {206, 30}, {214, 74}});
    p.Fill(horn1.Positive(), Paint::Solid(palette::kGoldLight));
    p.Fill(horn2.Positive(), Paint::Solid(palette::kGoldLight));
    p.Fill(Path().AddCircle({206, 86}, 6), Paint::Solid(Color::Rgb(0x3dff7a)));
    p.Fill(Path().AddCircle({207, 86}, 2.5f), Paint::Solid(palette::kInk));
    // A flame from the jaw.
    Path flame;
    flame.MoveTo({226, 104}).QuadTo({244, 120}, {236, 146}).QuadTo({230, 126}, {214, 120}).Close();
    p.Fill(flame, Paint::Linear({0, 104}, {0, 146}, Color::Rgb(0xffd35a), Color::Rgb(0xff5a1f)));
    return p.ToPicture("dt_dragon");
}

// The tiger: an amber face with black stripes, white muzzle, green eyes.
platform::PictureRef Tiger() {
    const int s = 256;
    Painter p = Medallion(s, Color::Rgb(0xf39a2a), Color::Rgb(0x5a2a04));
    Paint fur = Paint::Linear({0, 50}, {0, 220}, Color::Rgb(0xffb347), Color::Rgb(0xd9650b));
    // Ears.
    for (float x : {78.f, 178.f}) {
        p.Fill(Path().AddCircle({x, 76}, 26), fur);
        p.Fill(Path().AddCircle({x, 78}, 13), Paint::Solid(Color::Rgb(0x3a1a05)));
    }
    // Face.
    p.Fill(Path().AddEllipse({128, 138}, {82, 74}), fur);
    // Stripes on the forehead and cheeks.
    Paint stripe = Paint::Solid(Color::Rgb(0x1b1208));
    std::vector<std::vector<Vec2>> stripes = {
        {{118, 66}, {128, 100}, {138, 66}},     {{96, 74}, {110, 100}, {104, 72}},
        {{160, 74}, {146, 100}, {152, 72}},     {{48, 126}, {86, 136}, {50, 140}},
        {{208, 126}, {170, 136}, {206, 140}},   {{54, 160}, {88, 156}, {60, 172}},
        {{202, 160}, {168, 156}, {196, 172}},
    };
    for (const auto& pts : stripes) p.Fill(Path().AddPolygon(pts).Positive(), stripe);
    // Muzzle, nose, eyes.
    p.Fill(Path().AddEllipse({112, 170}, {24, 20}), Paint::Solid(palette::kPaper));
    p.Fill(Path().AddEllipse({144, 170}, {24, 20}), Paint::Solid(palette::kPaper));
    Path nose;
    nose.AddPolygon({{116, 152}, {140, 152}, {128, 166}});
    p.Fill(nose.Positive(), Paint::Solid(Color::Rgb(0x5a1e14)));
    for (float x : {98.f, 158.f}) {
        p.Fill(Path().AddEllipse({x, 122}, {14, 10}), Paint::Solid(Color::Rgb(0xfff3c4)));
        p.Fill(Path().AddEllipse({x, 122}, {5, 9}), Paint::Solid(Color::Rgb(0x2f8f3a)));
        p.Fill(Path().AddEllipse({x, 122}, {2, 6}), Paint::Solid(palette::kInk));
    }
    return p.ToPicture("dt_tiger");
}

// Tie: two cards leaning together on jade.
platform::PictureRef Tie() {
    Painter p = Medallion(256, Color::Rgb(0x3ccf7e), Color::Rgb(0x07361e));
    for (float angle : {-14.f, 14.f}) {
        float a = angle * kPi / 180;
        Affine m{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 128 + angle * 2.2f, 128};
        p.Fill(Path().AddRoundRect(Box(-36, -52, 36, 52), 8).Transformed(m), Paint::Solid(palette::kPaper));
        p.Stroke(Path().AddRoundRect(Box(-36, -52, 36, 52), 8).Close().Transformed(m), 3, Paint::Solid(palette::kGold));
    }
    DrawLabel(p, "=", {128, 128}, 40, Paint::Solid(palette::kGreenDark));
    return p.ToPicture("dt_tie");
}

// A result marker of the strip: a small disc with the side's letter.
platform::PictureRef Marker(const char* name, const char* letter, Color fill, Color dark) {
    Painter p(64, 64);
    p.Fill(Path().AddCircle({32, 32}, 30), Paint::Radial({32, 26}, 30, fill, dark));
    p.Stroke(Path().AddCircle({32, 32}, 28).Close(), 3, Paint::Solid(palette::kGoldLight));
    DrawLabel(p, letter, {32, 32}, 28, Paint::Solid(palette::kWhite), 2, palette::WithAlpha(palette::kInk, 0.6f));
    return p.ToPicture(name);
}

// A side's betting area: a translucent panel with a gold rim.
platform::PictureRef BetArea(const char* name, Color tint) {
    Painter p(320, 220);
    Rect r = Box(3, 3, 317, 217);
    Path area = Path().AddRoundRect(r, 26);
    p.Fill(area, Paint::Linear({0, 0}, {0, 220}, palette::WithAlpha(tint, 0.55f), palette::WithAlpha(palette::kInk, 0.45f)));
    p.Stroke(Path().AddRoundRect(r, 26).Close(), 5, Paint::Solid(palette::kGold));
    p.Stroke(Path().AddRoundRect(Box(14, 14, 306, 206), 18).Close(), 2,
             Paint::Solid(palette::WithAlpha(palette::kGoldLight, 0.5f)));
    return p.ToPicture(name);
}

// The flash over a decorative player after a round: a win or a loss.
platform::PictureRef Flash(const char* name, Color colour) {
    Painter p(200, 70);
    p.Fill(Path().AddRoundRect(Box(2, 2, 198, 68), 34), Paint::Linear({0, 0}, {0, 70}, colour, palette::Mix(colour, palette::kInk, 0.5f)));
    p.Stroke(Path().AddRoundRect(Box(3, 3, 197, 67), 33).Close(), 3, Paint::Solid(palette::kWhite));
    return p.ToPicture(name);
}

} // namespace

void AddDragonTiger(Pictures& out) {
    out.push_back(Dragon());
    out.push_back(Tiger());
    out.push_back(Tie());
    out.push_back(Marker("dt_marker_dragon", "D", Color::Rgb(0xe0313f), Color::Rgb(0x5a0610)));
    out.push_back(Marker("dt_marker_tie", "T", Color::Rgb(0x2fb865), Color::Rgb(0x07361e)));
    out.push_back(Marker("dt_marker_tiger", "T", Color::Rgb(0xf39a2a), Color::Rgb(0x6a3004)));
    out.push_back(BetArea("dt_area_dragon", Color::Rgb(0xb3142a)));
    out.push_back(BetArea("dt_area_tie", Color::Rgb(0x138a48)));
    out.push_back(BetArea("dt_area_tiger", Color::Rgb(0xc96a0a)));
    out.push_back(Flash("dt_flash_win", Color::Rgb(0x2f7de1)));
    out.push_back(Flash("dt_flash_lose", Color::Rgb(0xe0a91a)));
}

} // namespace art
