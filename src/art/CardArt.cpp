/*
 * Paints the 150x210 playing cards: faces, back and joker. Each public drawing function makes its
 * own Painter, lays the paper or back colour first and the figures over it, and turns the result
 * into a named picture. The tables shared between calls are constant. CardParts only wraps the
 * face drawings in functions to be run later, and names them through the same CardFaceName that
 * CardFace uses; the library finds a single picture's job by the one name and stores the picture
 * under the other, so the two must agree.
 */
#include "art/ArtGenerators.h"
#include "art/ArtLibrary.h"
#include "art/Suit.h"

#include <cmath>
#include <string>

namespace art {

namespace {

constexpr int kW = 150, kH = 210;
constexpr float kRadius = 12;
constexpr float kPi = 3.14159265358979323846f;

// Indexed by rank, with 0 as filler. The texts match those in ArtLibrary::CardName, so the printed
// rank agrees with the picture's name.
const char* const kRankText[] = {"", "A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};

// Turns a path half a turn about the card's centre, for the lower corner.
Path Flipped(const Path& p) { return p.Transformed(Affine{-1, 0, 0, -1, float(kW), float(kH)}); }

void DrawPaper(Painter& p) {
    Path card;
    card.AddRoundRect(Box(0.5f, 0.5f, kW - 0.5f, kH - 0.5f), kRadius);
    p.Fill(card, Paint::Linear({0, 0}, {0, float(kH)}, palette::kPaper, palette::kPaperShade));
    Path rim;
    rim.AddRoundRect(Box(1.5f, 1.5f, kW - 1.5f, kH - 1.5f), kRadius - 1);
    // The line is centred 1.5 from the border and 1.6 wide, so it covers 0.7 to 2.3 and stays
    // inside the paper, which starts at 0.5.
    p.Stroke(rim, 1.6f, Paint::Solid(Color::Rgb(0xb9b4a4)));
}

// The rank indexes kRankText unchecked, so it must be 1 to 13; CardFace checks it before calling.
void DrawFace(Painter& p, int rank, Suit suit) {
    DrawPaper(p);
    Color ink = IsRed(suit) ? palette::kCardRed : palette::kCardBlack;
    Paint inkPaint = Paint::Solid(ink);
    std::string text = kRankText[rank];

    // Corner index: rank above a small suit, and the same turned round.
    float rankH = 30;
    float stroke = rankH * 0.16f;
    float cx = 22;
    // "10" is the one text of two characters and is set at 27.6 instead of 30, to keep it narrower
    // in the corner.
    Path index = StrokeFont::Centred(text, {cx, 12 + rankH / 2}, text.size() > 1 ? rankH * 0.92f : rankH);
    // Turning the strokes into an outline lets the rank and the suit be filled, and flipped, as a
    // single path.
    Path indexOutline = Painter::StrokeOutline(index, stroke);
    Path pip = SuitShape(suit, Box(cx - 11, 50, cx + 11, 72));
    Path corner;
    corner.Append(indexOutline).Append(pip);
    p.Fill(corner, inkPaint);
    // The rank's centre at (22, 27) lands at (128, 183).
    p.Fill(Flipped(corner), inkPaint);

    if (rank >= 11) {
        // Court cards: a gold frame holding the letter over a large suit.
        Rect frame = Box(40, 40, kW - 40, kH - 40);
        Path panel;
        panel.AddRoundRect(frame, 8);
        p.Fill(panel, Paint::Linear({0, frame.min.y}, {0, frame.max.y}, palette::Mix(palette::kGoldLight, palette::kPaper, 0.55f),
                                    palette::Mix(palette::kGold, palette::kPaper, 0.6f)));
        // The faint suit goes down before the letter, which is stroked over it.
        p.Fill(SuitShape(suit, Box(48, 74, kW - 48, kH - 62)), Paint::Solid(palette::WithAlpha(ink, 0.22f)));
        p.Stroke(panel, 3, Paint::Solid(palette::kGoldDark));
        Path inner;
        inner.AddRoundRect(Box(frame.min.x + 5, frame.min.y + 5, frame.max.x - 5, frame.max.y - 5), 5);
        p.Stroke(inner, 1.2f, Paint::Solid(palette::kGold));
        Path letter = StrokeFont::Centred(text, {kW / 2.f, kH / 2.f - 4}, 62);
        p.Stroke(letter, 10, inkPaint);
        // Spans y 138 to 162: under the letter, which is centred at y 101 and 62 high, and above
        // the inner frame line at 165.
        p.Fill(SuitShape(suit, Box(kW / 2.f - 12, kH - 72, kW / 2.f + 12, kH - 48)), inkPaint);
        return;
    }

    // Number cards and aces: one large suit in the middle, an ace's larger
    // still and ringed.
    float size = rank == 1 ? 84 : 66;
    // An ace gets a box of 84, from (33, 63) to (117, 147), within its ring of radius 54; other
    // ranks get 66, from (42, 72) to (108, 138).
    Rect centre = Box(kW / 2.f - size / 2, kH / 2.f - size / 2, kW / 2.f + size / 2, kH / 2.f + size / 2);
    if (rank == 1) {
        Path ring;
        ring.AddCircle({kW / 2.f, kH / 2.f}, 54);
        p.Stroke(ring, 2, Paint::Solid(palette::WithAlpha(palette::kGoldDark, 0.8f)));
    }
    // The light centre sits up and to the left of the middle, which makes the suit look rounded.
    Paint body = Paint::Radial({centre.min.x + size * 0.35f, centre.min.y + size * 0.3f}, size * 0.9f,
                               palette::Mix(ink, palette::kWhite, 0.25f), ink);
    p.Fill(SuitShape(suit, centre), body);
    // The number's worth of small pips round the big one reads at a glance
    // without crowding the card.
    if (rank >= 2) {
        int pips = rank;
        float r = 56;
        for (int i = 0; i < pips; ++i) {
            // Starts at the top, as y grows downwards, and goes round in equal steps. The ellipse
            // is narrower than it is high, like the card: a 4 puts its pips at (75, 49), (115.3,
            // 105), (75, 161) and (34.7, 105).
            float a = -kPi / 2 + 2 * kPi * float(i) / float(pips);
            Vec2 c{kW / 2.f + std::cos(a) * r * 0.72f, kH / 2.f + std::sin(a) * r};
            p.Fill(SuitShape(suit, Box(c.x - 6, c.y - 6, c.x + 6, c.y + 6)), Paint::Solid(palette::WithAlpha(ink, 0.55f)));
        }
    }
}

void DrawBack(Painter& p) {
    Path card;
    card.AddRoundRect(Box(0.5f, 0.5f, kW - 0.5f, kH - 0.5f), kRadius);
    p.Fill(card, Paint::Linear({0, 0}, {float(kW), float(kH)}, Color::Rgb(0x9b1b30), Color::Rgb(0x4a0b18)));
    Rect inner = Box(10, 10, kW - 10, kH - 10);
    // The lattice lines run from the top edge to the bottom and far past the sides; the clip keeps
    // them inside the border.
    p.SetClip(Path().AddRoundRect(inner, 6));
    Path lattice;
    // Each line moves 210 sideways over the card's height, so starting at -210 is what brings the
    // slanted lines into the left corners too.
    for (float d = -float(kH); d < kW + kH; d += 16) {
        lattice.MoveTo({d, 0}).LineTo({d + kH, float(kH)});
        lattice.MoveTo({d, float(kH)}).LineTo({d + kH, 0});
    }
    p.Stroke(lattice, 1.4f, Paint::Solid(palette::WithAlpha(palette::kGoldLight, 0.35f)));
    // Must come before the border is stroked, or the outer half of its width would be cut off.
    p.ClearClip();
    p.Stroke(Path().AddRoundRect(inner, 6), 3, Paint::Solid(palette::kGold));
    Path medallion;
    medallion.AddCircle({kW / 2.f, kH / 2.f}, 34);
    p.Fill(medallion, Paint::Radial({kW / 2.f - 8, kH / 2.f - 10}, 44, Color::Rgb(0x7a1426), Color::Rgb(0x3b0812)));
    p.Stroke(medallion, 3, Paint::Solid(palette::kGold));
    p.Fill(SuitShape(Suit::Spades, Box(kW / 2.f - 20, kH / 2.f - 22, kW / 2.f + 20, kH / 2.f + 20)),
           Paint::Linear({0, kH / 2.f - 22}, {0, kH / 2.f + 20}, palette::kGoldLight, palette::kGoldDark));
}

// A printed joker: gold stars over the paper, "JK" in the corners.
void DrawJoker(Painter& p) {
    DrawPaper(p);
    Paint ink = Paint::Solid(palette::kCardRed);
    Path index = Painter::StrokeOutline(StrokeFont::Centred("JK", {26, 27}, 26), 26 * 0.16f);
    p.Fill(index, ink);
    p.Fill(Flipped(index), ink);
    auto star = [](Vec2 c, float outer) {
        Path s;
        // Ten points 36 degrees apart, alternating between the outer radius and 0.42 of it: the
        // big star uses 46 and 19.3. The first points straight up.
        for (int i = 0; i < 10; ++i) {
            float a = -kPi / 2 + kPi * float(i) / 5;
            float r = i % 2 ? outer * 0.42f : outer;
            Vec2 v{c.x + std::cos(a) * r, c.y + std::sin(a) * r};
            if (i == 0) s.MoveTo(v);
            else s.LineTo(v);
        }
        s.Close();
        return s;
    };
    Path big = star({kW / 2.f, kH / 2.f}, 46);
    p.Fill(big, Paint::Linear({0, kH / 2.f - 46}, {0, kH / 2.f + 46}, palette::kGoldLight, palette::kGoldDark));
    p.Stroke(big, 2, Paint::Solid(palette::kCardRed));
    // The two small stars, at (35, 49) and (115, 161), are half a turn apart, like the corner
    // letters.
    for (Vec2 c : {Vec2{kW / 2.f - 40, kH / 2.f - 56}, Vec2{kW / 2.f + 40, kH / 2.f + 56}})
        p.Fill(star(c, 14), Paint::Solid(palette::WithAlpha(palette::kCardRed, 0.7f)));
}

} // namespace

// The position is the suit index callers pass. Shape and letter share a row, so a face and its
// name can't drift apart.
const struct {
    Suit suit;
    char letter;
} kSuits[] = {{Suit::Spades, 'S'}, {Suit::Hearts, 'H'}, {Suit::Diamonds, 'D'}, {Suit::Clubs, 'C'}};

// A bad suit gives an empty name here, a bad rank gives one through CardName.
std::string CardFaceName(int rank, int suitIndex) {
    if (suitIndex < 0 || suitIndex > 3) return {};
    return ArtLibrary::CardName(rank, kSuits[suitIndex].letter);
}

platform::PictureRef CardFace(int rank, int suitIndex) {
    // Checked before drawing, since both tables are indexed without checks further on.
    if (suitIndex < 0 || suitIndex > 3 || rank < 1 || rank > 13) return nullptr;
    Painter p(kW, kH);
    DrawFace(p, rank, kSuits[suitIndex].suit);
    return p.ToPicture(CardFaceName(rank, suitIndex));
}

void AddJoker(Pictures& out) {
    Painter joker(kW, kH);
    DrawJoker(joker);
    out.push_back(joker.ToPicture("card_joker"));
}

void AddCardBack(Pictures& out) {
    Painter back(kW, kH);
    DrawBack(back);
    out.push_back(back.ToPicture("card_back"));
}

Parts CardParts() {
    Parts parts;
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 1; rank <= 13; ++rank)
            parts.push_back({CardFaceName(rank, suit), [rank, suit] { return CardFace(rank, suit); }});
    return parts;
}

// Draws the 52 faces and the back at once on the calling thread, without the joker. ArtLibrary
// queues CardParts and AddCardBack instead.
void AddCards(Pictures& out) {
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 1; rank <= 13; ++rank) out.push_back(CardFace(rank, suit));
    AddCardBack(out);
}

} // namespace art
