/*
 * Turns a draw list into pixels, repainting just the box around what changed. Draw reduces each
 * item to a digest and the output pixels it can reach, compares these with the traces of the last
 * frame, then clears that box and repaints, in list order, the items touching it. Pictures pass
 * through a cache of resampled sprites and texts through a cache of coverage masks, which tracing
 * already fills. The pixels must survive between frames, since a partial redraw builds on them.
 * Resize has to come first: without a size Draw returns at once.
 */
#include "backend/web/WebRenderer.h"

#include "platform/ui/FramePacer.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextAnchor.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace web {

using backend::PixelRect;
using backend::Sprite;
using backend::Tint;
using platform::Affine;
using platform::DrawItem;
using platform::Rect;
using platform::Vec2;

namespace {

// No rotation, skew or mirroring: a box then stays an upright box, and two opposite corners are
// enough to place it.
bool AxisAligned(const Affine& m) { return m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0; }

// Frames are kept in the canvas's byte order (R, G, B, A in memory: words
// 0xAABBGGRR), so the page copies them as they are; the canvas's loops treat
// every byte alike, so only colours and pictures swap red and blue going in.
Tint TintOf(platform::Color c) {
    // Clamping comes before the cast, so an out-of-range colour saturates instead of wrapping; 0.5
    // gives 127.5, rounded to 128.
    auto b = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    return Tint::Of(b(c.b), b(c.g), b(c.r), b(c.a));
}

// Whether a point lies inside a polygon (even-odd rule).
bool Inside(const std::vector<Vec2>& polygon, float x, float y) {
    bool in = false;
    // j trails i by one and starts at the last point, so the closing edge is tested too. With no
    // points the loop never runs, and the wrapped index is not used.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vec2 &a = polygon[i], &b = polygon[j];
        // The first test holds only for an edge that crosses the height y, so b.y - a.y is never
        // zero in the division.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

constexpr int kMaxSide = 4096;

} // namespace

WebRenderer::WebRenderer(Vec2 referenceSize) : reference_(referenceSize) {}

void WebRenderer::Resize(int width, int height) {
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, kMaxSide);
    // An unchanged size keeps the pixels and traces, so the next frame can still be a partial one.
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    pixels_.assign(size_t(width) * size_t(height), 0xff000000u);
    scaleX_ = float(width) / reference_.x;
    scaleY_ = float(height) / reference_.y;
    // Zero matches no drawn size, so DrawText scales each mask afresh.
    for (auto& text : texts_) text.scaledW = text.scaledH = 0;
    lastTraces_.clear();
}

PixelRect WebRenderer::ClipOf(const DrawItem& item) const {
    PixelRect all{0, 0, width_, height_};
    if (!item.clipped) return all;
    // World y grows upwards and output y downwards, so the clip's max.y becomes the top edge.
    // Rounding outwards keeps pixels that the clip covers only in part.
    Vec2 a = ToOutput({item.clip.min.x, item.clip.max.y}), b = ToOutput({item.clip.max.x, item.clip.min.y});
    return all.Intersect({int(std::floor(a.x)), int(std::floor(a.y)), int(std::ceil(b.x)), int(std::ceil(b.y))});
}

PixelRect WebRenderer::Draw(const platform::DrawList& list, platform::Color clear) {
    if (width_ == 0) return {};
    ++frame_;
    if (frame_ % 600 == 0) Sweep();
    // Resize may have reallocated the pixels, so the canvas is given the buffer again each frame.
    canvas_.Target(pixels_.data(), width_, width_, height_);
    TraceItems(list);
    PixelRect dirty = PlanFrame();
    lastTraces_ = traces_;
    if (dirty.Empty()) return dirty;
    canvas_.Clip(dirty);
    // The whole box is cleared with full alpha, whatever alpha the clear colour has. Unchanged
    // items that overlap the box are therefore painted again below.
    canvas_.Fill(dirty, TintOf({clear.r, clear.g, clear.b, 1}));
    const auto& items = list.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (traces_[i].bounds.Intersect(dirty).Empty()) continue;
        const DrawItem& item = items[i];
        canvas_.Clip(ClipOf(item).Intersect(dirty));
        if (item.kind == DrawItem::Kind::Image) DrawImage(item);
        else DrawText(item, list.TextOf(item));
    }
    // Finishes the drawing before the caller reads the pixels.
    canvas_.Flush();
    return dirty;
}

