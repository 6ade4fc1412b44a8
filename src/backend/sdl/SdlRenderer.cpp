/*
 * Turns a draw list into pixels along two paths: SDL textures, and a canvas that writes straight
 * into the window surface when the software renderer draws there too. Draw lets BeginCanvas choose
 * the path and PlanPartialFrame compare the items with the last frame, then sends each item to
 * DrawImage or DrawText, which try the canvas first and fall back to SDL. Touch goes before canvas
 * drawing and SdlDraws accompanies SDL's, keeping the two in order on shared pixels. Pictures,
 * resampled copies, sprites and texts are cached across frames.
 */
#include "backend/sdl/SdlRenderer.h"

#include "platform/ui/FramePacer.h"

#include <thread>

#include <algorithm>
#include <cmath>
#include <functional>

namespace backend {

using platform::Affine;
using platform::DrawItem;
using platform::Rect;
using platform::Vec2;

namespace {

// Clamps before scaling, so an out-of-range channel cannot wrap around in eight bits: 1.2 gives
// 255 and -0.1 gives 0. Values in between are rounded, so 0.5 gives 128.
SDL_Color ToSdl(platform::Color c) {
    auto b = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// True for a move and a positive scale only. Turned, skewed and mirrored items all fail, since a
// plain rectangle copy cannot show them.
bool AxisAligned(const Affine& m) { return m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0; }

} // namespace

namespace {

// Looks at the fourth byte of each RGBA pixel, hence the start at 3. One translucent pixel is
// enough to need blending for the whole picture.
bool AllOpaque(const platform::Picture& picture) {
    const auto& px = picture.Pixels();
    for (size_t i = 3; i < px.size(); i += 4)
        if (px[i] != 255) return false;
    return true;
}

} // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, Vec2 referenceSize) : renderer_(renderer), reference_(referenceSize) {
    SDL_RendererInfo info;
    // The flag opens the canvas path and the resampled copies; other renderers get textures alone.
    // hardware_concurrency may report 0 when the count is unknown, which the clamp turns into one
    // band.
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    // The software frame is drawn on a few horizontal bands at once.
    if (software_) canvas_.SetBands(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)));
    // Opening one font up front makes a missing font file show at start-up rather than at the
    // first text.
    regular_ = Font(24, false);
    if (!regular_) SDL_Log("font: %s", TTF_GetError());
}

// The SDL renderer must still exist here, because the textures belong to it. Sprites are plain
// memory and go with their container.
SdlRenderer::~SdlRenderer() {
    for (auto& [_, t] : pictures_) SDL_DestroyTexture(t.texture);
    for (auto& [_, t] : scaled_) SDL_DestroyTexture(t.texture);
    for (auto& t : texts_) SDL_DestroyTexture(t.texture);
    for (auto& [_, f] : fonts_) TTF_CloseFont(f);
}

TTF_Font* SdlRenderer::Font(int size, bool bold) {
    size = std::clamp(size, 4, 400);
    // Size and weight share one number: 24 regular is 48 and 24 bold is 49.
    int key = size * 2 + (bold ? 1 : 0);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(bold ? kFontBold : kFontRegular, size);
    // The regular face opened in place of a missing bold one is a separate font stored under the
    // bold key, so the destructor closes each font exactly once. A failed open is not stored, and
    // the next call tries again.
    if (!f && bold) f = TTF_OpenFont(kFontRegular, size);
    if (f) fonts_[key] = f;
    return f;
}

// Measures line by line, since TTF_SizeUTF8 knows no line breaks. The width is that of the widest
// line and the height counts each line, empty ones included: "a\n" is two lines high, and an empty
// text is still one line high.
Vec2 SdlRenderer::MeasureText(std::string_view text, float fontSize, bool bold) {
    TTF_Font* font = Font(static_cast<int>(std::lround(fontSize)), bold);
    if (!font) return {};
    float width = 0;
    int lines = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        scratch_.assign(text.substr(start, end - start));
        int w = 0, h = 0;
        if (!scratch_.empty()) TTF_SizeUTF8(font, scratch_.c_str(), &w, &h);
        width = std::max(width, static_cast<float>(w));
        ++lines;
        start = end + 1;
    }
    return {width, static_cast<float>(lines * TTF_FontLineSkip(font))};
}

// Keeps one texture for each live picture, found by address. The weak reference tells a living
// picture from a new one at the same address, and a changed version uploads the pixels again into
// the existing texture. Null means the texture could not be created; opaque is then left
// untouched.
SDL_Texture* SdlRenderer::TextureFor(const platform::PictureRef& picture, bool* opaque) {
    auto it = pictures_.find(picture.get());
    if (it != pictures_.end() && it->second.picture.lock() != picture) {
        // The address was reused by a new picture.
        SDL_DestroyTexture(it->second.texture);
        pictures_.erase(it);
        it = pictures_.end();
    }
    if (it == pictures_.end()) {
        SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, picture->Width(),
                                           picture->Height());
        if (!t) return nullptr;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_UpdateTexture(t, nullptr, picture->Pixels().data(), picture->Width() * 4);
        it = pictures_.emplace(picture.get(), PictureTexture{picture, t, picture->Version(), frame_, AllOpaque(*picture)})
                 .first;
    } else if (it->second.version != picture->Version()) {
        SDL_UpdateTexture(it->second.texture, nullptr, picture->Pixels().data(), picture->Width() * 4);
        it->second.version = picture->Version();
        // New pixels may have gained or lost transparency, and DrawScaledCopy turns blending off
        // on the strength of this flag.
        it->second.opaque = AllOpaque(*picture);
    }
    it->second.lastUsed = frame_;
    if (opaque) *opaque = it->second.opaque;
    return it->second.texture;
}

