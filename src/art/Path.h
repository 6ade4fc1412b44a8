#pragma once
// Path: outlines for the procedural art rasteriser, kept as polylines. Curves
// are flattened as they are added, finely enough for pictures of a few
// hundred pixels, so the rasteriser only ever sees straight edges. Pixel
// coordinates, y down, as picture rows are stored.
//
// Filling uses the non-zero rule with every contour counted by its winding,
// so a hole is a contour added in the opposite direction (the `reverse`
// arguments); overlapping contours of one direction simply merge.

#include "platform/Math.h"

#include <vector>

namespace art {

using platform::Affine;
using platform::Rect;
using platform::Vec2;

class Path {
public:
    struct Contour {
        std::vector<Vec2> points;
        bool closed = false;
    };

    Path& MoveTo(Vec2 p);
    Path& LineTo(Vec2 p);
    Path& QuadTo(Vec2 control, Vec2 end);
    Path& CubicTo(Vec2 c1, Vec2 c2, Vec2 end);
    // An arc of the ellipse around centre, angles in radians, clockwise on
    // screen for a growing angle (y is down). Continues the current contour.
    Path& ArcTo(Vec2 centre, Vec2 radii, float fromAngle, float toAngle);
    Path& Close();

    Path& AddRect(const Rect& r, bool reverse = false);
    Path& AddRoundRect(const Rect& r, float radius, bool reverse = false);
    Path& AddEllipse(Vec2 centre, Vec2 radii, bool reverse = false);
    Path& AddCircle(Vec2 centre, float radius, bool reverse = false) {
        return AddEllipse(centre, {radius, radius}, reverse);
    }
    Path& AddPolygon(const std::vector<Vec2>& points, bool reverse = false);
    Path& Append(const Path& other);

    // Orients every contour clockwise so that all of them merge when
    // filled (a union of shapes rather than shapes with holes).
    Path& Positive();
    Path Transformed(const Affine& m) const;
    Rect Bounds() const;
    bool Empty() const;
    const std::vector<Contour>& Contours() const { return contours_; }

    // Twice the signed area of a closed polyline; positive is clockwise on
    // screen.
    static float SignedArea2(const std::vector<Vec2>& points);

private:
    Contour& Current();
    std::vector<Contour> contours_;
};

} // namespace art