void WebRenderer::TraceItems(const platform::DrawList& list) {
    traces_.resize(list.Items().size());
    for (size_t i = 0; i < list.Items().size(); ++i) {
        const DrawItem& item = list.Items()[i];
        traces_[i].digest = platform::FramePacer::ItemDigest(list, item);
        Rect local = item.local;
        if (item.kind == DrawItem::Kind::Text) {
            const CachedText* t = nullptr;
            Rect quad;
            // A text may overflow its item's box, so the traced area is the union of the box and
            // the placed mask; otherwise overflowing glyphs would be left behind when the text
            // changes.
            if (PlaceText(item, list.TextOf(item), t, quad))
                local = {{std::min(local.min.x, quad.min.x), std::min(local.min.y, quad.min.y)},
                         {std::max(local.max.x, quad.max.x), std::max(local.max.y, quad.max.y)}};
        }
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        // All four corners are needed, because under a rotation any of them can be the outermost.
        for (Vec2 corner : {local.min, local.max, Vec2{local.min.x, local.max.y}, Vec2{local.max.x, local.min.y}}) {
            Vec2 p = ToOutput(item.world.Apply(corner));
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        // The two extra pixels cover the rounding done when drawing and the one-pixel margin
        // DrawPicture gives turned pictures. A smaller margin could leave stale edges after a
        // partial redraw.
        PixelRect bounds{int(std::floor(x0)) - 2, int(std::floor(y0)) - 2, int(std::ceil(x1)) + 2, int(std::ceil(y1)) + 2};
        traces_[i].bounds = bounds.Intersect(ClipOf(item));
    }
}

// What to draw: everything when the list changed shape or most of it
// changed, else the box around the items that changed (where they were and
// where they are).
PixelRect WebRenderer::PlanFrame() {
    const PixelRect all{0, 0, width_, height_};
    // Traces are compared by position in the list, so a different count leaves nothing to pair up.
    // ForgetLastFrame and Resize use this by emptying the old traces.
    if (lastTraces_.size() != traces_.size()) return all;
    PixelRect dirty;
    bool any = false;
    auto add = [&](const PixelRect& r) {
        if (r.Empty()) return;
        // The first box replaces the default one, which would otherwise be drawn into the union.
        dirty = any ? PixelRect{std::min(dirty.x0, r.x0), std::min(dirty.y0, r.y0), std::max(dirty.x1, r.x1),
                                std::max(dirty.y1, r.y1)}
                    : r;
        any = true;
    };
    // The old bounds are added so that the item is erased where it was, the new ones so that it
    // appears where it is.
    for (size_t i = 0; i < traces_.size(); ++i)
        if (traces_[i].digest != lastTraces_[i].digest) add(lastTraces_[i].bounds), add(traces_[i].bounds);
    if (!any) return {};
    dirty = dirty.Intersect(all);
    long long area = (long long)(dirty.x1 - dirty.x0) * (dirty.y1 - dirty.y0);
    // More than half the frame counts as most of it. At 1920x1080 (2,073,600 pixels) a 1000x1000
    // box doubles to 2,000,000 and stays partial, while 1200x900 doubles to 2,160,000 and redraws
    // everything.
    return area * 2 > (long long)width_ * height_ ? all : dirty;
}

const Sprite* WebRenderer::SpriteFor(const platform::PictureRef& picture, int w, int h) {
    // Different pictures or sizes can share a key, so a hit counts only after size, picture and
    // version are compared. The weak pointer also rejects a new picture that reuses a freed one's
    // address.
    uint64_t key = std::hash<const void*>{}(picture.get()) ^ (uint64_t(uint32_t(w)) << 32) ^ (uint64_t(uint32_t(h)) << 12);
    uint32_t version = picture ? picture->Version() : 0;
    auto it = sprites_.find(key);
    if (it != sprites_.end()) {
        SpriteEntry& e = it->second;
        if (e.sprite.w == w && e.sprite.h == h && e.picture.lock() == picture && e.version == version) {
            e.lastUsed = frame_;
            return &e.sprite;
        }
        sprites_.erase(it);
    }
    SpriteEntry& e = sprites_[key];
    e.picture = picture;
    e.version = version;
    e.lastUsed = frame_;
    Sprite& sprite = e.sprite;
    sprite.w = w;
    sprite.h = h;
    // The extra two columns and rows leave a transparent border one pixel wide; the row pointers
    // below skip it.
    sprite.pixels.assign(size_t(w + 2) * size_t(h + 2), 0);
    sprite.opaque = true;
    if (picture) backend::ResamplePicture(*picture, w, h, resample_);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = sprite.pixels.data() + size_t(y + 1) * size_t(sprite.Stride()) + 1;
        for (int x = 0; x < w; ++x) {
            if (!picture) {
                // Without a picture the sprite is solid white, so the tint alone gives the colour.
                row[x] = 0xffffffff;
                continue;
            }
            const uint8_t* p = resample_.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
            row[x] = backend::Premultiply(p[2], p[1], p[0], p[3]);
            sprite.opaque = sprite.opaque && p[3] == 255;
        }
    }
    sprite.FindSolidRuns();
    return &sprite;
}

