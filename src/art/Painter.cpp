/*
 * Paints paths in two steps. Rasterise adds signed coverage changes for the edges into acc_, then
 * Composite or SetClip sums each row from left to right, which turns the changes into coverage for
 * the colour surface or the clip. The two steps share acc_, which must be all zero before a path
 * is rasterised, so the summing step also clears the box it reads. A stroke is first turned into a
 * fillable outline and then takes the same route.
 */
#include "art/Painter.h"

#include <algorithm>
#include <cmath>

namespace art {

namespace {

constexpr float kPi = 3.14159265358979323846f;

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Depends only on its three inputs, with unsigned wrap-around, so a pixel gets the same value
// whatever the drawing order.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

} // namespace

// Sizes below 1 become 1, so the surface has at least one pixel; it starts fully transparent.
Painter::Painter(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)),
      rgba_(static_cast<size_t>(width_) * height_ * 4, 0.f) {}

Painter::Mask Painter::Rasterise(const Path& path) {
    Mask m;
    if (path.Empty()) return m;
    Rect b = path.Bounds();
    int x0 = std::max(0, static_cast<int>(std::floor(b.min.x)));
    int x1 = std::min(width_, static_cast<int>(std::ceil(b.max.x)) + 1);
    int y0 = std::max(0, static_cast<int>(std::floor(b.min.y)));
    int y1 = std::min(height_, static_cast<int>(std::ceil(b.max.y)) + 1);
    if (x1 <= x0 || y1 <= y0) return m;
    m.x0 = x0;
    m.y0 = y0;
    m.w = x1 - x0;
    m.h = y1 - y0;
    // Each row has two spare cells because an edge clamped to x = w writes to cells w and w + 1.
    // The buffer only grows, and new cells start at zero.
    size_t need = static_cast<size_t>(m.w + 2) * m.h;
    if (acc_.size() < need) acc_.resize(need, 0.f);
    Vec2 origin{static_cast<float>(x0), static_cast<float>(y0)};
    for (const auto& c : path.Contours()) {
        size_t n = c.points.size();
        if (n < 2) continue;
        // The modulo joins the last point to the first, so an open contour is filled as if it were
        // closed.
        for (size_t i = 0; i < n; ++i) AddEdge(m, c.points[i] - origin, c.points[(i + 1) % n] - origin);
    }
    return m;
}

void Painter::AddEdge(const Mask& m, Vec2 a, Vec2 b) {
    // Split at the left and right edges of the box: the part outside on the
    // left becomes a vertical edge on the border (it still covers what is to
    // its right), the part outside on the right covers nothing visible.
    const float left = 0, right = static_cast<float>(m.w);
    // The recursion ends because mid.x equals the border exactly and the comparisons are strict.
    // An edge that crosses both borders is split at the left first, and its remainder then at the
    // right.
    for (float edge : {left, right}) {
        if ((a.x < edge && b.x > edge) || (a.x > edge && b.x < edge)) {
            float t = (edge - a.x) / (b.x - a.x);
            Vec2 mid{edge, a.y + (b.y - a.y) * t};
            AddEdge(m, a, mid);
            AddEdge(m, mid, b);
            return;
        }
    }
    a.x = std::clamp(a.x, left, right);
    b.x = std::clamp(b.x, left, right);
    // A horizontal edge changes no coverage along a row, and leaving here also keeps the slope
    // division below from dividing by zero.
    if (a.y == b.y) return;
    // The swap makes the edge run downwards, so dir keeps its original direction: +1 down, -1 up.
    // Contours wound in opposite ways cancel through this sign.
    float dir = 1;
    if (a.y > b.y) {
        std::swap(a, b);
        dir = -1;
    }
    float dxdy = (b.x - a.x) / (b.y - a.y);
    float ys = std::max(a.y, 0.f), ye = std::min(b.y, static_cast<float>(m.h));
    if (ys >= ye) return;
    const int stride = m.w + 2;
    // Moves x to where the edge enters the box when its upper end lies above the first row.
    float x = a.x + (ys - a.y) * dxdy;
    int yLast = static_cast<int>(std::ceil(ye));
    for (int y = static_cast<int>(ys); y < yLast; ++y) {
        float top = std::max(static_cast<float>(y), ys), bottom = std::min(static_cast<float>(y + 1), ye);
        float dy = bottom - top;
        float xn = x + dxdy * dy;
        float d = dy * dir;
        float xa = std::min(x, xn), xb = std::max(x, xn);
        float* row = acc_.data() + static_cast<size_t>(y) * stride;
        int ia = static_cast<int>(std::floor(xa));
        int ib = static_cast<int>(std::ceil(xb));
        // The edge stays within one pixel column, and xm is its mean distance from the pixel's
        // left side. A vertical edge at x = 3.25 over a full row adds 0.75 to cell 3 and 0.25 to
        // cell 4, so the running sum is 0.75 and then 1.
        if (ib <= ia + 1) {
            float xm = 0.5f * (x + xn) - static_cast<float>(ia);
            row[ia] += d * (1 - xm);
            row[ia + 1] += d * xm;
        } else {
            // The edge crosses several pixels of this row: the first and
            // last get the triangles at its ends, the ones between an even
            // share of the slope.
            float s = 1 / (xb - xa);
            float fa = xa - static_cast<float>(ia);
            float a0 = 0.5f * s * (1 - fa) * (1 - fa);
            float fb = xb - static_cast<float>(ib - 1);
            float am = 0.5f * s * fb * fb;
            row[ia] += d * a0;
            if (ib == ia + 2) {
                row[ia + 1] += d * (1 - a0 - am);
            } else {
                // The deposits must add up to d, or the error would streak along the rest of the
                // row. An edge from x = 0 to 3 over a full row gives 1/6, 1/3, 1/3 and 1/6, so the
                // sums run 1/6, 1/2, 5/6, 1.
                float a1 = s * (1.5f - fa);
                row[ia + 1] += d * (a1 - a0);
                for (int i = ia + 2; i < ib - 1; ++i) row[i] += d * s;
                float a2 = a1 + static_cast<float>(ib - ia - 3) * s;
                row[ib - 1] += d * (1 - a2 - am);
            }
            row[ib] += d * am;
        }
        x = xn;
    }
}

