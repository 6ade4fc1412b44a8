/*
 * Stores outlines as lists of straight-edged contours, flattening curves at the moment they are
 * added. The pen-style calls extend the last open contour, while the shape calls append a finished
 * closed one and leave earlier contours alone. Closing only sets a flag; the code that walks the
 * points wraps round to the first one itself.
 */
#include "art/Path.h"

#include <algorithm>
#include <cmath>

namespace art {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Enough segments that the chord error stays under a tenth of a pixel.
int SegmentsFor(float extent) {
    // The count grows with the square root of the size: an extent of 50 gives 15.6, so 16
    // segments. Tiny curves still get 4, and huge ones stop at 96.
    int n = static_cast<int>(std::ceil(std::sqrt(std::max(extent, 1.f)) * 2.2f));
    return std::clamp(n, 4, 96);
}

} // namespace

Path::Contour& Path::Current() {
    // Drawing after Close begins a new contour, so a finished outline is not extended by accident.
    if (contours_.empty() || contours_.back().closed) contours_.emplace_back();
    return contours_.back();
}

Path& Path::MoveTo(Vec2 p) {
    if (contours_.empty() || !contours_.back().points.empty() || contours_.back().closed) contours_.emplace_back();
    contours_.back().points.push_back(p);
    return *this;
}

Path& Path::LineTo(Vec2 p) {
    Current().points.push_back(p);
    return *this;
}

Path& Path::QuadTo(Vec2 c, Vec2 e) {
    Contour& k = Current();
    // Without a current point the control point serves as the start. The loop begins at 1 because
    // an existing start point is already stored.
    Vec2 s = k.points.empty() ? c : k.points.back();
    int n = SegmentsFor((c - s).Length() + (e - c).Length());
    for (int i = 1; i <= n; ++i) {
        float t = static_cast<float>(i) / n, u = 1 - t;
        k.points.push_back(s * (u * u) + c * (2 * u * t) + e * (t * t));
    }
    return *this;
}

Path& Path::CubicTo(Vec2 c1, Vec2 c2, Vec2 e) {
    Contour& k = Current();
    Vec2 s = k.points.empty() ? c1 : k.points.back();
    int n = SegmentsFor((c1 - s).Length() + (c2 - c1).Length() + (e - c2).Length());
    for (int i = 1; i <= n; ++i) {
        float t = static_cast<float>(i) / n, u = 1 - t;
        k.points.push_back(s * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + e * (t * t * t));
    }
    return *this;
}

Path& Path::ArcTo(Vec2 centre, Vec2 radii, float a0, float a1) {
    Contour& k = Current();
    float sweep = std::fabs(a1 - a0);
    int n = std::max(2, static_cast<int>(SegmentsFor(std::max(radii.x, radii.y) * sweep) ));
    // Both ends are emitted, so a straight line links the previous point to the start of the arc.
    // AddRoundRect gets its sides this way.
    for (int i = 0; i <= n; ++i) {
        float a = a0 + (a1 - a0) * static_cast<float>(i) / n;
        k.points.push_back({centre.x + std::cos(a) * radii.x, centre.y + std::sin(a) * radii.y});
    }
    return *this;
}

Path& Path::Close() {
    if (!contours_.empty()) contours_.back().closed = true;
    return *this;
}

Path& Path::AddPolygon(const std::vector<Vec2>& points, bool reverse) {
    Contour c;
    c.points = points;
    if (reverse) std::reverse(c.points.begin(), c.points.end());
    c.closed = true;
    contours_.push_back(std::move(c));
    return *this;
}

Path& Path::AddRect(const Rect& r, bool reverse) {
    return AddPolygon({r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}}, reverse);
}

Path& Path::AddRoundRect(const Rect& r, float radius, bool reverse) {
    Vec2 size = r.Size();
    // Limits the radius to half the shorter side, so opposite corners cannot overlap: 50 on a 100
    // by 40 box becomes 20.
    radius = std::clamp(radius, 0.f, std::min(size.x, size.y) * 0.5f);
    if (radius <= 0) return AddRect(r, reverse);
    Path tmp;
    tmp.MoveTo({r.min.x + radius, r.min.y});
    tmp.ArcTo({r.max.x - radius, r.min.y + radius}, {radius, radius}, -kPi / 2, 0);
    tmp.ArcTo({r.max.x - radius, r.max.y - radius}, {radius, radius}, 0, kPi / 2);
    tmp.ArcTo({r.min.x + radius, r.max.y - radius}, {radius, radius}, kPi / 2, kPi);
    tmp.ArcTo({r.min.x + radius, r.min.y + radius}, {radius, radius}, kPi, 1.5f * kPi);
    return AddPolygon(tmp.contours_.front().points, reverse);
}

Path& Path::AddEllipse(Vec2 c, Vec2 radii, bool reverse) {
    // Gives 12 to 192 points. The first is not repeated at the end, since the contour is closed.
    int n = std::max(12, SegmentsFor(2 * kPi * std::max(radii.x, radii.y)) * 2);
    std::vector<Vec2> pts;
    pts.reserve(n);
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / n;
        pts.push_back({c.x + std::cos(a) * radii.x, c.y + std::sin(a) * radii.y});
    }
    return AddPolygon(pts, reverse);
}

Path& Path::Append(const Path& other) {
    contours_.insert(contours_.end(), other.contours_.begin(), other.contours_.end());
    return *this;
}

Path& Path::Positive() {
    for (auto& c : contours_)
        if (SignedArea2(c.points) < 0) std::reverse(c.points.begin(), c.points.end());
    return *this;
}

// Moves points that are already flattened, so enlarging a path shows its segments; build it at its
// final size instead. A mirroring transform also reverses the winding.
Path Path::Transformed(const Affine& m) const {
    Path out = *this;
    for (auto& c : out.contours_)
        for (auto& p : c.points) p = m.Apply(p);
    return out;
}

Rect Path::Bounds() const {
    // With no points the result stays inverted, min above max, so check Empty first, as the
    // rasteriser does.
    Rect r{{1e30f, 1e30f}, {-1e30f, -1e30f}};
    for (const auto& c : contours_)
        for (Vec2 p : c.points) {
            r.min.x = std::min(r.min.x, p.x);
            r.min.y = std::min(r.min.y, p.y);
            r.max.x = std::max(r.max.x, p.x);
            r.max.y = std::max(r.max.y, p.y);
        }
    return r;
}

// A contour of one point counts as empty for filling, although stroking turns it into a disc.
bool Path::Empty() const {
    for (const auto& c : contours_)
        if (c.points.size() >= 2) return false;
    return true;
}

// The shoelace sum: the square (0,0), (1,0), (1,1), (0,1) gives 2, and the reverse order gives -2.
float Path::SignedArea2(const std::vector<Vec2>& p) {
    float a = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        Vec2 u = p[i], v = p[(i + 1) % n];
        a += u.x * v.y - v.x * u.y;
    }
    return a;
}

} // namespace art