void WebRenderer::Sweep() {
    for (auto it = sprites_.begin(); it != sprites_.end();) {
        // A weak pointer set from no picture is expired as well, so white sprites are dropped at
        // each sweep and rebuilt on demand.
        bool gone = it->second.picture.expired() && it->second.sprite.w > 0;
        // lastUsed moves only when an item is really repainted, so a still picture can age out
        // while on screen and is resampled at its next repaint. One last used at frame 1000
        // survives the sweep at 1200 and goes at 1800.
        if (gone || it->second.lastUsed + 600 < frame_) it = sprites_.erase(it);
        else ++it;
    }
}

void WebRenderer::DrawImage(const DrawItem& item) {
    Tint tint = TintOf(item.color);
    if (tint.a == 0) return;
    Rect r = item.local;
    if (item.preserveAspect && item.picture && item.picture->Width() > 0 && item.picture->Height() > 0) {
        float aspect = float(item.picture->Width()) / float(item.picture->Height());
        Vec2 size = r.Size(), c = r.Center();
        // The picture is fitted inside the box and centred: a square picture in a 200x100 box is
        // drawn 100x100. The small lower bound avoids dividing by a zero height.
        if (size.x / std::max(size.y, 1e-6f) > aspect) size.x = size.y * aspect;
        else size.y = size.x / aspect;
        r = {c - size * 0.5f, c + size * 0.5f};
    }
    Vec2 size = r.Size();
    if (size.x <= 0 || size.y <= 0) return;
    // A full fill needs no cutting and is drawn as a plain picture, except Radial360, which goes
    // through the polygon even when full.
    if (item.fillMethod == platform::Image::FillMethod::None ||
        (item.fillAmount >= 1 && item.fillMethod != platform::Image::FillMethod::Radial360)) {
        DrawPicture(item, r, tint);
        return;
    }
    DrawFill(item, r, tint);
}

void WebRenderer::DrawPicture(const DrawItem& item, const Rect& local, Tint tint) {
    const Affine& m = item.world;
    if (AxisAligned(m)) {
        Vec2 a = ToOutput(m.Apply({local.min.x, local.max.y})), b = ToOutput(m.Apply({local.max.x, local.min.y}));
        int x = int(std::lround(a.x)), y = int(std::lround(a.y));
        if (!item.picture) {
            canvas_.Fill({x, y, int(std::lround(b.x)), int(std::lround(b.y))}, tint);
            return;
        }
        // The size comes from the unrounded edges, so a picture that moves by fractions of a pixel
        // keeps its size and its cached sprite. Edges at 10.4 and 20.6 give a width of 10, where
        // rounding each edge first would give 11.
        int w = int(std::lround(b.x - a.x)), h = int(std::lround(b.y - a.y));
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return;
        if (const Sprite* sprite = SpriteFor(item.picture, w, h)) canvas_.Blit(*sprite, x, y, tint);
        return;
    }
    Vec2 size = local.Size();
    // The length of each transformed axis is the drawn scale whatever the rotation: after a
    // quarter turn a is 0 and b is 1, which still gives 1.
    int w = int(std::lround(std::hypot(m.a, m.b) * size.x * scaleX_));
    int h = int(std::lround(std::hypot(m.c, m.d) * size.y * scaleY_));
    // A zero determinant means the picture is flattened to a line and has no inverse map.
    if (w <= 0 || h <= 0 || m.Determinant() == 0 || w > kMaxSide || h > kMaxSide) return;
    const Sprite* sprite = SpriteFor(item.picture, w, h);
    if (!sprite) return;
    backend::InverseMap map = backend::InverseMapFor(m, local, w, h, reference_.y, scaleX_, scaleY_, 0, 0);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Vec2 corner : {local.min, local.max, Vec2{local.min.x, local.max.y}, Vec2{local.max.x, local.min.y}}) {
        Vec2 p = ToOutput(m.Apply(corner));
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    PixelRect bounds{int(std::floor(x0)) - 1, int(std::floor(y0)) - 1, int(std::ceil(x1)) + 1, int(std::ceil(y1)) + 1};
    canvas_.Turned(*sprite, map, bounds, tint);
}

