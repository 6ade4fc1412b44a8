/*
 * Describes each suit in a unit square and maps its points into the target box before the curves
 * are flattened. Spades and clubs are built from overlapping pieces, and the result is wound in
 * one direction so that the pieces merge when filled.
 */
#include "art/Suit.h"

#include <algorithm>
#include <functional>

namespace art {

namespace {

using Mapper = std::function<Vec2(float, float)>;


// Widens from a point at y = 0.6 to a foot 0.4 wide at y = 1. The tip starts inside the body above
// it, so no gap shows.
Path Stem(const Mapper& T) {
    Path p;
    p.MoveTo(T(0.5f, 0.6f)).QuadTo(T(0.52f, 0.9f), T(0.7f, 1.0f)).LineTo(T(0.3f, 1.0f)).QuadTo(T(0.48f, 0.9f), T(0.5f, 0.6f)).Close();
    return p;
}

Path Shape(Suit suit, const Mapper& T, float scale) {
    Path p;
    switch (suit) {
        case Suit::Hearts:
            p.MoveTo(T(0.5f, 0.98f))
                .CubicTo(T(0.35f, 0.82f), T(0.f, 0.6f), T(0.f, 0.3f))
                .CubicTo(T(0.f, 0.1f), T(0.14f, 0.02f), T(0.27f, 0.02f))
                .CubicTo(T(0.4f, 0.02f), T(0.48f, 0.12f), T(0.5f, 0.22f))
                .CubicTo(T(0.52f, 0.12f), T(0.6f, 0.02f), T(0.73f, 0.02f))
                .CubicTo(T(0.86f, 0.02f), T(1.f, 0.1f), T(1.f, 0.3f))
                .CubicTo(T(1.f, 0.6f), T(0.65f, 0.82f), T(0.5f, 0.98f))
                .Close();
            break;
        case Suit::Diamonds:
            p.MoveTo(T(0.5f, 0.f))
                .QuadTo(T(0.64f, 0.3f), T(0.9f, 0.5f))
                .QuadTo(T(0.64f, 0.7f), T(0.5f, 1.f))
                .QuadTo(T(0.36f, 0.7f), T(0.1f, 0.5f))
                .QuadTo(T(0.36f, 0.3f), T(0.5f, 0.f))
                .Close();
            break;
        case Suit::Spades:
            p.MoveTo(T(0.5f, 0.f))
                .CubicTo(T(0.62f, 0.16f), T(1.f, 0.34f), T(1.f, 0.6f))
                .CubicTo(T(1.f, 0.78f), T(0.87f, 0.84f), T(0.75f, 0.84f))
                .CubicTo(T(0.63f, 0.84f), T(0.54f, 0.77f), T(0.5f, 0.7f))
                .CubicTo(T(0.46f, 0.77f), T(0.37f, 0.84f), T(0.25f, 0.84f))
                .CubicTo(T(0.13f, 0.84f), T(0.f, 0.78f), T(0.f, 0.6f))
                .CubicTo(T(0.f, 0.34f), T(0.38f, 0.16f), T(0.5f, 0.f))
                .Close();
            p.Append(Stem(T));
            break;
        case Suit::Clubs:
            // The mapper places only points, so radii are scaled separately by the shorter side.
            // In a 100 by 80 box the radius is 18.4, and the lobes stay round while their centres
            // spread.
            p.AddCircle(T(0.5f, 0.25f), 0.23f * scale);
            p.AddCircle(T(0.25f, 0.58f), 0.23f * scale);
            p.AddCircle(T(0.75f, 0.58f), 0.23f * scale);
            // A smaller disc fills the space between the three lobes.
            p.AddCircle(T(0.5f, 0.5f), 0.14f * scale);
            p.Append(Stem(T));
            break;
    }
    return p.Positive();
}

} // namespace

Path SuitShape(Suit suit, const Rect& box) {
    // Built in the box's own pixels so that curves are flattened for the
    // size they are drawn at.
    Vec2 s = box.Size();
    // Captures the box and size by reference, so the mapper must not outlive this call; Shape uses
    // it only while running.
    Mapper T = [&](float x, float y) { return Vec2{box.min.x + x * s.x, box.min.y + y * s.y}; };
    return Shape(suit, T, std::min(s.x, s.y));
}

} // namespace art
