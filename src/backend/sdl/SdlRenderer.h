#pragma once
// SdlRenderer: draws the engine's draw list with an SDL renderer in the
// reference resolution (y flipped: the engine's y points up, SDL's down).
// Images become textured quads, fill shapes and rotated or scaled quads go
// through triangle geometry; an image without a picture is a plain colour
// quad. Pictures are uploaded once and again when their version changes;
// textures are keyed by picture and dropped once the picture is gone. Texts
// are rendered white with the font library and tinted when drawn, cached per
// (size, weight, wrap width, text) with a bound on the number kept (least
// recently used go first). RectMask clips become the renderer's clip rect.
// After warm-up a steady frame allocates nothing.
//
// With the software renderer drawing into the window's own surface, pictures,
// colour quads and unscaled texts are drawn by SoftwareCanvas straight into
// that surface (turned quads included); SDL keeps the clear, fill shapes and
// anything the canvas cannot take, flushed before each direct write so the
// order of the list holds.
//
// It also measures text for the layout (the engine's text measurer hook).

#include "backend/sdl/SoftwareCanvas.h"
#include "platform/Math.h"
#include "platform/Picture.h"
#include "platform/ui/DrawList.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace backend {

class SdlRenderer {
public:
    SdlRenderer(SDL_Renderer* renderer, platform::Vec2 referenceSize);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    bool FontsLoaded() const { return regular_ != nullptr; }
    // Clears to `clear` first, unless the first item is an opaque picture
    // covering the whole output.
    // Draws the list. Through the software canvas only the area where the
    // list differs from the last frame drawn into the same surface is drawn
    // again, when that area is small and drawn by the canvas alone.
    void Draw(const platform::DrawList& list, platform::Color clear);
    // Frames drawn only where something changed (for tests and figures).
    uint64_t PartialFrames() const { return partialFrames_; }
    // The next frame is drawn whole (the window system may have lost what
    // the surface showed).
    void ForgetLastFrame() { tracedPixels_ = nullptr; }
    platform::Vec2 MeasureText(std::string_view text, float fontSize, bool bold);

    static constexpr size_t kTextCacheLimit = 768;
    size_t CachedTexts() const { return texts_.size(); }
    size_t CachedPictures() const { return pictures_.size(); }

    static constexpr const char* kFontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

private:
    struct PictureTexture {
        std::weak_ptr<const platform::Picture> picture;
        SDL_Texture* texture = nullptr;
        uint32_t version = 0;
        uint64_t lastUsed = 0;
        bool opaque = false;
    };
    // A picture resampled once to the exact pixel size it is drawn at, so the
    // software renderer blits it unscaled instead of stretching every frame.
    struct ScaledTexture {
        std::weak_ptr<const platform::Picture> picture;
        uint32_t version = 0;
        int w = 0, h = 0;
        SDL_Texture* texture = nullptr;
        bool opaque = false;
        uint64_t lastUsed = 0;
    };
    struct TextTexture {
        uint64_t key = 0;
        std::string text;
        int size = 0;
        bool bold = false;
        int wrap = 0;
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        std::vector<uint8_t> coverage;  // the alpha of the white text, for the canvas
        // The coverage resampled to the size the text is drawn at, when the
        // window is scaled (made on first use, kept with the text).
        mutable std::vector<uint8_t> scaledCoverage;
        mutable int scaledW = 0, scaledH = 0;
    };
    // A picture (or, without one, solid white) at a drawn pixel size, for the
    // canvas.
    struct SpriteEntry {
        std::weak_ptr<const platform::Picture> picture;
        uint32_t version = 0;
        Sprite sprite;
        uint64_t lastUsed = 0;
    };

    SDL_Texture* TextureFor(const platform::PictureRef& picture, bool* opaque = nullptr);
    const ScaledTexture* ScaledFor(const platform::PictureRef& picture, int w, int h);
    bool DrawScaledCopy(const platform::DrawItem& item, const platform::Rect& local, SDL_Color color);
    const TextTexture* TextFor(std::string_view text, int size, bool bold, int wrap);
    TTF_Font* Font(int size, bool bold);
    void SetClip(const platform::DrawItem& item);
    void DrawImage(const platform::DrawItem& item);
    // `wrap`: the wrap width measured earlier this frame (see TextQuad).
    void DrawText(const platform::DrawItem& item, std::string_view text, int* wrap = nullptr);
    void Quad(SDL_Texture* texture, const platform::Affine& world, const platform::Rect& local, platform::Rect uv,
              SDL_Color color);
    SDL_FPoint ToScreen(platform::Vec2 world) const { return {world.x, reference_.y - world.y}; }
    void SweepPictures();

