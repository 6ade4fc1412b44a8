/*
 * Draws fills, sprites, coverage masks and turned sprites into a 32-bit pixel buffer. Each public
 * drawing call packs its arguments and the current clip into an Op; Add either runs it at once or,
 * with several bands, stores it for Flush, which shares the rows between the worker threads and
 * the calling thread. Both ways end in Run, which picks the pixel loop for the kind, and the loops
 * blend through Over and its four-pixel twin. Target must come before Clip and the drawing calls,
 * as it resets the clip. The free functions prepare input: premultiplied colours, resampled
 * pictures and coverage, and the inverse map for turned sprites.
 */
#include "backend/sdl/SoftwareCanvas.h"

#include "platform/Picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace backend {

namespace {

// round(x / 255) for x up to 65535.
inline uint32_t Div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// Premultiplied source over destination, all four bytes at once: two bytes
// per 32-bit lane pair, each lane rounded by 255 exactly.
inline uint32_t Over(uint32_t s, uint32_t d) {
    // The source must be premultiplied: its colour bytes are then at most its alpha, so the final
    // addition cannot carry into the next byte. Example: 0x80800000 over 0xffffffff has ia = 127,
    // the destination contributes 127 to each byte, and the result is 0xffff7f7f.
    uint32_t ia = 255 - (s >> 24);
    // Each lane holds at most 255 * 255 + 128 = 65153, which fits its 16 bits, so two bytes can
    // share one multiplication.
    uint32_t rb = (d & 0xff00ff) * ia + 0x800080;
    uint32_t ag = ((d >> 8) & 0xff00ff) * ia + 0x800080;
    rb = ((rb + ((rb >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
    ag = (ag + ((ag >> 8) & 0xff00ff)) & 0xff00ff00;
    return s + (rb | ag);
}

// The tint's colour factors already contain its alpha, so multiplying byte by byte leaves the
// result premultiplied and ready for Over.
inline uint32_t Tinted(uint32_t s, const Tint& t) {
    return Div255((s & 0xff) * t.b) | Div255(((s >> 8) & 0xff) * t.g) << 8 | Div255(((s >> 16) & 0xff) * t.r) << 16 |
           Div255((s >> 24) * t.a) << 24;
}

// p towards q by f / 256, all four bytes.
inline uint32_t Lerp(uint32_t p, uint32_t q, uint32_t f) {
    // f runs from 0 to 255 here, so q is never reached fully; the weights add up to 256, so two
    // equal pixels come back unchanged.
    uint32_t nf = 256 - f;
    uint32_t rb = (((p & 0xff00ff) * nf + (q & 0xff00ff) * f) >> 8) & 0xff00ff;
    // These lanes were shifted down by 8 before multiplying, so the product's high byte already
    // sits in its final place and no shift back is needed.
    uint32_t ag = (((p >> 8) & 0xff00ff) * nf + ((q >> 8) & 0xff00ff) * f) & 0xff00ff00;
    return rb | ag;
}

#if defined(__SSE2__)
// Over for four pixels, rounding each byte exactly as Over does:
// Div255(x) == ((x + 128) * 257) >> 16.
inline __m128i Over4(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(128), m257 = _mm_set1_epi16(257);
    const __m128i full = _mm_set1_epi16(255);
    __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
    // Copies each pixel's alpha word over all four of its channels, so one multiplication can
    // scale the whole pixel by 255 - alpha.
    __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xff), 0xff);
    __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xff), 0xff);
    __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, alo));
    __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, ahi));
    // The sums go up to 65153, beyond signed 16-bit range, so the high half must come from the
    // unsigned multiply.
    lo = _mm_mulhi_epu16(_mm_add_epi16(lo, bias), m257);
    hi = _mm_mulhi_epu16(_mm_add_epi16(hi, bias), m257);
    // The 32-bit addition is enough because premultiplied bytes never sum past 255, the same
    // condition as in Over.
    return _mm_add_epi32(s, _mm_packus_epi16(lo, hi));
}
#endif

// Solid pixels are stored without reading the destination and zero pixels leave it untouched; only
// the rest pay for the blend.
inline void Put(uint32_t* d, uint32_t s) {
    uint32_t a = s >> 24;
    if (a == 255) *d = s;
    else if (s != 0) *d = Over(s, *d);
}

