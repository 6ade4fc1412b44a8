#include "platform/ui/Image.h"

#include "platform/Node.h"

#include <cmath>

namespace platform {

void Image::SetNativeSize() {
    if (!sprite) return;
    node().SetSizeWithCurrentAnchors({static_cast<float>(sprite->Width()), static_cast<float>(sprite->Height())});
}

void Image::FillShape(const Rect& r, FillMethod method, int origin, bool clockwise, float amount,
                      std::vector<Vec2>& out) {
    out.clear();
    float t = amount < 0 ? 0 : amount > 1 ? 1 : amount;
    if (method == FillMethod::None) t = 1;
    if (t <= 0) return;
    Vec2 size = r.Size();
    if (method == FillMethod::None || method == FillMethod::Horizontal || method == FillMethod::Vertical) {
        Rect v = r;
        if (method == FillMethod::Horizontal) {
            if (origin == kOriginRight) v.min.x = r.max.x - size.x * t;
            else v.max.x = r.min.x + size.x * t;
        } else if (method == FillMethod::Vertical) {
            if (origin == kOriginTop) v.min.y = r.max.y - size.y * t;
            else v.max.y = r.min.y + size.y * t;
        }
        out.assign({v.min, {v.min.x, v.max.y}, v.max, {v.max.x, v.min.y}});
        return;
    }

    // Radial: walk the rectangle's outline from the origin edge's midpoint,
    // emitting the corners passed, until the swept angle is covered. Angles
    // are measured around the centre so a full fill is the whole rectangle.
    const float kPi = 3.14159265358979323846f;
    Vec2 c = r.Center();
    float start;  // direction of the origin, counter-clockwise from +x
    switch (origin) {
        case kRadialRight: start = 0; break;
        case kRadialTop: start = kPi / 2; break;
        case kRadialLeft: start = kPi; break;
        default: start = -kPi / 2; break;
    }
    float dir = clockwise ? -1.f : 1.f;
    float sweep = 2 * kPi * t;
    Vec2 half = size * 0.5f;
    auto pointAt = [&](float angle) {
        float dx = std::cos(angle), dy = std::sin(angle);
        // Scale the direction until it meets the rectangle's border.
        float sx = dx != 0 ? half.x / std::fabs(dx) : 1e30f;
        float sy = dy != 0 ? half.y / std::fabs(dy) : 1e30f;
        float s = std::min(sx, sy);
        return Vec2{c.x + dx * s, c.y + dy * s};
    };
    out.push_back(c);
    out.push_back(pointAt(start));
    // Corner directions in angle order, so the outline is followed exactly.
    const float cornerAngles[4] = {std::atan2(half.y, half.x), std::atan2(half.y, -half.x),
                                   std::atan2(-half.y, -half.x), std::atan2(-half.y, half.x)};
    // Collect corners whose angular distance from start, in the sweep's
    // direction, is inside the sweep; emit them in order of that distance.
    float distances[4];
    for (int i = 0; i < 4; ++i) {
        float d = (cornerAngles[i] - start) * dir;
        while (d < 0) d += 2 * kPi;
        while (d >= 2 * kPi) d -= 2 * kPi;
        distances[i] = d;
    }
    int order[4] = {0, 1, 2, 3};
    for (int i = 1; i < 4; ++i)
        for (int j = i; j > 0 && distances[order[j]] < distances[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);
    for (int k = 0; k < 4; ++k) {
        int i = order[k];
        if (distances[i] > 0 && distances[i] < sweep) out.push_back(pointAt(start + dir * distances[i]));
    }
    out.push_back(pointAt(start + dir * sweep));
}

} // namespace platform