// A partial fill: the picture at its drawn size with everything outside the
// fill polygon made transparent (pixel centres decide).
void WebRenderer::DrawFill(const DrawItem& item, const Rect& local, Tint tint) {
    const Affine& m = item.world;
    if (!AxisAligned(m)) return;
    platform::Image::FillShape(local, item.fillMethod, item.fillOrigin, item.fillClockwise, item.fillAmount, shape_);
    if (shape_.size() < 3) return;
    Vec2 a = ToOutput(m.Apply({local.min.x, local.max.y})), b = ToOutput(m.Apply({local.max.x, local.min.y}));
    int x = int(std::lround(a.x)), y = int(std::lround(a.y));
    int w = int(std::lround(b.x - a.x)), h = int(std::lround(b.y - a.y));
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return;
    const Sprite* sprite = SpriteFor(item.picture, w, h);
    if (!sprite) return;
    // The polygon in sprite pixels (y down).
    Vec2 size = local.Size();
    // Each point becomes a fraction of the box times the sprite size, with y flipped: the box's
    // top left corner lands on (0, 0).
    for (Vec2& p : shape_) p = {(p.x - local.min.x) / size.x * float(w), (local.max.y - p.y) / size.y * float(h)};
    cut_.w = w;
    cut_.h = h;
    cut_.opaque = false;
    // Starting from all zeros leaves the border and everything outside the polygon transparent.
    cut_.pixels.assign(sprite->pixels.size(), 0);
    for (int py = 0; py < h; ++py) {
        const uint32_t* from = sprite->Row(py);
        uint32_t* to = cut_.pixels.data() + size_t(py + 1) * size_t(cut_.Stride()) + 1;
        for (int px = 0; px < w; ++px)
            if (Inside(shape_, float(px) + 0.5f, float(py) + 0.5f)) to[px] = from[px];
    }
    cut_.FindSolidRuns();
    canvas_.Blit(cut_, x, y, tint);
    // cut_ is reused by the next partial fill, so this one must be finished before its pixels are
    // overwritten.
    canvas_.Flush();
}

Vec2 WebRenderer::MeasureText(std::string_view text, float size, bool bold) {
    // Sizes enter the key in eighths, so 12 and 12.05 share one (both round to 96); the exact
    // comparison below tells them apart.
    uint64_t key = std::hash<std::string_view>{}(text) ^ (uint64_t(std::lround(size * 8)) << 40) ^ (uint64_t(bold) << 39);
    auto it = measured_.find(key);
    if (it != measured_.end() && it->second.size == size && it->second.bold == bold && it->second.text == text)
        return it->second.extent;
    // Dropping everything at the limit is harmless to callers, because extents are returned by
    // value.
    if (measured_.size() >= kMeasuredLimit) measured_.clear();
    Vec2 extent = text_.Measure(text, size, bold);
    measured_[key] = Measured{std::string(text), size, bold, extent};
    return extent;
}