// Over along a row; Over leaves clear texels' pixels and writes solid ones
// exactly, so whole groups go through without branches.
inline void OverRow(uint32_t* d, const uint32_t* s, int n) {
    // Shared by both loops: the vector loop stops at the last whole group of four and the scalar
    // loop finishes the remaining pixels, or the whole row without SSE2.
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        __m128i s4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i* p = reinterpret_cast<__m128i*>(d + i);
        _mm_storeu_si128(p, Over4(s4, _mm_loadu_si128(p)));
    }
#endif
    for (; i < n; ++i) Put(d + i, s[i]);
}

} // namespace

uint32_t Premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Example: (200, 100, 50) at alpha 128 becomes 0x80643219, that is 100, 50 and 25 under alpha
    // 128.
    return uint32_t(a) << 24 | Div255(uint32_t(r) * a) << 16 | Div255(uint32_t(g) * a) << 8 | Div255(uint32_t(b) * a);
}

Tint Tint::Of(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // White at alpha 128 gives 128 in all four factors, so a half-transparent white tint is not
    // IsWhite and takes the tinted paths.
    return {Div255(uint32_t(r) * a), Div255(uint32_t(g) * a), Div255(uint32_t(b) * a), a};
}

PixelRect PixelRect::Intersect(const PixelRect& o) const {
    PixelRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    // Rectangles that do not meet would give crossed edges; they are turned into the all-zero
    // rectangle so that callers get one form of empty.
    if (r.Empty()) r = {};
    return r;
}

// Must run after w, h and pixels are final, since RunBlit copies these runs without looking at
// alpha. Only the first run of a row is kept: alphas 0, 255, 255, 80, 255 give [1, 3), and the
// last solid pixel is blended as usual. A row without solid pixels gets the empty run [w, w).
// Columns are stored in 16 bits, which limits the width.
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
    // Recorded operations belong to the old buffer and its size, so they have to be drawn before
    // the fields change.
    Flush();
    pixels_ = pixels;
    pitch_ = pitchPixels;
    width_ = width;
    height_ = height;
    // Any earlier clip is dropped here, so a narrower one has to be set again after each Target.
    clip_ = {0, 0, width, height};
}

void SoftwareCanvas::RunFill(const PixelRect& clip, const PixelRect& rect, Tint colour) {
    PixelRect r = rect.Intersect(clip);
    if (r.Empty() || colour.a == 0) return;
    // The tint is already premultiplied, so its factors can be packed directly as a source pixel.
    uint32_t s = colour.a << 24 | colour.r << 16 | colour.g << 8 | colour.b;
    for (int y = r.y0; y < r.y1; ++y) {
        // The pitch counts pixels, not bytes, and may be larger than the width.
        uint32_t* d = pixels_ + size_t(y) * pitch_;
        if (colour.a == 255) {
            std::fill(d + r.x0, d + r.x1, s);
            continue;
        }
        int x = r.x0;
#if defined(__SSE2__)
        const __m128i s4 = _mm_set1_epi32(int32_t(s));
        for (; x + 4 <= r.x1; x += 4) {
            __m128i* p = reinterpret_cast<__m128i*>(d + x);
            _mm_storeu_si128(p, Over4(s4, _mm_loadu_si128(p)));
        }
#endif
        for (; x < r.x1; ++x) d[x] = Over(s, d[x]);
    }
}

