/*
 * Registers with the engine's layout system while enabled. Apply asks that system for a size on
 * each constrained axis and resizes the node at most once.
 */
#include "platform/ui/ContentSizeFitter.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/LayoutSystem.h"

namespace platform {

void ContentSizeFitter::OnEnable() { engine().Layout().Add(this); }

void ContentSizeFitter::OnDisable() { engine().Layout().Remove(this); }

void ContentSizeFitter::Apply() {
    Node& n = node();
    Vec2 size = n.Size();
    Vec2 target = size;
    const FitMode modes[2] = {horizontalFit, verticalFit};
    for (int axis = 0; axis < 2; ++axis) {
        if (modes[axis] == FitMode::Unconstrained) continue;
        float value = modes[axis] == FitMode::MinSize ? LayoutSystem::MinSize(n, axis) : LayoutSystem::PreferredSize(n, axis);
        (axis == 0 ? target.x : target.y) = value;
    }
    // An unconstrained axis keeps the size read above, and an unchanged size causes no call.
    if (target != size) n.SetSizeWithCurrentAnchors(target);
}

} // namespace platform
