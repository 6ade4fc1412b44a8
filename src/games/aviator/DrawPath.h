#pragma once
// DrawPath: a ballistic trail of dots. On first activation it makes
// numberOfPoints copies of the dot template under its node; every frame dot
// i sits where a body thrown from startPoint at initialVelocity and angle
// would be after i * timeBetweenPoints seconds under gravity, shrinking by a
// fifth from each dot to the next. Positions are in the node's own space;
// unitSize turns the physics units into screen units.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Math.h"

#include <functional>
#include <vector>

namespace platform {
class Node;
}

class DrawPath : public platform::Behaviour {
public:
    static constexpr float kGravity = 9.81f;

    platform::Vec2 startPoint{};
    float initialVelocity = 10;
    float angle = 45;  // degrees
    int numberOfPoints = 100;
    float timeBetweenPoints = 0.05f;
    float gravity = kGravity;
    float unitSize = 1;
    std::function<platform::Node*(platform::Node& parent)> dot;

    // Where dot i goes, in the node's space.
    platform::Vec2 PointAt(int i) const;
    int DotCount() const { return static_cast<int>(dots_.size()); }

protected:
    void Awake() override;
    void Update() override;

private:
    std::vector<platform::Handle<platform::Node>> dots_;
};
