/*
 * Plain value arithmetic that the scene tree builds its geometry from. TRS turns a position, angle
 * and scale into an Affine, products of those chain child space into parent space, and Inverse
 * leads back so that a world point can be tested against a local Rect. The types own nothing and
 * share no state, so they can be copied freely.
 */
#pragma once
// Small value types of the engine: vectors, colours, rectangles and the 2-D
// affine transform that places a node's rectangle in the world. World space is
// the reference screen (1920x1080 by default) with the origin at the bottom left
// and y pointing up.

#include <algorithm>
#include <cmath>

namespace platform {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    // A zero vector has no direction and comes back as zero instead of dividing by zero.
    Vec2 Normalized() const { float l = Length(); return l > 0 ? Vec2{x / l, y / l} : Vec2{}; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Implicit, so a Vec2 can be passed where a Vec3 is expected; z becomes 0.
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 XY() const { return {x, y}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
};

// t is not clamped, so values outside 0..1 extrapolate: Lerp(10, 20, 1.5) is 25.
inline constexpr float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t)}; }
inline constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}

// Colour with straight (not premultiplied) alpha, components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Rgb(unsigned hex, float alpha = 1) {
        // Red sits in the highest of the three bytes and bits above them are ignored: 0xff8000
        // gives r = 1, g = 128/255 (about 0.5), b = 0.
        return {((hex >> 16) & 0xff) / 255.f, ((hex >> 8) & 0xff) / 255.f, (hex & 0xff) / 255.f, alpha};
    }
};

struct Rect {
    Vec2 min, max;
    constexpr Vec2 Size() const { return max - min; }
    constexpr Vec2 Center() const { return (min + max) * 0.5f; }
    // All four edges count as inside, so two rectangles that share an edge both contain the points
    // on it.
    constexpr bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    constexpr Rect Intersect(const Rect& o) const {
        Rect r{{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
               {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
        // Rectangles that do not overlap leave max below min; raising max gives an empty size
        // instead of a negative one. For x spans 0..10 and 20..30, min is 20 and max is 10, so the
        // result is 20..20.
        if (r.max.x < r.min.x) r.max.x = r.min.x;
        if (r.max.y < r.min.y) r.max.y = r.min.y;
        return r;
    }
    constexpr bool operator==(const Rect&) const = default;
};

// Column-major 2-D affine map: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    constexpr Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // For directions and offsets: the translation is left out.
    constexpr Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // The right-hand map is applied first: (A * B).Apply(p) equals A.Apply(B.Apply(p)), so a
    // parent's matrix goes on the left.
    constexpr Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    constexpr float Determinant() const { return a * d - b * c; }
    // The inverse; a degenerate map (zero scale) inverts to the identity so
    // that callers never divide by zero.
    constexpr Affine Inverse() const {
        float det = Determinant();
        if (det == 0) return {};
        float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        // The translation is undone through the inverted linear part. With scale 2 and tx = 10, ia
        // is 0.5 and the new tx is -5, so 20 maps back to 5.
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    // Scales first, then rotates counterclockwise (y is up), then translates. At 90 degrees with
    // scale (2, 1), the point (1, 0) lands at t + (0, 2).
    static Affine TRS(Vec2 t, float degrees, Vec2 s) {
        float r = degrees * 3.14159265358979323846f / 180.f;
        float cs = std::cos(r), sn = std::sin(r);
        return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
    }
};

} // namespace platform