void Painter::Composite(const Mask& m, const Paint& paint, float opacity) {
    const int stride = m.w + 2;
    const bool solid = paint.kind == Paint::Kind::Solid;
    // Gradients are looked up in a table of premultiplied colours: exact
    // enough for 8-bit output and far cheaper than walking the stops.
    constexpr int kLut = 256;
    // The extra entry holds t = 1, which maps to index 256. A solid paint fills and reads entry 0
    // only.
    float lut[kLut + 1][4];
    auto premultiplied = [opacity](Color c, float* out) {
        float a = c.a * opacity;
        out[0] = c.r * a;
        out[1] = c.g * a;
        out[2] = c.b * a;
        out[3] = a;
    };
    if (solid) {
        premultiplied(paint.colors[0], lut[0]);
    } else {
        for (int i = 0; i <= kLut; ++i) premultiplied(paint.At(static_cast<float>(i) / kLut), lut[i]);
    }
    Vec2 d = paint.to - paint.from;
    float dd = d.x * d.x + d.y * d.y;
    // A linear t is the projection onto the gradient line divided by its squared length; a radial
    // paint keeps its radius in to.x. A zero length or radius gives t = 0 everywhere instead of a
    // division by zero.
    float invLen = paint.kind == Paint::Kind::Linear ? (dd > 0 ? 1 / dd : 0) : (paint.to.x > 0 ? 1 / paint.to.x : 0);
    for (int y = 0; y < m.h; ++y) {
        float* row = acc_.data() + static_cast<size_t>(y) * stride;
        int py = m.y0 + y;
        float* out = rgba_.data() + (static_cast<size_t>(py) * width_ + m.x0) * 4;
        const float* clip = clip_.empty() ? nullptr : clip_.data() + static_cast<size_t>(py) * width_ + m.x0;
        float sum = 0;
        for (int x = 0; x < m.w; ++x, out += 4) {
            sum += row[x];
            // Cleared before the skips below, so that transparent or clipped pixels leave nothing
            // behind for the next path.
            row[x] = 0;
            // The absolute value makes either winding direction fill. Two overlapping contours of
            // one direction sum to 2 and are capped at 1, while opposite ones sum to 0 and leave a
            // hole.
            float cov = std::min(1.f, std::fabs(sum));
            if (clip) cov *= clip[x];
            if (cov <= 1e-4f) continue;
            const float* c = lut[0];
            if (!solid) {
                float rx = static_cast<float>(m.x0 + x) + 0.5f - paint.from.x;
                float ry = static_cast<float>(py) + 0.5f - paint.from.y;
                float t = paint.kind == Paint::Kind::Linear ? (rx * d.x + ry * d.y) * invLen
                                                            : std::sqrt(rx * rx + ry * ry) * invLen;
                c = lut[static_cast<int>(Clamp01(t) * kLut + 0.5f)];
            }
            // Source-over on premultiplied values, so colour and alpha share one formula. Alpha
            // 0.5 at coverage 0.5 keeps 0.75 of what was there.
            float keep = 1 - c[3] * cov;
            out[0] = c[0] * cov + out[0] * keep;
            out[1] = c[1] * cov + out[1] * keep;
            out[2] = c[2] * cov + out[2] * keep;
            out[3] = c[3] * cov + out[3] * keep;
        }
        row[m.w] = 0;
        row[m.w + 1] = 0;
    }
}

void Painter::Fill(const Path& path, const Paint& paint, float opacity) {
    Mask m = Rasterise(path);
    // A zero width means that no edge was added, so acc_ needs no clearing either.
    if (m.w > 0) Composite(m, paint, opacity);
}

// This composites like any other fill, so a translucent paint leaves the earlier pixels showing
// through.
void Painter::Clear(const Paint& paint) {
    Path p;
    p.AddRect({{0, 0}, {static_cast<float>(width_), static_cast<float>(height_)}});
    Fill(p, paint);
}

