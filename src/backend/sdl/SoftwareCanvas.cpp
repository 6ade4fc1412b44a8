#include "backend/sdl/SoftwareCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace backend {

namespace {

// round(x / 255) for x up to 65535.
inline uint32_t Div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// Premultiplied source over destination, all four bytes at once: two bytes
// per 32-bit lane pair, each lane rounded by 255 exactly.
inline uint32_t Over(uint32_t s, uint32_t d) {
    uint32_t ia = 255 - (s >> 24);
    uint32_t rb = (d & 0xff00ff) * ia + 0x800080;
    uint32_t ag = ((d >> 8) & 0xff00ff) * ia + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
    ag = (ag + ((ag >> 8) & 0xff00ff)) & 0xff00ff00;
    return s + (rb | ag);
}

inline uint32_t Tinted(uint32_t s, const Tint& t) {
    return Div255((s & 0xff) * t.b) | Div255(((s >> 8) & 0xff) * t.g) << 8 | Div255(((s >> 16) & 0xff) * t.r) << 16 |
           Div255((s >> 24) * t.a) << 24;
}

// p towards q by f / 256, all four bytes.
inline uint32_t Lerp(uint32_t p, uint32_t q, uint32_t f) {
    uint32_t nf = 256 - f;
    uint32_t rb = (((p & 0xff00ff) * nf + (q & 0xff00ff) * f) >> 8) & 0xff00ff;
    uint32_t ag = (((p >> 8) & 0xff00ff) * nf + ((q >> 8) & 0xff00ff) * f) & 0xff00ff00;
    return rb | ag;
}

inline void Put(uint32_t* d, uint32_t s) {
    uint32_t a = s >> 24;
    if (a == 255) *d = s;
    else if (s != 0) *d = Over(s, *d);
}

} // namespace

uint32_t Premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(a) << 24 | Div255(uint32_t(r) * a) << 16 | Div255(uint32_t(g) * a) << 8 | Div255(uint32_t(b) * a);
}

Tint Tint::Of(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return {Div255(uint32_t(r) * a), Div255(uint32_t(g) * a), Div255(uint32_t(b) * a), a};
}

PixelRect PixelRect::Intersect(const PixelRect& o) const {
    PixelRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    if (r.Empty()) r = {};
    return r;
}

void Sprite::FindSolidRuns() {
    solidFirst.assign(size_t(h), 0);
    solidLast.assign(size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = Row(y);
        int x = 0;
        while (x < w && row[x] >> 24 != 255) ++x;
        int end = x;
        while (end < w && row[end] >> 24 == 255) ++end;
        solidFirst[size_t(y)] = uint16_t(x);
        solidLast[size_t(y)] = uint16_t(end);
    }
}

void SoftwareCanvas::Target(uint32_t* pixels, int pitchPixels, int width, int height) {
    pixels_ = pixels;
    pitch_ = pitchPixels;
    width_ = width;
    height_ = height;
    clip_ = {0, 0, width, height};
}

void SoftwareCanvas::Fill(const PixelRect& rect, Tint colour) {
    PixelRect r = rect.Intersect(clip_);
    if (r.Empty() || colour.a == 0) return;
    uint32_t s = colour.a << 24 | colour.r << 16 | colour.g << 8 | colour.b;
    for (int y = r.y0; y < r.y1; ++y) {
        uint32_t* d = pixels_ + size_t(y) * pitch_;
        if (colour.a == 255) std::fill(d + r.x0, d + r.x1, s);
        else
            for (int x = r.x0; x < r.x1; ++x) d[x] = Over(s, d[x]);
    }
}

void SoftwareCanvas::Blit(const Sprite& sprite, int x, int y, Tint tint) {
    PixelRect r = PixelRect{x, y, x + sprite.w, y + sprite.h}.Intersect(clip_);
    if (r.Empty() || tint.a == 0) return;
    const bool white = tint.IsWhite();
    const int n = r.x1 - r.x0;
    for (int py = r.y0; py < r.y1; ++py) {
        const uint32_t* s = sprite.Row(py - y) + (r.x0 - x);
        uint32_t* d = pixels_ + size_t(py) * pitch_ + r.x0;
        if (white && sprite.opaque) std::memcpy(d, s, size_t(n) * 4);
        else if (white && sprite.solidFirst.size() == size_t(sprite.h)) {
            int first = std::clamp(sprite.solidFirst[size_t(py - y)] + x, r.x0, r.x1) - r.x0;
            int last = std::clamp(sprite.solidLast[size_t(py - y)] + x, r.x0 + first, r.x1) - r.x0;
            for (int i = 0; i < first; ++i) Put(d + i, s[i]);
            std::memcpy(d + first, s + first, size_t(last - first) * 4);
            for (int i = last; i < n; ++i) Put(d + i, s[i]);
        } else if (white)
            for (int i = 0; i < n; ++i) Put(d + i, s[i]);
        else
            for (int i = 0; i < n; ++i)
                if (s[i]) Put(d + i, Tinted(s[i], tint));
    }
}

