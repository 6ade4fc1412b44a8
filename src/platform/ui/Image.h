#pragma once
// Image: a picture drawn into the node's rectangle, tinted by its colour. A
// fill method cuts the picture to a fraction (loading bars, timer rings):
// horizontal and vertical fills grow from an edge, a radial fill sweeps a
// full turn around the centre from an origin edge, clockwise or not.
// FillShape gives the visible part as a polygon in the node's local space so
// every renderer cuts it the same way.

#include "platform/Picture.h"
#include "platform/ui/Graphic.h"

#include <vector>

namespace platform {

class Image : public Graphic {
public:
    enum class FillMethod { None, Horizontal, Vertical, Radial360 };
    // Values of fillOrigin for each method; a radial origin is the edge the
    // sweep starts from.
    static constexpr int kOriginLeft = 0, kOriginRight = 1;
    static constexpr int kOriginBottom = 0, kOriginTop = 1;
    static constexpr int kRadialBottom = 0, kRadialRight = 1, kRadialTop = 2, kRadialLeft = 3;

    PictureRef sprite;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    float ClampedFill() const { return fillAmount < 0 ? 0 : fillAmount > 1 ? 1 : fillAmount; }
    // Sizes the node to the picture's pixel size.
    void SetNativeSize();

    // The visible region of a rectangle filled this way, in the rectangle's
    // own space: four corners for straight fills, a fan for radial fills
    // (the centre first, then the outline in sweep order). Empty when
    // nothing is visible.
    static void FillShape(const Rect& rect, FillMethod method, int origin, bool clockwise, float amount,
                          std::vector<Vec2>& out);
};

} // namespace platform