void SoftwareCanvas::RunBlit(const PixelRect& clip, const Sprite& sprite, int x, int y, Tint tint) {
    // The loops below start from the visible part only, so a sprite may hang over any edge of the
    // clip, with negative positions included.
    PixelRect r = PixelRect{x, y, x + sprite.w, y + sprite.h}.Intersect(clip);
    if (r.Empty() || tint.a == 0) return;
    const bool white = tint.IsWhite();
    const int n = r.x1 - r.x0;
    for (int py = r.y0; py < r.y1; ++py) {
        const uint32_t* s = sprite.Row(py - y) + (r.x0 - x);
        uint32_t* d = pixels_ + size_t(py) * pitch_ + r.x0;
        // An opaque untinted sprite replaces the destination, so the row is copied without reading
        // what was there.
        if (white && sprite.opaque) std::memcpy(d, s, size_t(n) * 4);
        else if (white && sprite.solidFirst.size() == size_t(sprite.h)) {
            // Moves the run from sprite columns to output columns, cuts it to the visible part,
            // and makes it relative to the row start. Example: a sprite 8 wide at x = 10, clipped
            // from 12, with run [1, 6) gives first = 0 and last = 4 out of n = 6, so four pixels
            // are copied and two blended.
            int first = std::clamp(sprite.solidFirst[size_t(py - y)] + x, r.x0, r.x1) - r.x0;
            int last = std::clamp(sprite.solidLast[size_t(py - y)] + x, r.x0 + first, r.x1) - r.x0;
            // For an empty run first and last both equal n, so this call blends the entire row and
            // the other two do nothing.
            OverRow(d, s, first);
            std::memcpy(d + first, s + first, size_t(last - first) * 4);
            OverRow(d + last, s + last, n - last);
        } else if (white)
            OverRow(d, s, n);
        else
            for (int i = 0; i < n; ++i)
                if (s[i]) Put(d + i, Tinted(s[i], tint));
    }
}

void SoftwareCanvas::RunMask(const PixelRect& clip, const uint8_t* coverage, int w, int h, int pitch, int x, int y,
                             Tint colour) {
    PixelRect r = PixelRect{x, y, x + w, y + h}.Intersect(clip);
    if (r.Empty() || colour.a == 0) return;
    // The colour for each coverage value is worked out once per call, so the loops only look it
    // up. Scaling all four premultiplied factors alike keeps them premultiplied: opaque white at
    // coverage 128 gives 0x80808080.
    uint32_t shade[256];
    for (uint32_t m = 0; m < 256; ++m)
        shade[m] = Div255(m * colour.a) << 24 | Div255(m * colour.r) << 16 | Div255(m * colour.g) << 8 | Div255(m * colour.b);
    for (int py = r.y0; py < r.y1; ++py) {
        const uint8_t* s = coverage + size_t(py - y) * pitch + (r.x0 - x);
        uint32_t* d = pixels_ + size_t(py) * pitch_;
        int px = r.x0;
#if defined(__SSE2__)
        // Most of a text's box is uncovered: skip those groups outright.
        for (; px + 4 <= r.x1; px += 4, s += 4) {
            // memcpy reads the four coverage bytes together at any alignment; the loop header
            // still advances both px and s when the group is skipped.
            uint32_t four;
            std::memcpy(&four, s, 4);
            if (four == 0) continue;
            // _mm_set_epi32 takes the highest lane first, so the shades are listed backwards to
            // land in memory order.
            __m128i s4 = _mm_set_epi32(int32_t(shade[s[3]]), int32_t(shade[s[2]]), int32_t(shade[s[1]]), int32_t(shade[s[0]]));
            __m128i* p = reinterpret_cast<__m128i*>(d + px);
            _mm_storeu_si128(p, Over4(s4, _mm_loadu_si128(p)));
        }
#endif
        for (; px < r.x1; ++px, ++s)
            if (*s) Put(d + px, shade[*s]);
    }
}

namespace {

// x in 16.16 fixed point, rounded down; |x| stays well inside 2^15.
inline int32_t Fixed(double x) { return int32_t(int64_t(x * 65536 + 2147483648.0) - 2147483648); }

// Where start + step * x lies in [from, to), narrowing [lo, hi).
inline void Keep(double start, double step, double from, double to, double& lo, double& hi) {
    // With no step the value is the same for the whole row: either the span stays as it is, or it
    // becomes empty.
    if (step == 0) {
        if (start < from || start >= to) hi = lo;
        return;
    }
    // Solves for x at both limits. A negative step reaches the upper limit first, so the two swap
    // roles below. Example: start 0, step 0.5 and range [0, 3) keep x in [0, 6).
    double atFrom = (from - start) / step, atTo = (to - start) / step;
    if (step > 0) lo = std::max(lo, atFrom), hi = std::min(hi, atTo);
    else lo = std::max(lo, atTo), hi = std::min(hi, atFrom);
}

} // namespace

