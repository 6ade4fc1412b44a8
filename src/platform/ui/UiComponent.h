#pragma once
// UiComponent: the common base of the components that the screen walk (draw
// list and ray test) has to recognise: graphics, canvases, canvas groups,
// clipping masks and selectables. The role is fixed at construction, so the
// walk needs a single cast per component to know what it is looking at.

#include "platform/Behaviour.h"

namespace platform {

class UiComponent : public Behaviour {
public:
    enum class Role { Graphic, Canvas, CanvasGroup, RectMask, Selectable };
    Role UiRole() const { return role_; }

protected:
    explicit UiComponent(Role role) : role_(role) {}

private:
    Role role_;
};

} // namespace platform