Path Painter::StrokeOutline(const Path& path, float width) {
    Path out;
    float h = width * 0.5f;
    // Pieces of a stroke overlap, and two of opposite winding would cancel where they meet. Each
    // polygon is therefore turned to positive area, the direction AddCircle already produces.
    auto addPositive = [&](std::vector<Vec2> poly) {
        if (Path::SignedArea2(poly) < 0) std::reverse(poly.begin(), poly.end());
        out.AddPolygon(poly);
    };
    for (const auto& c : path.Contours()) {
        const auto& p = c.points;
        size_t n = p.size();
        if (n == 0) continue;
        if (n == 1) {
            out.AddCircle(p[0], h);
            continue;
        }
        size_t segments = c.closed ? n : n - 1;
        auto normal = [&](size_t i) {
            Vec2 dir = (p[(i + 1) % n] - p[i]).Normalized();
            return Vec2{-dir.y * h, dir.x * h};
        };
        for (size_t i = 0; i < segments; ++i) {
            Vec2 a = p[i], b = p[(i + 1) % n], nv = normal(i);
            if ((b - a).Length() < 1e-6f) continue;
            addPositive({a + nv, b + nv, b - nv, a - nv});
        }
        // Joins: a bevel on both sides for gentle turns, a disc for sharp
        // ones and for the caps of open contours.
        for (size_t i = 0; i < n; ++i) {
            bool end = !c.closed && (i == 0 || i == n - 1);
            if (end) {
                out.AddCircle(p[i], h);
                continue;
            }
            size_t prev = (i + n - 1) % n;
            Vec2 n0 = normal(prev), n1 = normal(i);
            // Both normals have length h, so dividing by h * h leaves the cosine of the turn. The
            // limit is cos 30°, about 0.866: a 20° turn (0.94) gets bevels, a 90° turn (0) a disc.
            float cosTurn = (n0.x * n1.x + n0.y * n1.y) / (h * h);
            if (cosTurn < std::cos(kPi / 6)) {
                out.AddCircle(p[i], h);
            } else {
                Vec2 v = p[i];
                // One triangle fills the gap on the outside of the turn and the other falls where
                // the quads overlap, so the side of the turn need not be worked out.
                addPositive({v, v + n0, v + n1});
                addPositive({v, v - n0, v - n1});
            }
        }
    }
    return out;
}

void Painter::Stroke(const Path& path, float width, const Paint& paint, float opacity) {
    Fill(StrokeOutline(path, width), paint, opacity);
}

void Painter::SetClip(const Path& path) {
    // Starting from zero means that an empty or off-surface path hides everything, rather than
    // leaving the surface unclipped. A new clip replaces the old one instead of intersecting with
    // it.
    clip_.assign(static_cast<size_t>(width_) * height_, 0.f);
    Mask m = Rasterise(path);
    if (m.w == 0) return;
    const int stride = m.w + 2;
    for (int y = 0; y < m.h; ++y) {
        float* row = acc_.data() + static_cast<size_t>(y) * stride;
        float* out = clip_.data() + static_cast<size_t>(m.y0 + y) * width_ + m.x0;
        float sum = 0;
        for (int x = 0; x < m.w; ++x) {
            sum += row[x];
            row[x] = 0;
            out[x] = std::min(1.f, std::fabs(sum));
        }
        row[m.w] = 0;
        row[m.w + 1] = 0;
    }
}

void Painter::ClearClip() { clip_.clear(); }

void Painter::Grain(float amount, uint32_t seed) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            float* px = rgba_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
            if (px[3] <= 0) continue;
            // The low 16 bits map to -1..1, and scaling by alpha suits the premultiplied colour.
            // One value serves all three channels, so the grain shifts brightness; the clamp below
            // keeps colour from exceeding alpha.
            float n = (static_cast<float>(Hash(x, y, seed) & 0xffff) / 65535.f * 2 - 1) * amount * px[3];
            for (int k = 0; k < 3; ++k) px[k] = std::clamp(px[k] + n, 0.f, px[3]);
        }
}

// The index is computed directly, so x and y must lie inside the surface.
Color Painter::PixelAt(int x, int y) const {
    const float* px = rgba_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
    return {px[0], px[1], px[2], px[3]};
}

platform::PictureRef Painter::ToPicture(std::string name) const {
    auto pic = std::make_shared<platform::Picture>(width_, height_, std::move(name));
    auto& out = pic->MutablePixels();
    size_t n = static_cast<size_t>(width_) * height_;
    for (size_t i = 0; i < n; ++i) {
        const float* px = rgba_.data() + i * 4;
        float a = Clamp01(px[3]);
        uint8_t* o = out.data() + i * 4;
        if (a <= 0) {
            o[0] = o[1] = o[2] = o[3] = 0;
            continue;
        }
        // Divides out alpha and scales to bytes in one step: colour 0.25 at alpha 0.5 gives 127.5,
        // which rounds to 128. Zero alpha was handled above, so the division is defined.
        float inv = 255.f / a;
        for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(std::min(px[k] * inv, 255.f) + 0.5f);
        o[3] = static_cast<uint8_t>(a * 255 + 0.5f);
    }
    return pic;
}

} // namespace art
