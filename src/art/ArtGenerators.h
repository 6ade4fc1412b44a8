#pragma once
// The generators behind ArtLibrary, one family of pictures each, and the
// few drawing helpers they share.

#include "art/Painter.h"
#include "art/Palette.h"
#include "art/StrokeFont.h"
#include "platform/Picture.h"

#include <functional>
#include <string>
#include <vector>

namespace art {

using Pictures = std::vector<platform::PictureRef>;

// One picture of a family, drawn on its own: the library draws these one by
// one, so a screen that needs one of them waits for it alone.
struct ArtPart {
    std::string name;
    std::function<platform::PictureRef()> draw;
};
using Parts = std::vector<ArtPart>;

void AddCards(Pictures& out);
// One card face (rank 1 ace .. 13 king; suit 0 spades, 1 hearts, 2 diamonds,
// 3 clubs) and its name, and the back.
platform::PictureRef CardFace(int rank, int suitIndex);
std::string CardFaceName(int rank, int suitIndex);
void AddCardBack(Pictures& out);
void AddJoker(Pictures& out);  // card_joker, a printed joker
void AddChips(Pictures& out);
void AddAvatars(Pictures& out);
void AddSurfaces(Pictures& out);
Parts SurfaceParts();
Parts CardParts();  // the 52 faces
void AddIcons(Pictures& out);
void AddDragonTiger(Pictures& out);
void AddAviatorArt(Pictures& out);

inline Rect Box(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y1}}; }

// Text from the stroke font, centred on a point, with a dark outline under
// it when outline > 0 so it reads on any colour.
inline void DrawLabel(Painter& p, std::string_view text, Vec2 centre, float height, const Paint& paint,
                      float outline = 0, Color outlineColor = palette::kInk) {
    Path glyphs = StrokeFont::Centred(text, centre, height);
    float weight = height * 0.15f;
    if (outline > 0) p.Stroke(glyphs, weight + outline * 2, Paint::Solid(outlineColor));
    p.Stroke(glyphs, weight, paint);
}

// A rounded, vertically shaded slab with a lighter top lip and a darker
// bottom edge: the look of every button and panel.
inline void DrawSlab(Painter& p, const Rect& r, float radius, Color top, Color bottom, Color rim, float rimWidth) {
    Path body;
    body.AddRoundRect(r, radius);
    Paint shade = Paint::Linear({0, r.min.y}, {0, r.max.y}, top, bottom);
    p.Fill(body, shade);
    // The gloss fades out completely, so on a tall panel it leaves no edge
    // across the middle.
    Path lip;
    float inset = rimWidth + 2;
    lip.AddRoundRect(Box(r.min.x + inset, r.min.y + inset, r.max.x - inset, r.min.y + (r.Size().y) * 0.5f),
                     std::max(radius - inset, 1.f));
    p.Fill(lip, Paint::Linear({0, r.min.y}, {0, r.min.y + r.Size().y * 0.5f}, palette::WithAlpha(palette::kWhite, 0.28f),
                              palette::WithAlpha(palette::kWhite, 0.0f)));
    if (rimWidth > 0) {
        Path edge;
        float h = rimWidth * 0.5f;
        edge.AddRoundRect(Box(r.min.x + h, r.min.y + h, r.max.x - h, r.max.y - h), std::max(radius - h, 1.f));
        edge.Close();
        p.Stroke(edge, rimWidth, Paint::Solid(rim));
    }
}

} // namespace art
