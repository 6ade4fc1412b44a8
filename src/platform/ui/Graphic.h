#pragma once
// Graphic: the base of everything that draws (Image, Text). A graphic has a
// colour with alpha, a separate alpha multiplier that fades it without
// touching the colour (what fades and toggles use), and a flag that says
// whether it takes part in the ray test. A graphic with zero alpha still
// catches the pointer when it is a raycast target: invisible blockers are
// ordinary images with a clear colour.

#include "platform/Math.h"
#include "platform/ui/UiComponent.h"

#include <cstdint>

namespace platform {

class Graphic : public UiComponent {
public:
    Color color = Color::White();
    bool raycastTarget = true;
    float alphaMultiplier = 1;

protected:
    Graphic() : UiComponent(Role::Graphic) {}

private:
    friend class DrawList;
    // Set by the draw-list walk when a non-interactable selectable owns this
    // graphic; compared against the walk's own stamp.
    uint64_t dimStamp_ = 0;
};

} // namespace platform