    const Sprite* SpriteFor(const platform::PictureRef& picture, int w, int h);
    void BeginCanvas();
    bool SurfaceIsTarget(SDL_Surface* surface);
    bool HidesClear(const platform::DrawItem& item);
    PixelRect CanvasClipOf(const platform::DrawItem& item) const;
    bool CanvasImage(const platform::DrawItem& item, const platform::Rect& local, SDL_Color color);
    bool CanvasText(const platform::DrawItem& item, const TextTexture& text, const platform::Rect& quad, SDL_Color color);
    // Runs what SDL has queued, before writing to its surface.
    // SDL is about to draw: what the canvas recorded goes first.
    void SdlDraws() {
        canvas_.Flush();
        sdlPending_ = true;
    }
    void Touch() {
        if (sdlPending_) SDL_RenderFlush(renderer_);
        sdlPending_ = false;
    }
    platform::Vec2 ToOutput(platform::Vec2 world) const {
        return {float(viewport_.x0) + world.x * scaleX_, float(viewport_.y0) + (reference_.y - world.y) * scaleY_};
    }

    SDL_Renderer* renderer_;
    platform::Vec2 reference_;
    TTF_Font* regular_ = nullptr;
    std::unordered_map<int, TTF_Font*> fonts_;  // size * 2 + bold

    std::unordered_map<const platform::Picture*, PictureTexture> pictures_;
    std::unordered_map<uint64_t, ScaledTexture> scaled_;
    size_t scaledBytes_ = 0;
    static constexpr size_t kScaledBytesLimit = size_t{96} << 20;
    std::vector<uint8_t> resample_;
    bool software_ = false;
    uint64_t frame_ = 0;

    std::list<TextTexture> texts_;  // most recently used first
    std::unordered_map<uint64_t, std::list<TextTexture>::iterator> textIndex_;

    bool clipOn_ = false;
    SDL_Rect clip_{};

    SoftwareCanvas canvas_;
    bool canvasOn_ = false;
    bool sdlPending_ = false;
    SDL_Surface* checkedSurface_ = nullptr;
    void* checkedPixels_ = nullptr;
    int checkedW_ = 0, checkedH_ = 0;
    bool surfaceIsTarget_ = false;
    float scaleX_ = 1, scaleY_ = 1;
    PixelRect viewport_;  // output pixels
    int outputW_ = 0, outputH_ = 0;
    PixelRect canvasClip_;
    std::unordered_map<uint64_t, SpriteEntry> sprites_;

    // What each item of the last frame drawn into the window surface looked
    // like and where it could land (output pixels), so that the next frame
    // redraws only the area where something changed.
    struct ItemTrace {
        uint64_t digest = 0;
        PixelRect bounds;
        int wrap = -1;  // a text's wrap width, once measured this frame
    };
    std::vector<ItemTrace> traces_, lastTraces_;
    void* tracedPixels_ = nullptr;  // the surface the last traces were drawn into
    PixelRect dirty_;               // this frame's redraw area (output pixels)
    bool partial_ = false;
    uint64_t partialFrames_ = 0;
    void TraceItems(const platform::DrawList& list);
    bool PlanPartialFrame(const platform::DrawList& list);
    bool NeedsSdl(const platform::DrawItem& item);
    // An axis-aligned horizontal or vertical fill, which the canvas draws as
    // its picture clipped to the filled part (shape_ holds that part).
    bool CanvasBarFill(const platform::DrawItem& item);
    PixelRect BarFillPixels(const platform::DrawItem& item, const platform::Rect& local);
    bool TextQuad(const platform::DrawItem& item, std::string_view text, const TextTexture*& texture,
                  platform::Rect& quad, int* wrap = nullptr);
    size_t spriteBytes_ = 0;
    // Reused per item.
    std::vector<platform::Vec2> shape_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::string scratch_;
};

} // namespace backend
