/*
 * Draws one 128 by 128 picture for each row of kChips. AddChips gives every chip a fresh Painter,
 * and DrawChip paints it from back to front: shadow, disc, edge inserts, centre plate and label.
 * The shades of the disc and plate are mixed from the row's body colour, so a new chip needs only
 * a new row.
 */
#include "art/ArtGenerators.h"

#include <cmath>
#include <string>

namespace art {

namespace {

constexpr int kSize = 128;
constexpr float kPi = 3.14159265358979323846f;

struct ChipStyle {
    int value;
    const char* label;
    unsigned body;
    unsigned ink;  // value colour
};

// Each value its own colour, as players know them from real tables.
constexpr ChipStyle kChips[] = {
    {1, "1", 0xe8e8ee, 0x2b2f3d},      {5, "5", 0xd7263d, 0xffffff},      {10, "10", 0x2f7de1, 0xffffff},
    {20, "20", 0x1fb5b0, 0xffffff},    {50, "50", 0x2fae5a, 0xffffff},    {100, "100", 0x22242c, 0xf2b632},
    {500, "500", 0x8a3fd1, 0xffffff},  {1000, "1K", 0xf2b632, 0x3a2402}, {5000, "5K", 0xe0458f, 0xffffff},
    {10000, "10K", 0xe86a1c, 0xffffff},
};

void DrawChip(Painter& p, const ChipStyle& s) {
    const Vec2 c{kSize / 2.f, kSize / 2.f};
    Color body = Color::Rgb(s.body);
    Color dark = palette::Mix(body, palette::kInk, 0.45f);
    Color light = palette::Mix(body, palette::kWhite, 0.35f);
    // Shadow, rim and body.
    p.Fill(Path().AddCircle({c.x, c.y + 3}, 62), Paint::Solid(palette::WithAlpha(palette::kInk, 0.45f)));
    Path disc;
    disc.AddCircle(c, 61);
    p.Fill(disc, Paint::Radial({c.x - 18, c.y - 22}, 90, light, dark));
    // Edge inserts: six blocks round the rim, white unless the chip is.
    Color insert = s.value == 1 ? palette::kBlue : palette::WithAlpha(palette::kWhite, 0.92f);
    for (int i = 0; i < 6; ++i) {
        // Inserts are centred every 60 degrees and reach 0.2 radians to either side, about 23
        // degrees in all.
        float a0 = 2 * kPi * float(i) / 6 - 0.2f, a1 = a0 + 0.4f;
        Path block;
        block.MoveTo({c.x + std::cos(a0) * 61, c.y + std::sin(a0) * 61});
        block.ArcTo(c, {61, 61}, a0, a1);
        // The inner arc runs back from a1 to a0, so the outline closes as a band between radii 46
        // and 61 without crossing itself.
        block.ArcTo(c, {46, 46}, a1, a0);
        block.Close();
        p.Fill(block.Positive(), Paint::Solid(insert));
    }
    // Dashed inner ring and the centre plate.
    Path ring;
    ring.AddCircle(c, 42);
    p.Stroke(ring, 2.5f, Paint::Solid(palette::WithAlpha(palette::kWhite, 0.75f)));
    Path plate;
    plate.AddCircle(c, 38);
    p.Fill(plate, Paint::Radial({c.x - 10, c.y - 14}, 56, palette::Mix(body, palette::kWhite, 0.5f), body));
    p.Stroke(disc, 2, Paint::Solid(palette::WithAlpha(dark, 0.9f)));

    std::string label = s.label;
    // "100" and "10K" get the smaller height; "1K" keeps 32.
    float h = label.size() >= 3 ? 26.f : 32.f;
    Color ink = Color::Rgb(s.ink);
    // Bright ink gets a dark outline. With channels from 0 to 1, white sums to 3 and is outlined,
    // while the dark ink of the 1 chip is not.
    float outline = ink.r + ink.g + ink.b > 1.5f ? 2.f : 0.f;
    DrawLabel(p, label, c, h, Paint::Solid(ink), outline, palette::WithAlpha(dark, 0.85f));
}

} // namespace

void AddChips(Pictures& out) {
    for (const auto& s : kChips) {
        Painter p(kSize, kSize);
        DrawChip(p, s);
        // Named by value, not label: the "1K" chip is chip_1000.
        out.push_back(p.ToPicture("chip_" + std::to_string(s.value)));
    }
}

} // namespace art