void SoftwareCanvas::Mask(const uint8_t* coverage, int w, int h, int pitch, int x, int y, Tint colour) {
    PixelRect r = PixelRect{x, y, x + w, y + h}.Intersect(clip_);
    if (r.Empty() || colour.a == 0) return;
    uint32_t shade[256];
    for (uint32_t m = 0; m < 256; ++m)
        shade[m] = Div255(m * colour.a) << 24 | Div255(m * colour.r) << 16 | Div255(m * colour.g) << 8 | Div255(m * colour.b);
    for (int py = r.y0; py < r.y1; ++py) {
        const uint8_t* s = coverage + size_t(py - y) * pitch + (r.x0 - x);
        uint32_t* d = pixels_ + size_t(py) * pitch_;
        for (int px = r.x0; px < r.x1; ++px, ++s)
            if (*s) Put(d + px, shade[*s]);
    }
}

void SoftwareCanvas::Turned(const Sprite& sprite, const InverseMap& map, PixelRect bounds, Tint tint) {
    PixelRect b = bounds.Intersect(clip_);
    if (b.Empty() || tint.a == 0 || sprite.w <= 0 || sprite.h <= 0) return;
    const bool white = tint.IsWhite();
    const int stride = sprite.Stride();
    const uint32_t* texels = sprite.pixels.data();
    // In bordered texel coordinates a bilinear sample at (U, V) reads
    // [U, U + 1] x [V, V + 1], all inside the border for U < w + 1, V < h + 1.
    const double maxU = sprite.w + 1, maxV = sprite.h + 1;
    const int32_t stepU = int32_t(std::lround(map.ux * 65536)), stepV = int32_t(std::lround(map.vx * 65536));
    auto bilinear = [&](uint32_t* d, int32_t fu, int32_t fv) {
        // Rounding at the span ends may step a hair outside; clamp.
        int iu = std::clamp(fu >> 16, 0, sprite.w), iv = std::clamp(fv >> 16, 0, sprite.h);
        uint32_t wu = uint32_t(fu >> 8) & 0xff, wv = uint32_t(fv >> 8) & 0xff;
        const uint32_t* p = texels + size_t(iv) * stride + iu;
        uint32_t s = Lerp(Lerp(p[0], p[1], wu), Lerp(p[stride], p[stride + 1], wu), wv);
        if (s == 0) return;
        if (!white) s = Tinted(s, tint);
        Put(d, s);
    };
    for (int y = b.y0; y < b.y1; ++y) {
        const double u = map.u0 + map.uy * y + 1, v = map.v0 + map.vy * y + 1;
        // Where start + step * x lies in [from, to), narrowing [lo, hi).
        auto keep = [](double start, double step, double from, double to, double& lo, double& hi) {
            if (step == 0) {
                if (start < from || start >= to) hi = lo;
                return;
            }
            double atFrom = (from - start) / step, atTo = (to - start) / step;
            if (step > 0) lo = std::max(lo, atFrom), hi = std::min(hi, atTo);
            else lo = std::max(lo, atTo), hi = std::min(hi, atFrom);
        };
        double lo = b.x0, hi = b.x1;
        keep(u, map.ux, 0, maxU, lo, hi);
        keep(v, map.vx, 0, maxV, lo, hi);
        const int xs = std::max(b.x0, int(std::ceil(lo))), xe = std::min(b.x1, int(std::ceil(hi)));
        if (xs >= xe) continue;
        // Inside, away from the rim, every texel the filter would read is the
        // picture's own: take the nearest one there (as a stretched copy
        // would), and filter only along the rim.
        double innerLo = xs, innerHi = xe;
        keep(u, map.ux, 1, sprite.w, innerLo, innerHi);
        keep(v, map.vx, 1, sprite.h, innerLo, innerHi);
        int is = std::clamp(int(std::ceil(innerLo)), xs, xe), ie = std::clamp(int(std::ceil(innerHi)), is, xe);
        uint32_t* d = pixels_ + size_t(y) * pitch_;
        auto at = [&](int x, double start, double step) { return int32_t(std::lround((start + step * x) * 65536)); };
        int32_t fu = at(xs, u, map.ux), fv = at(xs, v, map.vx);
        for (int x = xs; x < is; ++x, fu += stepU, fv += stepV) bilinear(d + x, fu, fv);
        fu = at(is, u, map.ux) + 0x8000, fv = at(is, v, map.vx) + 0x8000;
        if (white && sprite.opaque) {
            for (int x = is; x < ie; ++x, fu += stepU, fv += stepV)
                d[x] = texels[size_t(std::clamp(fv >> 16, 1, sprite.h)) * stride + std::clamp(fu >> 16, 1, sprite.w)];
        } else {
            for (int x = is; x < ie; ++x, fu += stepU, fv += stepV) {
                uint32_t s = texels[size_t(std::clamp(fv >> 16, 1, sprite.h)) * stride + std::clamp(fu >> 16, 1, sprite.w)];
                if (s == 0) continue;
                Put(d + x, white ? s : Tinted(s, tint));
            }
        }
        fu = at(ie, u, map.ux), fv = at(ie, v, map.vx);
        for (int x = ie; x < xe; ++x, fu += stepU, fv += stepV) bilinear(d + x, fu, fv);
    }
}

} // namespace backend