// Walks each output row backwards through the map into the sprite. The row is cut to the pixels
// that hit the bordered sprite, then split into a filtered left rim, an unfiltered inside and a
// filtered right rim; [xs, is), [is, ie) and [ie, xe) cover the span without overlap.
void SoftwareCanvas::RunTurned(const PixelRect& clip, const Sprite& sprite, const InverseMap& map, PixelRect bounds,
                               Tint tint) {
    PixelRect b = bounds.Intersect(clip);
    if (b.Empty() || tint.a == 0 || sprite.w <= 0 || sprite.h <= 0) return;
    const bool white = tint.IsWhite();
    const int sw = sprite.w, sh = sprite.h;
    const size_t stride = size_t(sprite.Stride());
    const uint32_t* const texels = sprite.pixels.data();
    // In bordered texel coordinates a bilinear sample at (U, V) reads
    // [U, U + 1] x [V, V + 1], all inside the border for U < w + 1, V < h + 1.
    const double maxU = sw + 1, maxV = sh + 1;
    // Fixed rounds down, so adding half of its smallest unit first makes the step round to the
    // nearest value.
    const int32_t stepU = Fixed(map.ux + 0.5 / 65536), stepV = Fixed(map.vx + 0.5 / 65536);
    auto bilinear = [&](uint32_t* d, int32_t fu, int32_t fv) {
        // Rounding at the span ends may step a hair outside; clamp.
        int iu = std::clamp(fu >> 16, 0, sw), iv = std::clamp(fv >> 16, 0, sh);
        // Takes the upper 8 of the 16 fraction bits, the weight range Lerp expects.
        uint32_t wu = uint32_t(fu >> 8) & 0xff, wv = uint32_t(fv >> 8) & 0xff;
        // The clamps allow iu = sw and iv = sh at most, so the right and lower neighbours are at
        // worst the last border column and row, still inside the pixel array.
        const uint32_t* p = texels + size_t(iv) * stride + iu;
        uint32_t s = Lerp(Lerp(p[0], p[1], wu), Lerp(p[stride], p[stride + 1], wu), wv);
        if (s == 0) return;
        if (!white) s = Tinted(s, tint);
        Put(d, s);
    };
    // The nearest texel of (fu, fv) with the half texel already added.
    auto inside = [&](int32_t fu, int32_t fv) {
        // In bordered coordinates the picture's own texels are 1 to sw and 1 to sh; 0 and sw + 1
        // are the transparent border.
        int iu = fu >> 16, iv = fv >> 16;
        return iu >= 1 && iu <= sw && iv >= 1 && iv <= sh;
    };
    for (int y = b.y0; y < b.y1; ++y) {
        // The added 1 moves from sprite to bordered coordinates. Starting each row from the
        // doubles keeps rounding errors from building up down the picture.
        const double u = map.u0 + map.uy * y + 1, v = map.v0 + map.vy * y + 1;
        double lo = b.x0, hi = b.x1;
        Keep(u, map.ux, 0, maxU, lo, hi);
        Keep(v, map.vx, 0, maxV, lo, hi);
        // Rounding both ends up turns the real span into half-open pixels: 3.2 to 7.5 becomes xs =
        // 4, xe = 8.
        const int xs = std::max(b.x0, int(std::ceil(lo))), xe = std::min(b.x1, int(std::ceil(hi)));
        if (xs >= xe) continue;
        // Inside, away from the rim, every texel the filter would read is the
        // picture's own: take the nearest one there (as a stretched copy
        // would), and filter only along the rim.
        double innerLo = xs, innerHi = xe;
        // From 1 up to sw, both columns that a bilinear sample would read belong to the picture;
        // the next line does the same for rows.
        Keep(u, map.ux, 1, sw, innerLo, innerHi);
        Keep(v, map.vx, 1, sh, innerLo, innerHi);
        // The clamps keep xs <= is <= ie <= xe. When nothing qualifies as inside, is equals ie and
        // the two rim loops draw the whole span.
        int is = std::clamp(int(std::ceil(innerLo)), xs, xe), ie = std::clamp(int(std::ceil(innerHi)), is, xe);
        auto at = [&](int x, double start, double step) { return Fixed(start + step * x + 0.5 / 65536); };
        // Fixed-point rounding can put an end texel a hair outside; the
        // linear walk stays inside once both ends are, and the few pixels
        // that are not go to the filtered rim instead.
        while (is < ie && !inside(at(is, u, map.ux) + 0x8000, at(is, v, map.vx) + 0x8000)) ++is;
        // The last pixel is tested at the position the loop really reaches by adding rounded
        // steps, not at a freshly computed one, because the copy loops index texels without
        // clamping.
        while (ie > is && !inside(at(is, u, map.ux) + 0x8000 + stepU * (ie - 1 - is),
                                 at(is, v, map.vx) + 0x8000 + stepV * (ie - 1 - is)))
            --ie;
        uint32_t* const d = pixels_ + size_t(y) * pitch_;
        // The position is computed anew at the start of each of the three parts, so step drift
        // from one does not carry into the next.
        int32_t fu = at(xs, u, map.ux), fv = at(xs, v, map.vx);
        for (int x = xs; x < is; ++x, fu += stepU, fv += stepV) bilinear(d + x, fu, fv);
        // 0x8000 is one half in 16.16, so the plain shift in the loops picks the nearest texel
        // rather than the one below.
        fu = at(is, u, map.ux) + 0x8000, fv = at(is, v, map.vx) + 0x8000;
        if (white && sprite.opaque) {
            for (int x = is; x < ie; ++x, fu += stepU, fv += stepV) d[x] = texels[size_t(fv >> 16) * stride + size_t(fu >> 16)];
        } else if (white) {
            // Over is exact for clear and solid texels, so no branches.
            int x = is;
#if defined(__SSE2__)
            for (; x + 4 <= ie; x += 4) {
                uint32_t t[4];
                // The texels lie scattered along a slanted line, so they are collected one by one
                // and only the blending is done four at a time.
                for (int k = 0; k < 4; ++k, fu += stepU, fv += stepV) t[k] = texels[size_t(fv >> 16) * stride + size_t(fu >> 16)];
                __m128i s4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
                __m128i* p = reinterpret_cast<__m128i*>(d + x);
                _mm_storeu_si128(p, Over4(s4, _mm_loadu_si128(p)));
            }
#endif
            for (; x < ie; ++x, fu += stepU, fv += stepV) d[x] = Over(texels[size_t(fv >> 16) * stride + size_t(fu >> 16)], d[x]);
        } else {
            for (int x = is; x < ie; ++x, fu += stepU, fv += stepV) {
                uint32_t s = texels[size_t(fv >> 16) * stride + size_t(fu >> 16)];
                if (s) Put(d + x, Tinted(s, tint));
            }
        }
        fu = at(ie, u, map.ux), fv = at(ie, v, map.vx);
        for (int x = ie; x < xe; ++x, fu += stepU, fv += stepV) bilinear(d + x, fu, fv);
    }
}