// Returns a copy of the picture resampled to w by h pixels, so the software renderer need not
// scale on each frame. The pointer is good until a later call replaces or evicts the entry.
const SdlRenderer::ScaledTexture* SdlRenderer::ScaledFor(const platform::PictureRef& picture, int w, int h) {
    uint64_t key = std::hash<const void*>{}(picture.get()) ^ (uint64_t(uint32_t(w)) << 32) ^ (uint64_t(uint32_t(h)) << 12);
    auto it = scaled_.find(key);
    if (it != scaled_.end()) {
        ScaledTexture& t = it->second;
        // The key is only a mix of address and size, so two requests can share it. An entry counts
        // as found only when size, picture and version agree; otherwise it is dropped and made
        // anew.
        if (t.w == w && t.h == h && t.picture.lock() == picture && t.version == picture->Version()) {
            t.lastUsed = frame_;
            return &t;
        }
        scaledBytes_ -= size_t(t.w) * t.h * 4;
        SDL_DestroyTexture(t.texture);
        scaled_.erase(it);
    }
    size_t bytes = size_t(w) * h * 4;
    // Evicts the entry unused for longest until the new copy fits. A 300 by 200 copy counts 240000
    // bytes. When one copy alone exceeds the limit, the loop ends with an empty cache and the copy
    // is made all the same.
    while (scaledBytes_ + bytes > kScaledBytesLimit && !scaled_.empty()) {
        auto oldest = scaled_.begin();
        for (auto i = scaled_.begin(); i != scaled_.end(); ++i)
            if (i->second.lastUsed < oldest->second.lastUsed) oldest = i;
        scaledBytes_ -= size_t(oldest->second.w) * oldest->second.h * 4;
        SDL_DestroyTexture(oldest->second.texture);
        scaled_.erase(oldest);
    }
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!texture) return nullptr;
    ResamplePicture(*picture, w, h, resample_);
    SDL_UpdateTexture(texture, nullptr, resample_.data(), w * 4);
    bool opaque = true;
    for (size_t i = 3; i < resample_.size() && opaque; i += 4) opaque = resample_[i] == 255;
    // Counted only after the texture exists, so a failed creation leaves the total equal to the
    // entries held.
    scaledBytes_ += bytes;
    ScaledTexture& t = scaled_[key];
    t = {picture, picture->Version(), w, h, texture, opaque, frame_};
    return &t;
}

