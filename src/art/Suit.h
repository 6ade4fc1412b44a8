#pragma once
// Suit: the four card suits and their outlines, drawn as paths so cards,
// icons and the card back share one shape for each.

#include "art/Path.h"

namespace art {

enum class Suit { Spades, Hearts, Diamonds, Clubs };

// The suit's outline fitted to a box (the shapes are about as wide as high).
Path SuitShape(Suit suit, const Rect& box);
inline bool IsRed(Suit s) { return s == Suit::Hearts || s == Suit::Diamonds; }

} // namespace art
