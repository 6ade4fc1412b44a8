/*
 * Builds a chain of dots once, then repositions and rescales them every frame from the public
 * parameters, so a change of angle or speed shows on the next frame.
 */
#include "games/aviator/DrawPath.h"

#include "platform/Node.h"

#include <cmath>

void DrawPath::Awake() {
    if (!dot) return;
    dots_.reserve(static_cast<size_t>(numberOfPoints > 0 ? numberOfPoints : 0));
    for (int i = 0; i < numberOfPoints; ++i) {
        platform::Node* d = dot(node());
        if (!d) break;
        d->SetLocalPosition({0, 0});
        dots_.emplace_back(d);
    }
}

platform::Vec2 DrawPath::PointAt(int i) const {
    const float radians = angle * 3.14159265358979f / 180.f;
    float dx = std::cos(radians), dy = std::sin(radians);
    const float length = std::sqrt(dx * dx + dy * dy);
    dx /= length;
    dy /= length;
    const float t = timeBetweenPoints * static_cast<float>(i);
    // Gravity pulls down whatever its sign. With the defaults, dot 20 has t = 1 and stands 7.07 -
    // 4.905, about 2.17 units, above startPoint.
    return {startPoint.x + unitSize * (t * initialVelocity * dx),
            startPoint.y + unitSize * (t * initialVelocity * dy - 0.5f * std::fabs(gravity) * t * t)};
}

void DrawPath::Update() {
    float scale = 1;
    for (size_t i = 0; i < dots_.size(); ++i, scale *= 0.8f) {
        if (!dots_[i]) continue;
        dots_[i]->SetLocalPosition(PointAt(static_cast<int>(i)));
        dots_[i]->rect.localScale = {scale, scale, 1};
    }
}
