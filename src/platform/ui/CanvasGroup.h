#pragma once
// CanvasGroup: settings for a whole subtree: an alpha that multiplies every
// graphic below it, whether the selectables below it are interactable, and
// whether its graphics catch the pointer. Nested groups combine (alphas
// multiply, the flags must all allow). A disabled group has no effect.

#include "platform/ui/UiComponent.h"

namespace platform {

class CanvasGroup : public UiComponent {
public:
    CanvasGroup() : UiComponent(Role::CanvasGroup) {}
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

} // namespace platform
