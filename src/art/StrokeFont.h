#pragma once
// StrokeFont: a tiny vector font for the few characters the art itself
// carries (card ranks, chip values, wheel numbers): the digits, A, J, Q, K
// and the multiplication sign 'x'. Each glyph is a set of polylines on a box
// one unit high, stroked with round ends. Everything else a screen shows is
// drawn as text by the renderer with a real font.

#include "art/Path.h"

#include <string_view>

namespace art {

class StrokeFont {
public:
    // Advance width of a glyph in units of the glyph height (0 if unknown).
    static float Advance(char c);
    static float Width(std::string_view text, float height);
    // The centre lines of text whose box has its top-left corner at origin
    // and the given height; stroke them with about 0.12 x height.
    static Path Outline(std::string_view text, Vec2 origin, float height);
    // Same, centred on a point.
    static Path Centred(std::string_view text, Vec2 centre, float height);
    static bool Has(char c);
};

} // namespace art