// Frees what belongs to pictures that are gone. Draw calls it before recording anything, when the
// canvas holds no drawing that could point into a sprite removed here.
void SdlRenderer::SweepPictures() {
    for (auto it = sprites_.begin(); it != sprites_.end();) {
        // Sprites made without a picture hold an empty weak reference, which also reads as
        // expired. The age test keeps those still in use: one last used in frame 1000 survives the
        // sweep at 1200 and goes at 1800.
        if (it->second.picture.expired() && it->second.sprite.w > 0 && it->second.lastUsed + 600 < frame_) {
            spriteBytes_ -= it->second.sprite.pixels.size() * 4;
            it = sprites_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (it->second.picture.expired()) {
            SDL_DestroyTexture(it->second.texture);
            it = pictures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns the rendered text from a list ordered by last use, with textIndex_ leading from key to
// list node. Texts are rendered in white and coloured when drawn, so one entry serves every
// colour. Null means that no font, surface or texture could be had.
const SdlRenderer::TextTexture* SdlRenderer::TextFor(std::string_view text, int size, bool bold, int wrap) {
    uint64_t key = std::hash<std::string_view>{}(text) ^ (uint64_t(size) << 40) ^ (uint64_t(bold) << 39) ^
                   (uint64_t(static_cast<uint32_t>(wrap)) << 20);
    auto found = textIndex_.find(key);
    if (found != textIndex_.end()) {
        auto& t = *found->second;
        if (t.size == size && t.bold == bold && t.wrap == wrap && t.text == text) {
            // Splicing moves the node to the front without copying it, so the iterator in
            // textIndex_ and the returned pointer both stay valid.
            texts_.splice(texts_.begin(), texts_, found->second);
            return &t;
        }
        // A hash collision: the newcomer takes the slot.
        SDL_DestroyTexture(t.texture);
        canvas_.Flush();  // recorded text may point into the entry
        texts_.erase(found->second);
        textIndex_.erase(found);
    }
    TTF_Font* font = Font(size, bold);
    if (!font) return nullptr;
    scratch_.assign(text);
    // The wrapped call also breaks at newlines, which the plain one does not; TextQuad therefore
    // passes a width for each text containing one.
    SDL_Surface* surface = wrap > 0 ? TTF_RenderUTF8_Blended_Wrapped(font, scratch_.c_str(), {255, 255, 255, 255}, wrap)
                                    : TTF_RenderUTF8_Blended(font, scratch_.c_str(), {255, 255, 255, 255});
    if (!surface) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    int w = surface->w, h = surface->h;
    std::vector<uint8_t> coverage;
    // The canvas needs only the alpha of the white glyphs, one byte a pixel. If it cannot be read,
    // coverage stays empty and CanvasText leaves the text to SDL.
    if (software_ && surface->format->BytesPerPixel == 4 && surface->format->Amask && SDL_LockSurface(surface) == 0) {
        coverage.resize(size_t(w) * h);
        const SDL_PixelFormat* f = surface->format;
        for (int y = 0; y < h; ++y) {
            // Rows are stepped by the surface's pitch, which may include padding after the last
            // pixel.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < w; ++x) coverage[size_t(y) * w + x] = uint8_t((row[x] & f->Amask) >> f->Ashift);
        }
        SDL_UnlockSurface(surface);
    }
    SDL_FreeSurface(surface);
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    while (texts_.size() >= kTextCacheLimit) {
        SDL_DestroyTexture(texts_.back().texture);
        // Drawing already recorded may read the coverage of the entry about to go, so it has to be
        // carried out before pop_back.
        canvas_.Flush();
        textIndex_.erase(texts_.back().key);
        texts_.pop_back();
    }
    TextTexture made;
    made.key = key;
    made.text = std::string(text);
    made.size = size;
    made.bold = bold;
    made.wrap = wrap;
    made.texture = texture;
    made.w = w;
    made.h = h;
    made.coverage = std::move(coverage);
    texts_.push_front(std::move(made));
    // Taken after push_front, so the index refers to the node in the list and not to the
    // moved-from local.
    textIndex_[key] = texts_.begin();
    return &texts_.front();
}

void SdlRenderer::SetClip(const DrawItem& item) {
    // The canvas keeps its own clip in output pixels, set even when the SDL clip below turns out
    // to be unchanged.
    if (canvasOn_) canvasClip_ = CanvasClipOf(item);
    if (!item.clipped) {
        if (clipOn_) SDL_RenderSetClipRect(renderer_, nullptr);
        clipOn_ = false;
        return;
    }
    // Flips y, since SDL counts from the top: with a reference height of 1080, a clip whose upper
    // edge is at 900 starts at row 180.
    SDL_Rect r{static_cast<int>(std::floor(item.clip.min.x)), static_cast<int>(std::floor(reference_.y - item.clip.max.y)),
               static_cast<int>(std::ceil(item.clip.Size().x)), static_cast<int>(std::ceil(item.clip.Size().y))};
    if (clipOn_ && r.x == clip_.x && r.y == clip_.y && r.w == clip_.w && r.h == clip_.h) return;
    // An empty clip rect would mean "no clip" to SDL; keep one pixel off screen.
    if (r.w <= 0 || r.h <= 0) r = {-10, -10, 1, 1};
    SDL_RenderSetClipRect(renderer_, &r);
    clip_ = r;
    clipOn_ = true;
}

PixelRect SdlRenderer::CanvasClipOf(const DrawItem& item) const {
    if (!item.clipped) return viewport_;
    // The upper left corner is rounded down and the lower right one up, so a pixel the clip covers
    // in part is still drawn.
    Vec2 a = ToOutput({item.clip.min.x, item.clip.max.y}), b = ToOutput({item.clip.max.x, item.clip.min.y});
    return viewport_.Intersect({int(std::floor(a.x)), int(std::floor(a.y)), int(std::ceil(b.x)), int(std::ceil(b.y))});
}

// Draws a textured or plain rectangle through SDL. Axis-aligned ones use a rectangle copy, the
// others two triangles. The local space has y up while uv runs down from the top of the picture.
void SdlRenderer::Quad(SDL_Texture* texture, const Affine& world, const Rect& local, Rect uv, SDL_Color color) {
    SdlDraws();
    if (AxisAligned(world)) {
        SDL_FPoint a = ToScreen(world.Apply({local.min.x, local.max.y}));
        SDL_FPoint b = ToScreen(world.Apply({local.max.x, local.min.y}));
        SDL_FRect dst{a.x, a.y, b.x - a.x, b.y - a.y};
        if (!texture) {
            SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
            SDL_RenderFillRectF(renderer_, &dst);
            return;
        }
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        // Turns the 0 to 1 range of uv into texture pixels: 0.25 to 0.75 of a 64 pixel wide
        // texture starts at 16 and is 32 wide.
        SDL_Rect src{static_cast<int>(std::lround(uv.min.x * tw)), static_cast<int>(std::lround(uv.min.y * th)),
                     static_cast<int>(std::lround(uv.Size().x * tw)), static_cast<int>(std::lround(uv.Size().y * th))};
        SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(texture, color.a);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_RenderCopyF(renderer_, texture, &src, &dst);
        return;
    }
    vertices_.clear();
    const Vec2 corners[4] = {{local.min.x, local.min.y}, {local.min.x, local.max.y}, local.max, {local.max.x, local.min.y}};
    // In the order of corners: lower left, upper left, upper right, lower right. The lower corners
    // take uv.max.y because the picture's last row is at the bottom.
    const SDL_FPoint tex[4] = {{uv.min.x, uv.max.y}, {uv.min.x, uv.min.y}, {uv.max.x, uv.min.y}, {uv.max.x, uv.max.y}};
    for (int i = 0; i < 4; ++i) vertices_.push_back({ToScreen(world.Apply(corners[i])), color, tex[i]});
    static const int kQuad[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, vertices_.data(), 4, kQuad, 6);
}

// Tries the paths from cheapest to most general: the canvas, then a resampled copy, then a plain
// quad. Partly filled images become a clipped canvas picture or a polygon of triangles.
void SdlRenderer::DrawImage(const DrawItem& item) {
    SDL_Color color = ToSdl(item.color);
    if (color.a == 0) return;
    SDL_Texture* texture = item.picture ? TextureFor(item.picture) : nullptr;
    Rect r = item.local;
    if (item.preserveAspect && item.picture && item.picture->Width() > 0 && item.picture->Height() > 0) {
        float aspect = float(item.picture->Width()) / float(item.picture->Height());
        Vec2 size = r.Size(), c = r.Center();
        // Shrinks the side that is too long for the picture and keeps the centre. A square picture
        // in a 200 by 100 box gets 100 by 100, with 50 free on either side. The lower bound on
        // size.y avoids a division by zero.
        if (size.x / std::max(size.y, 1e-6f) > aspect) size.x = size.y * aspect;
        else size.y = size.x / aspect;
        r = {c - size * 0.5f, c + size * 0.5f};
    }
    Vec2 size = r.Size();
    if (size.x <= 0 || size.y <= 0) return;
    // A bar filled to 1 or more is just the whole picture. A full radial fill still goes through
    // the polygon below.
    if (item.fillMethod == platform::Image::FillMethod::None ||
        (item.fillAmount >= 1 && item.fillMethod != platform::Image::FillMethod::Radial360)) {
        if (canvasOn_ && CanvasImage(item, r, color)) return;
        if (texture && DrawScaledCopy(item, r, color)) return;
        Quad(texture, item.world, r, {{0, 0}, {1, 1}}, color);
        return;
    }
    platform::Image::FillShape(r, item.fillMethod, item.fillOrigin, item.fillClockwise, item.fillAmount, shape_);
    if (shape_.size() < 3) return;
    // A bar filled along an axis is its picture cut by a rectangle: the
    // canvas draws it clipped, so it stays within a partial frame.
    if (canvasOn_ && CanvasBarFill(item)) {
        // BarFillPixels reads shape_, so it must follow FillShape. The picture keeps its full size
        // and only the clip shrinks: a quarter of a 200 pixel bar shows 50 pixels of the
        // unsqueezed picture.
        PixelRect bar = BarFillPixels(item, r);
        PixelRect kept = canvasClip_;
        canvasClip_ = canvasClip_.Intersect(bar);
        bool drawn = bar.Empty() || CanvasImage(item, r, color);
        // Put back before either way out, because the polygon path and the following steps share
        // this clip.
        canvasClip_ = kept;
        if (drawn) return;
    }
    vertices_.clear();
    indices_.clear();
    for (Vec2 p : shape_) {
        // Each point of the shape takes the uv it has within the full rectangle, so the picture is
        // cut and not stretched. The top edge gives v = 0 and the bottom edge v = 1.
        SDL_FPoint uv{(p.x - r.min.x) / size.x, 1 - (p.y - r.min.y) / size.y};
        vertices_.push_back({ToScreen(item.world.Apply(p)), color, uv});
    }
    // A radial shape is a fan around its first point: five points give the triangles 0-1-2, 0-2-3
    // and 0-3-4. The other shapes are drawn as a quadrilateral of points 0 to 3.
    bool fan = item.fillMethod == platform::Image::FillMethod::Radial360;
    int n = static_cast<int>(vertices_.size());
    if (fan) {
        for (int i = 1; i + 1 < n; ++i) indices_.insert(indices_.end(), {0, i, i + 1});
    } else {
        indices_.insert(indices_.end(), {0, 1, 2, 0, 2, 3});
    }
    SdlDraws();
    SDL_RenderGeometry(renderer_, texture, vertices_.data(), n, indices_.data(), static_cast<int>(indices_.size()));
}

// The software renderer's fast path: an axis-aligned picture drawn at a size
// other than its own goes through a copy resampled to that pixel size, and
// opaque pictures are copied without blending.
bool SdlRenderer::DrawScaledCopy(const DrawItem& item, const Rect& local, SDL_Color color) {
    // A false result means nothing was drawn, and DrawImage goes on to Quad.
    if (!software_ || !AxisAligned(item.world)) return false;
    SDL_FPoint a = ToScreen(item.world.Apply({local.min.x, local.max.y}));
    SDL_FPoint b = ToScreen(item.world.Apply({local.max.x, local.min.y}));
    float scaleX = 1, scaleY = 1;
    // ToScreen gives logical pixels; the scale turns them into output pixels. At a scale of 2/3 a
    // picture 300 wide needs a copy of 200.
    SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
    int w = static_cast<int>(std::lround((b.x - a.x) * scaleX));
    int h = static_cast<int>(std::lround((b.y - a.y) * scaleY));
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return false;
    bool opaque = false;
    SDL_Texture* texture = nullptr;
    if (w == item.picture->Width() && h == item.picture->Height()) {
        texture = TextureFor(item.picture, &opaque);
    } else {
        const ScaledTexture* scaled = ScaledFor(item.picture, w, h);
        if (!scaled) return false;
        texture = scaled->texture;
        opaque = scaled->opaque;
    }
    if (!texture) return false;
    // Place the copy on whole output pixels so the renderer takes its
    // unscaled blit.
    float x = std::round(a.x * scaleX) / scaleX, y = std::round(a.y * scaleY) / scaleY;
    // Back in logical units for SDL. At a scale of 2/3, a left edge at 100 lies at output 66.67,
    // is rounded to 67 and is passed as 100.5, which lands exactly on pixel 67.
    SDL_FRect dst{x, y, float(w) / scaleX, float(h) / scaleY};
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    // Copying without blending is right only if neither the picture nor the item's colour lets
    // anything through.
    SDL_SetTextureBlendMode(texture, opaque && color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SdlDraws();
    SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
    return true;
}

// Where a text's picture lands in the item's local space (it may overflow
// the item's box), and the picture.
// `wrap`, when given, carries the wrap width measured earlier in the frame
// (negative: not yet), so a text is measured once a frame.
bool SdlRenderer::TextQuad(const DrawItem& item, std::string_view text, const TextTexture*& t, Rect& quad, int* known) {
    // False means there is nothing to draw, or no rendered text to be had; callers then skip the
    // text.
    if (text.empty() || item.fontSize <= 0) return false;
    Vec2 box = item.local.Size();
    // Zero stands for measured and unwrapped, a positive number for the wrap width. Half a pixel
    // of slack keeps rounding from wrapping a text that fits: in a box 300 wide, a line of 300.4
    // stays whole and one of 310 wraps at 300.
    int wrap = known && *known >= 0 ? *known : 0;
    if ((!known || *known < 0) &&
        (text.find('\n') != std::string_view::npos || MeasureText(text, float(item.fontSize), item.bold).x > box.x + 0.5f))
        wrap = std::max(1, static_cast<int>(std::floor(box.x)));
    if (known) *known = wrap;
    t = TextFor(text, item.fontSize, item.bold, wrap);
    if (!t) return false;
    float across = platform::AnchorAcross(item.alignment), down = platform::AnchorDown(item.alignment);
    // The free space is shared out by the anchor: a text 80 wide in a box of 200 starts 60 in when
    // across is 0.5. If the text is wider than the box the free space is negative and the text
    // sticks out.
    float x0 = item.local.min.x + (box.x - float(t->w)) * across;
    float top = item.local.max.y - (box.y - float(t->h)) * down;
    // Whole coordinates keep glyph pixels on output pixels when the item is drawn unscaled at a
    // whole position.
    quad = Rect{{std::round(x0), std::round(top) - float(t->h)}, {std::round(x0) + float(t->w), std::round(top)}};
    return true;
}

void SdlRenderer::DrawText(const DrawItem& item, std::string_view text, int* wrap) {
    SDL_Color color = ToSdl(item.color);
    if (color.a == 0) return;
    const TextTexture* t = nullptr;
    Rect quad;
    if (!TextQuad(item, text, t, quad, wrap)) return;
    if (canvasOn_ && CanvasText(item, *t, quad, color)) return;
    Quad(t->texture, item.world, quad, {{0, 0}, {1, 1}}, color);
}

// Draws one frame into the renderer's target; presenting it is left to the caller. The order
// matters: BeginCanvas sets the viewport and scale that PlanPartialFrame uses to trace the items,
// and the plan decides how much is cleared and drawn.
void SdlRenderer::Draw(const platform::DrawList& list, platform::Color clear) {
    ++frame_;
    if (frame_ % 600 == 0) SweepPictures();
    BeginCanvas();
    partial_ = PlanPartialFrame(list);
    if (partial_) {
        ++partialFrames_;
        // Only the dirty area is drawn: cleared there (unless an opaque
        // picture covers the window), then every item that reaches it.
        Touch();
        if (list.Items().empty() || !HidesClear(list.Items().front()))
            canvas_.Clip(dirty_), canvas_.Fill(dirty_, Tint::Of(Uint8(clear.r * 255), Uint8(clear.g * 255),
                                                                   Uint8(clear.b * 255), 255));
    } else if (list.Items().empty() || !HidesClear(list.Items().front())) {
        SDL_SetRenderDrawColor(renderer_, Uint8(clear.r * 255), Uint8(clear.g * 255), Uint8(clear.b * 255), 255);
        SDL_RenderClear(renderer_);
        SdlDraws();
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    const auto& items = list.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        // When nothing changed dirty_ is empty, so each item is skipped here and the surface stays
        // as it is.
        if (partial_ && traces_[i].bounds.Intersect(dirty_).Empty()) continue;
        SetClip(item);
        // Pixels outside the dirty area already hold the last frame. Drawing a translucent item
        // there again would blend it twice.
        if (partial_) canvasClip_ = canvasClip_.Intersect(dirty_);
        if (item.kind == DrawItem::Kind::Image) DrawImage(item);
        else DrawText(item, list.TextOf(item), i < traces_.size() ? &traces_[i].wrap : nullptr);
    }
    // The canvas records its drawing; it has to reach the surface before the caller presents or
    // reads the picture back.
    canvas_.Flush();
    if (clipOn_) SDL_RenderSetClipRect(renderer_, nullptr);
    clipOn_ = false;
    // The surface now holds this frame: the next one may build on it.
    lastTraces_.swap(traces_);
    // Null after a frame without the canvas, so the next canvas frame cannot match it and is drawn
    // whole.
    tracedPixels_ = canvasOn_ ? checkedPixels_ : nullptr;
}

// Notes for each item a digest of its look and the output pixels it can touch. PlanPartialFrame
// compares these by position in the list with those of the last frame.
void SdlRenderer::TraceItems(const platform::DrawList& list) {
    traces_.resize(list.Items().size());
    for (size_t i = 0; i < list.Items().size(); ++i) {
        const DrawItem& item = list.Items()[i];
        ItemTrace& trace = traces_[i];
        trace.digest = platform::FramePacer::ItemDigest(list, item);
        // TextQuad fills this in below and DrawText reads it later in the same frame.
        trace.wrap = -1;
        Rect local = item.local;
        if (item.kind == DrawItem::Kind::Text) {
            const TextTexture* t = nullptr;
            Rect quad;
            // A text may be wider or taller than its box, so the bounds take in both. Otherwise a
            // change would leave the overhanging glyphs of the old text behind.
            if (TextQuad(item, list.TextOf(item), t, quad, &trace.wrap))
                local = {{std::min(local.min.x, quad.min.x), std::min(local.min.y, quad.min.y)},
                         {std::max(local.max.x, quad.max.x), std::max(local.max.y, quad.max.y)}};
        }
        // Once an item is turned, any corner can be the outermost one, so all four are looked at.
        // The start values lie beyond real coordinates, so the first corner replaces them.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (Vec2 corner : {local.min, local.max, Vec2{local.min.x, local.max.y}, Vec2{local.max.x, local.min.y}}) {
            Vec2 p = ToOutput(item.world.Apply(corner));
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        // Two pixels of margin for the soft rims and rounding of every path.
        PixelRect bounds{int(std::floor(x0)) - 2, int(std::floor(y0)) - 2, int(std::ceil(x1)) + 2, int(std::ceil(y1)) + 2};
        trace.bounds = bounds.Intersect(CanvasClipOf(item));
    }
}

bool SdlRenderer::CanvasBarFill(const DrawItem& item) {
    using platform::Image;
    // DrawImage and NeedsSdl both ask this, so the plan and the drawing agree on which bars the
    // canvas can cut.
    return (item.fillMethod == Image::FillMethod::Horizontal || item.fillMethod == Image::FillMethod::Vertical) &&
           !item.preserveAspect && AxisAligned(item.world) && item.world.a > 0 && item.world.d > 0;
}

// The output pixels of the filled part of a bar (FillShape's rectangle).
PixelRect SdlRenderer::BarFillPixels(const DrawItem& item, const Rect& local) {
    // Reads the points FillShape left in shape_, which must not be empty; DrawImage returns
    // earlier if there are fewer than three.
    float x0 = shape_[0].x, y0 = shape_[0].y, x1 = x0, y1 = y0;
    for (Vec2 p : shape_) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    (void)local;
    Vec2 a = ToOutput(item.world.Apply({x0, y1})), b = ToOutput(item.world.Apply({x1, y0}));
    return {int(std::lround(a.x)), int(std::lround(a.y)), int(std::lround(b.x)), int(std::lround(b.y))};
}

// Items drawn through SDL follow its clip in logical pixels, which does not
// fall on output pixels at every scale: they force a whole frame.
bool SdlRenderer::NeedsSdl(const DrawItem& item) {
    using platform::Image;
    // The canvas draws only upright text; a turned one goes through SDL.
    if (item.kind == DrawItem::Kind::Text) return !AxisAligned(item.world) || item.world.a <= 0 || item.world.d <= 0;
    if (item.fillMethod != Image::FillMethod::None &&
        (item.fillAmount < 1 || item.fillMethod == Image::FillMethod::Radial360))
        return !CanvasBarFill(item);
    // Pictures too large for the canvas's sprites.
    Vec2 size = item.local.Size();
    // hypot gives the drawn length of a local axis even when it is turned: with a = 3 and b = 4 a
    // width of 1000 becomes 5000, past the limit at an output scale of 1. The limit is the one
    // CanvasImage applies.
    return std::hypot(item.world.a, item.world.b) * size.x * scaleX_ > 4096 ||
           std::hypot(item.world.c, item.world.d) * size.y * scaleY_ > 4096;
}

// Decides whether this frame can be built on the last one. True leaves the area to redraw in
// dirty_, which is empty if nothing changed; false asks for a whole frame.
bool SdlRenderer::PlanPartialFrame(const platform::DrawList& list) {
    if (!canvasOn_) {
        traces_.clear();
        lastTraces_.clear();
        tracedPixels_ = nullptr;
        return false;
    }
    TraceItems(list);
    // The last frame is of use only if the same pixel memory still holds it. Items are paired by
    // index, so a changed count rules out the comparison.
    if (tracedPixels_ != checkedPixels_ || lastTraces_.size() != traces_.size()) return false;
    PixelRect dirty;
    bool any = false;
    // Grows a single rectangle around the changes. Two changes at x 0 to 10 and 90 to 100 give 0
    // to 100, including the unchanged part between them.
    auto add = [&](const PixelRect& r) {
        if (r.Empty()) return;
        dirty = any ? PixelRect{std::min(dirty.x0, r.x0), std::min(dirty.y0, r.y0), std::max(dirty.x1, r.x1),
                                std::max(dirty.y1, r.y1)}
                    : r;
        any = true;
    };
    // A changed item adds both its old and its new bounds: the old place must be painted over and
    // the new one drawn.
    for (size_t i = 0; i < traces_.size(); ++i)
        if (traces_[i].digest != lastTraces_[i].digest) add(lastTraces_[i].bounds), add(traces_[i].bounds);
    dirty = dirty.Intersect(viewport_);
    if (!any || dirty.Empty()) {
        // Nothing moved: the surface already shows this frame.
        dirty_ = PixelRect{};
        return true;
    }
    // Above half of the viewport a whole frame is drawn instead. In 1920 by 1080, an area of 1000
    // by 1000 is still partial, while 1100 by 1000 is not.
    long long area = (long long)(dirty.x1 - dirty.x0) * (dirty.y1 - dirty.y0);
    long long whole = (long long)(viewport_.x1 - viewport_.x0) * (viewport_.y1 - viewport_.y0);
    if (area * 2 > whole) return false;
    // Unchanged items count as well, since those reaching into the dirty area are drawn again.
    for (size_t i = 0; i < traces_.size(); ++i)
        if (!traces_[i].bounds.Intersect(dirty).Empty() && NeedsSdl(list.Items()[i])) return false;
    dirty_ = dirty;
    return true;
}

// Returns the picture at w by h pixels in the canvas's own format, or a white sprite for a null
// picture. Entries are checked against picture, size and version as in ScaledFor. A null picture
// has version 0 and matches an empty weak reference.
const Sprite* SdlRenderer::SpriteFor(const platform::PictureRef& picture, int w, int h) {
    const void* id = picture.get();
    uint64_t key = std::hash<const void*>{}(id) ^ (uint64_t(uint32_t(w)) << 32) ^ (uint64_t(uint32_t(h)) << 12);
    uint32_t version = picture ? picture->Version() : 0;
    auto it = sprites_.find(key);
    if (it != sprites_.end()) {
        SpriteEntry& e = it->second;
        if (e.sprite.w == w && e.sprite.h == h && e.picture.lock() == picture && e.version == version) {
            e.lastUsed = frame_;
            return &e.sprite;
        }
        canvas_.Flush();  // recorded drawing may point to the old sprite
        spriteBytes_ -= e.sprite.pixels.size() * 4;
        sprites_.erase(it);
    }
    // Leaves a border of one zero pixel around the picture: 100 by 50 is stored as 102 by 52,
    // which is 21216 bytes.
    size_t bytes = size_t(w + 2) * size_t(h + 2) * 4;
    // Eviction frees pixels that recorded drawing may point to. One flush before the loop is
    // enough, because nothing is recorded inside it.
    if (spriteBytes_ + bytes > kScaledBytesLimit) canvas_.Flush();
    while (spriteBytes_ + bytes > kScaledBytesLimit && !sprites_.empty()) {
        auto oldest = sprites_.begin();
        for (auto i = sprites_.begin(); i != sprites_.end(); ++i)
            if (i->second.lastUsed < oldest->second.lastUsed) oldest = i;
        spriteBytes_ -= oldest->second.sprite.pixels.size() * 4;
        sprites_.erase(oldest);
    }
    SpriteEntry& e = sprites_[key];
    e.picture = picture;
    e.version = version;
    e.lastUsed = frame_;
    Sprite& sprite = e.sprite;
    sprite.w = w;
    sprite.h = h;
    sprite.pixels.assign(bytes / 4, 0);
    sprite.opaque = true;
    if (picture) ResamplePicture(*picture, w, h, resample_);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = sprite.pixels.data() + size_t(y + 1) * sprite.Stride() + 1;
        for (int x = 0; x < w; ++x) {
            if (!picture) {
                row[x] = 0xffffffff;
                continue;
            }
            const uint8_t* p = resample_.data() + (size_t(y) * w + x) * 4;
            // Colours are stored already multiplied by their alpha. The opaque flag falls at the
            // first pixel whose alpha is below 255 and stays down.
            row[x] = Premultiply(p[0], p[1], p[2], p[3]);
            sprite.opaque = sprite.opaque && p[3] == 255;
        }
    }
    sprite.FindSolidRuns();
    spriteBytes_ += bytes;
    return &sprite;
}

// The canvas draws into the window surface only once it is known to be what
// the software renderer draws into: a marked pixel written there must read
// back through the renderer.
bool SdlRenderer::SurfaceIsTarget(SDL_Surface* surface) {
    // Goes ahead of the direct writes to the surface, as before other canvas drawing.
    Touch();
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w < 2 || h < 1) return false;
    auto* centre = static_cast<uint32_t*>(surface->pixels) + size_t(h / 2) * (surface->pitch / 4) + w / 2;
    const uint32_t kept[2] = {centre[0], centre[1]};
    // Two different neighbouring marks make it unlikely that ordinary picture content passes for
    // them. The comparison ignores the top byte, which the surface may not keep.
    const uint32_t mark[2] = {0x00a1b2c3, 0x003c2b1a};
    centre[0] = mark[0];
    centre[1] = mark[1];
    // The whole read-back is searched rather than one position, because the rectangle SDL returns
    // may begin elsewhere than the surface does. Unfilled entries stay zero and cannot match.
    std::vector<uint32_t> back(size_t(w) * h);
    bool found = false;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, back.data(), w * 4) == 0)
        for (size_t i = 0; i + 1 < back.size() && !found; ++i)
            found = (back[i] & 0xffffff) == mark[0] && (back[i + 1] & 0xffffff) == mark[1];
    // The picture's own pixels come back whether or not the marks were found.
    centre[0] = kept[0];
    centre[1] = kept[1];
    return found;
}

void SdlRenderer::BeginCanvas() {
    // Stays false on each early return below, and the frame is then drawn entirely by SDL.
    canvasOn_ = false;
    sdlPending_ = true;  // the frame's clear
    // With a render target set, SDL draws into a texture and not into the window surface.
    if (!software_ || SDL_GetRenderTarget(renderer_)) return;
    SDL_Window* window = SDL_RenderGetWindow(renderer_);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    int w = 0, h = 0;
    if (!surface || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
    const SDL_PixelFormat* f = surface->format;
    // The canvas writes 32-bit words with red, green and blue from the third byte down, straight
    // into memory. Another layout, a size other than the output's or a surface that needs locking
    // rules it out.
    if (f->BytesPerPixel != 4 || f->Rmask != 0xff0000 || f->Gmask != 0xff00 || f->Bmask != 0xff ||
        (f->Amask != 0 && f->Amask != 0xff000000) || surface->w != w || surface->h != h || SDL_MUSTLOCK(surface))
        return;
    // The check reads back the whole output, so its answer is kept until the surface, its memory
    // or the size changes.
    if (surface != checkedSurface_ || surface->pixels != checkedPixels_ || w != checkedW_ || h != checkedH_) {
        surfaceIsTarget_ = SurfaceIsTarget(surface);
        checkedSurface_ = surface;
        checkedPixels_ = surface->pixels;
        checkedW_ = w;
        checkedH_ = h;
    }
    if (!surfaceIsTarget_) return;
    SDL_Rect vp{};
    SDL_RenderGetViewport(renderer_, &vp);
    SDL_RenderGetScale(renderer_, &scaleX_, &scaleY_);
    // SDL keeps the logical viewport in whole logical pixels, rounded down
    // (1080 / (2/3) comes out as 1079), so the output edges are rounded
    // outwards: the last row and column of the window are drawn too.
    viewport_ = PixelRect{int(std::floor(vp.x * scaleX_ + 1e-3f)), int(std::floor(vp.y * scaleY_ + 1e-3f)),
                          int(std::ceil((vp.x + vp.w) * scaleX_ - 1e-3f)), int(std::ceil((vp.y + vp.h) * scaleY_ - 1e-3f))}
                    .Intersect({0, 0, w, h});
    outputW_ = w;
    outputH_ = h;
    // The pitch is in bytes and the canvas counts in pixels of four bytes.
    canvas_.Target(static_cast<uint32_t*>(surface->pixels), surface->pitch / 4, w, h);
    canvasClip_ = viewport_;
    canvasOn_ = true;
}

// An opaque picture drawn by the canvas over every pixel of the window
// leaves nothing of the clear to see. Letterboxed windows keep their clear:
// the bars lie outside the viewport the canvas draws into.
bool SdlRenderer::HidesClear(const DrawItem& item) {
    using platform::Image;
    if (!canvasOn_ || item.kind != DrawItem::Kind::Image || !item.picture || item.preserveAspect ||
        !AxisAligned(item.world))
        return false;
    if (item.fillMethod != Image::FillMethod::None && (item.fillAmount < 1 || item.fillMethod == Image::FillMethod::Radial360))
        return false;
    SDL_Color c = ToSdl(item.color);
    if (c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255) return false;
    const PixelRect window{0, 0, outputW_, outputH_};
    const PixelRect clip = CanvasClipOf(item);
    // The item's clip must reach all four edges of the window, not just those of the viewport.
    if (clip.x0 != 0 || clip.y0 != 0 || clip.x1 != outputW_ || clip.y1 != outputH_) return false;
    const Rect& local = item.local;
    Vec2 a = ToOutput(item.world.Apply({local.min.x, local.max.y})), b = ToOutput(item.world.Apply({local.max.x, local.min.y}));
    int x = int(std::lround(a.x)), y = int(std::lround(a.y));
    int w = int(std::lround(b.x - a.x)), h = int(std::lround(b.y - a.y));
    // The picture has to start at or before the upper left pixel and end at or after the lower
    // right one.
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || x > 0 || y > 0 || x + w < window.x1 || y + h < window.y1) return false;
    // Asks with the size CanvasImage will use, so the sprite made here is found in the cache when
    // the item is drawn.
    const Sprite* sprite = SpriteFor(item.picture, w, h);
    return sprite && sprite->opaque;
}

// True means the item is dealt with, including when it is too small to show. False leaves it to
// SDL, for a size above the limit or a missing sprite.
bool SdlRenderer::CanvasImage(const DrawItem& item, const Rect& local, SDL_Color color) {
    const Affine& m = item.world;
    const Tint tint = Tint::Of(color.r, color.g, color.b, color.a);
    canvas_.Clip(canvasClip_);
    if (AxisAligned(m)) {
        Vec2 a = ToOutput(m.Apply({local.min.x, local.max.y})), b = ToOutput(m.Apply({local.max.x, local.min.y}));
        int x = int(std::lround(a.x)), y = int(std::lround(a.y));
        if (!item.picture) {
            Touch();
            // Both edges are rounded on their own, so neighbouring fills meet: 0 to 10.4 and 10.4
            // to 20 become 0 to 10 and 10 to 20.
            canvas_.Fill({x, y, int(std::lround(b.x)), int(std::lround(b.y))}, tint);
            return true;
        }
        // The size comes from the unrounded difference, so a moving picture keeps one sprite.
        // Edges 10.3 and 20.6 give 10, and after a shift of 0.3 still 10; rounding each edge first
        // would give 11 and then 10.
        int w = int(std::lround(b.x - a.x)), h = int(std::lround(b.y - a.y));
        if (w <= 0 || h <= 0) return true;
        if (w > 4096 || h > 4096) return false;
        const Sprite* sprite = SpriteFor(item.picture, w, h);
        if (!sprite) return false;
        Touch();
        canvas_.Blit(*sprite, x, y, tint);
        return true;
    }
    // Turned or mirrored: sample the picture at its drawn size through the
    // inverse of output pixel -> local point.
    Vec2 size = local.Size();
    int w = int(std::lround(std::hypot(m.a, m.b) * size.x * scaleX_));
    int h = int(std::lround(std::hypot(m.c, m.d) * size.y * scaleY_));
    // A zero determinant means the item is flattened to a line or a point: it shows nothing and
    // has no inverse map.
    if (w <= 0 || h <= 0 || m.Determinant() == 0) return true;
    if (w > 4096 || h > 4096) return false;
    const Sprite* sprite = SpriteFor(item.picture, w, h);
    if (!sprite) return false;
    InverseMap map = InverseMapFor(m, local, w, h, reference_.y, scaleX_, scaleY_, viewport_.x0, viewport_.y0);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Vec2 corner : {local.min, local.max, Vec2{local.min.x, local.max.y}, Vec2{local.max.x, local.min.y}}) {
        Vec2 p = ToOutput(m.Apply(corner));
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    // One pixel of margin for the soft rim, which stays within the two pixels TraceItems allows. A
    // wider rim here would need a wider margin there.
    PixelRect bounds{int(std::floor(x0)) - 1, int(std::floor(y0)) - 1, int(std::ceil(x1)) + 1, int(std::ceil(y1)) + 1};
    Touch();
    canvas_.Turned(*sprite, map, bounds, tint);
    return true;
}

// Axis-aligned text; turned text stays with SDL. In a scaled window the
// coverage is resampled once to the drawn size (area average), as pictures are.
bool SdlRenderer::CanvasText(const DrawItem& item, const TextTexture& text, const Rect& quad, SDL_Color color) {
    // True means the text is dealt with; false sends it to Quad with its SDL texture.
    const Affine& m = item.world;
    if (text.coverage.empty() || !AxisAligned(m) || m.a <= 0 || m.d <= 0) return false;
    Vec2 a = ToOutput(m.Apply({quad.min.x, quad.max.y})), b = ToOutput(m.Apply({quad.max.x, quad.min.y}));
    const uint8_t* coverage = text.coverage.data();
    int w = text.w, h = text.h;
    // At a combined scale of 1 the glyphs are used as rendered. At 2/3 a text of 90 by 24 is
    // brought to 60 by 16 first.
    if (std::abs(m.a * scaleX_ - 1) > 1e-3f || std::abs(m.d * scaleY_ - 1) > 1e-3f) {
        w = int(std::lround(b.x - a.x));
        h = int(std::lround(b.y - a.y));
        if (w <= 0 || h <= 0) return true;
        if (w > 4096 || h > 4096) return false;
        const TextTexture& cached = text;
        if (cached.scaledW != w || cached.scaledH != h) {
            ScaleCoverage(text.coverage.data(), text.w, text.h, w, h, cached.scaledCoverage);
            cached.scaledW = w;
            cached.scaledH = h;
        }
        coverage = cached.scaledCoverage.data();
    }
    Touch();
    canvas_.Clip(canvasClip_);
    canvas_.Mask(coverage, w, h, w, int(std::lround(a.x)), int(std::lround(a.y)), Tint::Of(color.r, color.g, color.b, color.a));
    return true;
}

} // namespace backend