// ---- Recording and banded execution.

void SoftwareCanvas::Fill(const PixelRect& rect, Tint colour) {
    Op op;
    op.kind = Op::Kind::Fill;
    // The clip is stored with the operation, so a later Clip call does not affect what was
    // recorded before it.
    op.clip = clip_;
    op.rect = rect;
    op.tint = colour;
    Add(op);
}

void SoftwareCanvas::Blit(const Sprite& sprite, int x, int y, Tint tint) {
    Op op;
    op.kind = Op::Kind::Blit;
    op.clip = clip_;
    op.sprite = &sprite;
    op.x = x, op.y = y;
    op.tint = tint;
    Add(op);
}

void SoftwareCanvas::Mask(const uint8_t* coverage, int w, int h, int pitch, int x, int y, Tint colour) {
    Op op;
    op.kind = Op::Kind::Mask;
    op.clip = clip_;
    op.coverage = coverage;
    op.w = w, op.h = h, op.pitch = pitch, op.x = x, op.y = y;
    op.tint = colour;
    Add(op);
}

void SoftwareCanvas::Turned(const Sprite& sprite, const InverseMap& map, PixelRect bounds, Tint tint) {
    Op op;
    op.kind = Op::Kind::Turned;
    op.clip = clip_;
    op.sprite = &sprite;
    op.map = map;
    op.rect = bounds;
    op.tint = tint;
    Add(op);
}

void SoftwareCanvas::Add(const Op& op) {
    // Without bands nothing is stored, so ops_ stays empty and Flush returns at once.
    if (bands_ <= 1) Run(op, op.clip);
    else ops_.push_back(op);
}