const WebRenderer::CachedText* WebRenderer::TextFor(std::string_view text, int size, bool bold, int wrap) {
    uint64_t key = std::hash<std::string_view>{}(text) ^ (uint64_t(size) << 40) ^ (uint64_t(bold) << 39) ^
                   (uint64_t(static_cast<uint32_t>(wrap)) << 20);
    auto found = textIndex_.find(key);
    if (found != textIndex_.end()) {
        auto& t = *found->second;
        if (t.size == size && t.bold == bold && t.wrap == wrap && t.text == text) {
            // Splicing moves the entry to the front without copying it, and the iterators held in
            // textIndex_ stay valid.
            texts_.splice(texts_.begin(), texts_, found->second);
            return &t;
        }
        // A key collision: the old text makes way. Drawing that may still use its mask is flushed
        // before the mask is freed.
        canvas_.Flush();
        texts_.erase(found->second);
        textIndex_.erase(found);
    }
    TextMask mask = text_.Render(text, size, bold, wrap);
    if (mask.w == 0) return nullptr;
    // Evicts from the back, the least recently used end; each entry stores its key so that its
    // index entry can go with it.
    while (texts_.size() >= kTextCacheLimit) {
        canvas_.Flush();
        textIndex_.erase(texts_.back().key);
        texts_.pop_back();
    }
    texts_.push_front(CachedText{key, std::string(text), size, wrap, bold, std::move(mask), {}, 0, 0});
    textIndex_[key] = texts_.begin();
    return &texts_.front();
}

// Where a text's mask lands in the item's local space (it may overflow the
// item's box), and the mask.
bool WebRenderer::PlaceText(const DrawItem& item, std::string_view text, const CachedText*& t, Rect& quad) {
    if (text.empty() || item.fontSize <= 0) return false;
    Vec2 box = item.local.Size();
    int wrap = 0;
    // Wrapping is asked for only when the text has a line break or is over half a unit wider than
    // the box, so rounding in the measurement does not break a line that fits. The minimum of 1
    // keeps a very narrow box from turning into 0, the value for no wrapping.
    if (text.find('\n') != std::string_view::npos || MeasureText(text, float(item.fontSize), item.bold).x > box.x + 0.5f)
        wrap = std::max(1, static_cast<int>(std::floor(box.x)));
    t = TextFor(text, item.fontSize, item.bold, wrap);
    if (!t) return false;
    float across = platform::AnchorAcross(item.alignment), down = platform::AnchorDown(item.alignment);
    // The free space is shared out by the anchor: a mask 60 wide in a box of 100 with across 0.5
    // starts 20 in. A wider mask makes the space negative and overflows the box.
    float x0 = item.local.min.x + (box.x - float(t->mask.w)) * across;
    float top = item.local.max.y - (box.y - float(t->mask.h)) * down;
    quad = Rect{{std::round(x0), std::round(top) - float(t->mask.h)}, {std::round(x0) + float(t->mask.w), std::round(top)}};
    return true;
}

void WebRenderer::DrawText(const DrawItem& item, std::string_view text) {
    Tint tint = TintOf(item.color);
    if (tint.a == 0) return;
    const Affine& m = item.world;
    if (!AxisAligned(m)) return;
    const CachedText* t = nullptr;
    Rect quad;
    if (!PlaceText(item, text, t, quad)) return;
    Vec2 a = ToOutput(m.Apply({quad.min.x, quad.max.y})), b = ToOutput(m.Apply({quad.max.x, quad.min.y}));
    const uint8_t* coverage = t->mask.coverage.data();
    int w = t->mask.w, h = t->mask.h;
    // At a scale of one, within a thousandth, the mask is used pixel for pixel and no scaled copy
    // is made.
    if (std::abs(m.a * scaleX_ - 1) > 1e-3f || std::abs(m.d * scaleY_ - 1) > 1e-3f) {
        w = int(std::lround(b.x - a.x));
        h = int(std::lround(b.y - a.y));
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return;
        // One scaled copy is kept per text, so scaling is repeated only when the drawn size
        // changes.
        if (t->scaledW != w || t->scaledH != h) {
            backend::ScaleCoverage(t->mask.coverage.data(), t->mask.w, t->mask.h, w, h, t->scaled);
            t->scaledW = w;
            t->scaledH = h;
        }
        coverage = t->scaled.data();
    }
    canvas_.Mask(coverage, w, h, w, int(std::lround(a.x)), int(std::lround(a.y)), tint);
}

} // namespace web
