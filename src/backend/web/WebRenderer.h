#pragma once
// WebRenderer: draws the engine's draw list into a frame of our own pixels
// with the desktop's software canvas, in the byte order of the page's 2D
// canvas (R, G, B, A), which the page copies as it is. The reference resolution is scaled to the frame's size.
// Pictures are resampled once to the pixel size they are drawn at, turned
// ones drawn by inverse mapping, partial fills cut by the fill polygon, and
// texts rasterised at their reference size and scaled with the frame, as
// the desktop does. Caches are keyed by picture and dropped once it is gone.
//
// A frame is drawn again only where the list differs from the last one (each
// item's digest and the pixels it can reach), unless that is most of it;
// Draw says which part changed so the page copies only that.

#include "backend/sdl/SoftwareCanvas.h"
#include "backend/web/TextRaster.h"
#include "platform/Math.h"
#include "platform/Picture.h"
#include "platform/ui/DrawList.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace web {

class WebRenderer {
public:
    explicit WebRenderer(platform::Vec2 referenceSize = {1920, 1080});

    TextRaster& Text() { return text_; }
    void Resize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    // Returns the part of the frame drawn (empty: nothing changed).
    backend::PixelRect Draw(const platform::DrawList& list, platform::Color clear);
    // The next frame is drawn whole.
    void ForgetLastFrame() { lastTraces_.clear(); }
    // Measurements are kept (the layout and every frame ask again for the same texts).
    platform::Vec2 MeasureText(std::string_view text, float size, bool bold);

    static constexpr size_t kTextCacheLimit = 512;

private:
    struct SpriteEntry {
        std::weak_ptr<const platform::Picture> picture;
        uint32_t version = 0;
        backend::Sprite sprite;
        uint64_t lastUsed = 0;
    };
    struct CachedText {
        uint64_t key = 0;
        std::string text;
        int size = 0, wrap = 0;
        bool bold = false;
        TextMask mask;
        mutable std::vector<uint8_t> scaled;
        mutable int scaledW = 0, scaledH = 0;
    };

    struct ItemTrace {
        uint64_t digest = 0;
        backend::PixelRect bounds;
    };
    void TraceItems(const platform::DrawList& list);
    backend::PixelRect PlanFrame();
    bool PlaceText(const platform::DrawItem& item, std::string_view text, const CachedText*& cached, platform::Rect& quad);

    platform::Vec2 ToOutput(platform::Vec2 world) const {
        return {world.x * scaleX_, (reference_.y - world.y) * scaleY_};
    }
    backend::PixelRect ClipOf(const platform::DrawItem& item) const;
    const backend::Sprite* SpriteFor(const platform::PictureRef& picture, int w, int h);
    const CachedText* TextFor(std::string_view text, int size, bool bold, int wrap);
    void DrawImage(const platform::DrawItem& item);
    void DrawPicture(const platform::DrawItem& item, const platform::Rect& local, backend::Tint tint);
    void DrawFill(const platform::DrawItem& item, const platform::Rect& local, backend::Tint tint);
    void DrawText(const platform::DrawItem& item, std::string_view text);
    void Sweep();

    platform::Vec2 reference_;
    int width_ = 0, height_ = 0;
    float scaleX_ = 1, scaleY_ = 1;
    std::vector<uint32_t> pixels_;
    backend::SoftwareCanvas canvas_;
    TextRaster text_;
    uint64_t frame_ = 0;
    std::unordered_map<uint64_t, SpriteEntry> sprites_;
    std::list<CachedText> texts_;  // most recently used first
    std::unordered_map<uint64_t, std::list<CachedText>::iterator> textIndex_;
    std::vector<uint8_t> resample_;
    std::vector<platform::Vec2> shape_;
    backend::Sprite cut_;
    std::vector<ItemTrace> traces_, lastTraces_;
    struct Measured {
        std::string text;
        float size = 0;
        bool bold = false;
        platform::Vec2 extent;
    };
    std::unordered_map<uint64_t, Measured> measured_;
    static constexpr size_t kMeasuredLimit = 4096;
};

} // namespace web
