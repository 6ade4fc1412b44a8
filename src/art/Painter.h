#pragma once
// Painter: the rasteriser behind the procedural art. It fills paths with
// exact-area anti-aliasing (each pixel gets the fraction of it the outline
// covers, accumulated edge by edge and summed along the row), strokes them
// with round joins and caps, and composites source-over into a
// premultiplied float surface, which ToPicture turns into a straight-alpha
// platform::Picture. One clip path can be active; it multiplies coverage.
//
// Pixels are addressed y down, like picture rows.

#include "art/Paint.h"
#include "art/Path.h"
#include "platform/Picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace art {

class Painter {
public:
    Painter(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }

    void Fill(const Path& path, const Paint& paint, float opacity = 1);
    void Stroke(const Path& path, float width, const Paint& paint, float opacity = 1);
    // Fills the whole surface (under the clip).
    void Clear(const Paint& paint);

    void SetClip(const Path& path);
    void ClearClip();

    // Adds a fine grain to the colour of covered pixels (felt, brushed
    // metal); deterministic for a seed.
    void Grain(float amount, uint32_t seed);

    // Premultiplied RGBA of one pixel, for tests and blending checks.
    Color PixelAt(int x, int y) const;

    platform::PictureRef ToPicture(std::string name) const;

    // The outline of a stroke as a fillable path: a quad per segment and a
    // disc at every vertex, all wound the same way so they merge.
    static Path StrokeOutline(const Path& path, float width);

private:
    struct Mask {
        int x0 = 0, y0 = 0, w = 0, h = 0;
    };
    // Accumulates the path's coverage into acc_ over the returned box;
    // w == 0 when nothing is inside the surface.
    Mask Rasterise(const Path& path);
    void AddEdge(const Mask& m, Vec2 a, Vec2 b);
    void Composite(const Mask& m, const Paint& paint, float opacity);

    int width_, height_;
    std::vector<float> rgba_;
    std::vector<float> acc_;
    std::vector<float> clip_;  // empty when no clip
};

} // namespace art
