#pragma once
// RectMask: clips the drawing and the hit-testing of its subtree to its own
// rectangle (the world-space bounds of the node, so a rotated mask clips to
// its bounding box). Nested masks intersect. Scroll views put one on their
// viewport.

#include "platform/ui/UiComponent.h"

namespace platform {

class RectMask : public UiComponent {
public:
    RectMask() : UiComponent(Role::RectMask) {}
};

} // namespace platform
