#pragma once
// SoftwareCanvas: our own pixel loops for the software renderer's frame
// buffer (32-bit pixels, 0xAARRGGBB, premultiplied blending of all four
// bytes so both XRGB and ARGB targets work). SDL's software blitters take a
// slow generic path for tinted or blended copies and draw turned quads
// through its triangle rasteriser; these loops blit sprites (pictures
// already resampled to their drawn pixel size), tinted alpha masks (text),
// solid rectangles, and turned sprites by inverse mapping with bilinear
// sampling. Sprites carry a one-pixel transparent border so the bilinear
// filter gives turned edges a one-pixel soft rim without bounds checks.
//
// Everything is clipped to the canvas clip rect, in output pixels.
//
// With bands (SetBands), drawing calls are recorded and Flush runs them on
// horizontal bands of the target, one thread a band: every band runs every
// call in order, so the pixels come out exactly as without bands. Until
// Flush, what the calls point to (sprites, coverage) must stay alive and the
// target must not be touched by anyone else.

#include "platform/Math.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
class Picture;
}

namespace backend {

// A premultiplied 0xAARRGGBB picture of w x h pixels inside a one-pixel
// transparent border: stride w + 2, pixel (x, y) at (y + 1) * stride + x + 1.
struct Sprite {
    int w = 0, h = 0;
    bool opaque = false;
    std::vector<uint32_t> pixels;
    // Per row, the first run of solid pixels [first, last), copied as is.
    std::vector<uint16_t> solidFirst, solidLast;
    void FindSolidRuns();
    int Stride() const { return w + 2; }
    const uint32_t* Row(int y) const { return pixels.data() + size_t(y + 1) * size_t(Stride()) + 1; }
};

// Per-channel factors (0..255) applied to premultiplied pixels: the item
// colour's rgb times its alpha, and its alpha.
struct Tint {
    uint32_t r = 255, g = 255, b = 255, a = 255;
    static Tint Of(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    bool IsWhite() const { return r == 255 && g == 255 && b == 255 && a == 255; }
};

struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    PixelRect Intersect(const PixelRect& o) const;
};

// Output pixel centre (x + 0.5, y + 0.5) to sprite texel-centre coordinates
// (u = 0 is the centre of the first column): u = u0 + ux * x + uy * y.
struct InverseMap {
    double u0 = 0, ux = 1, uy = 0;
    double v0 = 0, vx = 0, vy = 1;
};

class SoftwareCanvas {
public:
    SoftwareCanvas() = default;
    ~SoftwareCanvas();
    SoftwareCanvas(const SoftwareCanvas&) = delete;
    SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

    // 1 draws at once; more records and draws on that many bands at Flush.
    void SetBands(int bands);
    int Bands() const { return bands_; }
    // Draws what was recorded; a no-op without bands.
    void Flush();

    void Target(uint32_t* pixels, int pitchPixels, int width, int height);
    bool HasTarget() const { return pixels_ != nullptr; }
    void Clip(const PixelRect& clip) { clip_ = clip.Intersect({0, 0, width_, height_}); }

    void Fill(const PixelRect& rect, Tint colour);
    void Blit(const Sprite& sprite, int x, int y, Tint tint);
    // An 8-bit coverage mask drawn in a colour.
    void Mask(const uint8_t* coverage, int w, int h, int pitch, int x, int y, Tint colour);
    // The sprite drawn through an affine map; `bounds` is where it can land.
    void Turned(const Sprite& sprite, const InverseMap& map, PixelRect bounds, Tint tint);

private:
    struct Op {
        enum class Kind { Fill, Blit, Mask, Turned };
        Kind kind = Kind::Fill;
        PixelRect clip;
        PixelRect rect;  // Fill: the rect; Turned: the bounds
        const Sprite* sprite = nullptr;
        const uint8_t* coverage = nullptr;
        int w = 0, h = 0, pitch = 0, x = 0, y = 0;
        Tint tint;
        InverseMap map;
    };

    void RunFill(const PixelRect& clip, const PixelRect& rect, Tint colour);
    void RunBlit(const PixelRect& clip, const Sprite& sprite, int x, int y, Tint tint);
    void RunMask(const PixelRect& clip, const uint8_t* coverage, int w, int h, int pitch, int x, int y, Tint colour);
    void RunTurned(const PixelRect& clip, const Sprite& sprite, const InverseMap& map, PixelRect bounds, Tint tint);
    void Add(const Op& op);
    void Run(const Op& op, const PixelRect& clip);
    void RunBand(int band);
    void WorkerLoop(int band);
    void StopWorkers();

    uint32_t* pixels_ = nullptr;
    int pitch_ = 0, width_ = 0, height_ = 0;
    PixelRect clip_;

    int bands_ = 1;
    std::vector<Op> ops_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    uint64_t generation_ = 0;
    int running_ = 0;
    bool stopping_ = false;
};

// Premultiplied 0xAARRGGBB from straight RGBA bytes.
uint32_t Premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// The inverse map of a node's rectangle `local` under its world matrix `m`,
// drawn as a w x h sprite into output pixels where the reference point
// (x, y) lands at (x0 + x * scaleX, y0 + (referenceHeight - y) * scaleY).
InverseMap InverseMapFor(const platform::Affine& m, const platform::Rect& local, int w, int h, float referenceHeight,
                         float scaleX, float scaleY, int x0, int y0);

// An 8-bit coverage mask of sw x sh resampled to w x h: the average of the
// covered source pixels (the nearest one when enlarging).
void ScaleCoverage(const uint8_t* from, int sw, int sh, int w, int h, std::vector<uint8_t>& out);

// Area-averaged resample of a picture's straight RGBA bytes to w x h, with
// alpha weighting so edges of transparent pictures keep their colour.
void ResamplePicture(const platform::Picture& from, int w, int h, std::vector<uint8_t>& out);

} // namespace backend