void SoftwareCanvas::Run(const Op& op, const PixelRect& clip) {
    switch (op.kind) {
        case Op::Kind::Fill: RunFill(clip, op.rect, op.tint); break;
        case Op::Kind::Blit: RunBlit(clip, *op.sprite, op.x, op.y, op.tint); break;
        case Op::Kind::Mask: RunMask(clip, op.coverage, op.w, op.h, op.pitch, op.x, op.y, op.tint); break;
        case Op::Kind::Turned: RunTurned(clip, *op.sprite, op.map, op.rect, op.tint); break;
    }
}

void SoftwareCanvas::RunBand(int band) {
    // Every band runs every operation in order on its own rows, so each pixel
    // sees exactly the sequence it would see unbanded.
    const int y0 = height_ * band / bands_, y1 = height_ * (band + 1) / bands_;
    // A band ends where the next begins, by the same formula, so no row is missed or written by
    // two threads. Example: 10 rows in 4 bands split at 2, 5 and 7.
    const PixelRect rows{0, y0, width_, y1};
    for (const Op& op : ops_) {
        // Cutting the clip is all that banding needs: the pixel loops find their sprite row from
        // the output row, so a partial rectangle reads the right source.
        PixelRect clip = op.clip.Intersect(rows);
        if (!clip.Empty()) Run(op, clip);
    }
}

void SoftwareCanvas::SetBands(int bands) {
    // Recorded work is finished under the old band count, and the workers are joined before bands_
    // changes because RunBand reads it without the lock.
    Flush();
    StopWorkers();
    bands_ = std::clamp(bands, 1, 16);
    // Counting starts at 1 because the thread that calls Flush draws band 0 itself.
    for (int i = 1; i < bands_; ++i) workers_.emplace_back([this, i] { WorkerLoop(i); });
}

void SoftwareCanvas::WorkerLoop(int band) {
    uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        // The condition is checked again after each wake-up, so a spurious one starts no work.
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        // Remembering the number keeps the worker from running the same batch again when it
        // returns to the wait.
        seen = generation_;
        // The lock is released while drawing, otherwise the bands would run one after another.
        lock.unlock();
        RunBand(band);
        lock.lock();
        // Counting down under the lock means Flush cannot miss the signal between checking
        // running_ and going to sleep.
        if (--running_ == 0) done_.notify_one();
    }
}

void SoftwareCanvas::Flush() {
    if (ops_.empty()) return;
    if (bands_ > 1 && pixels_) {
        {
            // The count and the new generation change together under the lock, which also makes
            // the recorded operations visible to the workers before they start.
            std::lock_guard lock(mutex_);
            running_ = bands_ - 1;
            ++generation_;
        }
        wake_.notify_all();
        RunBand(0);
        std::unique_lock lock(mutex_);
        // The workers read ops_ without the lock while drawing, so it must not be cleared until
        // they are done.
        done_.wait(lock, [&] { return running_ == 0; });
    }
    // Also reached when there is no target: the recorded operations are then dropped undrawn.
    // Clearing keeps the vector's capacity for the next frame.
    ops_.clear();
}

void SoftwareCanvas::StopWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // A std::thread must be joined before it is destroyed, or the program is terminated.
    for (auto& worker : workers_) worker.join();
    workers_.clear();
    // Reset so that SetBands can start new workers, which would otherwise leave their loop at
    // once.
    stopping_ = false;
}

SoftwareCanvas::~SoftwareCanvas() { StopWorkers(); }

// Area-averaged resample with alpha weighting, so edges of transparent
// pictures keep their colour instead of darkening.
void ResamplePicture(const platform::Picture& from, int w, int h, std::vector<uint8_t>& out) {
    // Starting from zero means fully transparent results keep zero colour, as the code below
    // writes colour only where alpha is present. Both w and h must be positive, since they are
    // divisors.
    out.assign(static_cast<size_t>(w) * h * 4, 0);
    const int sw = from.Width(), sh = from.Height();
    const uint8_t* src = from.Pixels().data();
    // Each output column's source span, worked out once for all rows.
    std::vector<std::pair<int, int>> columns(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
        int x0 = x * sw / w;
        // A span has at least one column, so enlarging repeats source pixels: 2 columns to 4 read
        // 0, 0, 1, 1. Shrinking 5 to 2 gives [0, 2) and [2, 5), with no column skipped.
        columns[static_cast<size_t>(x)] = {x0, std::max(x0 + 1, (x + 1) * sw / w)};
    }
    for (int y = 0; y < h; ++y) {
        int y0 = y * sh / h, y1 = std::max(y0 + 1, (y + 1) * sh / h);
        uint8_t* d = out.data() + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x, d += 4) {
            auto [x0, x1] = columns[static_cast<size_t>(x)];
            if (x1 - x0 == 1 && y1 - y0 == 1) {
                // One source pixel (enlarging): the average is the pixel itself.
                const uint8_t* p = src + (static_cast<size_t>(y0) * sw + x0) * 4;
                if (p[3] > 0) d[0] = p[0], d[1] = p[1], d[2] = p[2];
                d[3] = p[3];
                continue;
            }
            uint64_t r = 0, g = 0, b = 0, a = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy) {
                const uint8_t* p = src + (static_cast<size_t>(sy) * sw + x0) * 4;
                for (int sx = x0; sx < x1; ++sx, p += 4) {
                    // Example: an opaque red pixel averaged with a clear black one gives red 65025
                    // / 255 = 255 and alpha 255 / 2 = 127; without the weight the red would fall
                    // to 127.
                    r += uint64_t(p[0]) * p[3];
                    g += uint64_t(p[1]) * p[3];
                    b += uint64_t(p[2]) * p[3];
                    a += p[3];
                    ++n;
                }
            }
            if (a > 0) {
                d[0] = static_cast<uint8_t>(r / a);
                d[1] = static_cast<uint8_t>(g / a);
                d[2] = static_cast<uint8_t>(b / a);
            }
            // Alpha is divided by the number of pixels and not by the weight, so clear pixels do
            // thin the result.
            d[3] = static_cast<uint8_t>(a / n);
        }
    }
}


InverseMap InverseMapFor(const platform::Affine& m, const platform::Rect& local, int w, int h, float referenceHeight,
                         float scaleX, float scaleY, int x0, int y0) {
    const platform::Vec2 size = local.Size();
    // The determinant of the matrix's 2 x 2 part. It is a divisor below, as are the rectangle's
    // sides, so the matrix must be invertible and the rectangle must have an area.
    const double det = double(m.a) * m.d - double(m.b) * m.c;
    auto texel = [&](double ox, double oy, double& u, double& v) {
        // Goes from the output pixel's centre back to reference units and takes off the
        // translation; the next line also flips y, which points up in the reference.
        double wx = (ox + 0.5 - x0) / scaleX - m.tx;
        double wy = referenceHeight - (oy + 0.5 - y0) / scaleY - m.ty;
        double lx = (m.d * wx - m.c * wy) / det, ly = (-m.b * wx + m.a * wy) / det;
        // The half moves the origin to the first column's centre: with a side of 10 drawn as 20
        // columns, 0.25 from the left edge gives 0.5 - 0.5 = 0.
        u = (lx - local.min.x) * w / size.x - 0.5;
        // Measured from the top edge, because sprite rows run downwards while local y runs
        // upwards.
        v = (local.max.y - ly) * h / size.y - 0.5;
    };
    InverseMap map;
    double u1, v1;
    // The map is affine, so three samples define it: the value at pixel (0, 0) is the offset, and
    // the differences to (1, 0) and (0, 1) are the steps per column and per row.
    texel(0, 0, map.u0, map.v0);
    texel(1, 0, u1, v1);
    map.ux = u1 - map.u0;
    map.vx = v1 - map.v0;
    texel(0, 1, u1, v1);
    map.uy = u1 - map.u0;
    map.vy = v1 - map.v0;
    return map;
}

void ScaleCoverage(const uint8_t* from, int sw, int sh, int w, int h, std::vector<uint8_t>& out) {
    out.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        // Same span rule as in ResamplePicture, with at least one source row per output row, so n
        // below is never zero.
        int y0 = y * sh / h, y1 = std::max(y0 + 1, (y + 1) * sh / h);
        for (int x = 0; x < w; ++x) {
            int x0 = x * sw / w, x1 = std::max(x0 + 1, (x + 1) * sw / w);
            unsigned sum = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx, ++n) sum += from[size_t(sy) * sw + sx];
            // Coverage is a single channel, so a plain average rounded down is enough: 255 and 0
            // give 127.
            out[size_t(y) * w + x] = uint8_t(sum / n);
        }
    }
}

} // namespace backend
