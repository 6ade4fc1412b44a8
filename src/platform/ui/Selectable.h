#pragma once
// Selectable: the base of the controls a player operates (Button, Toggle,
// InputField). A selectable is interactable when its own flag is set and no
// enabled CanvasGroup above it forbids interaction. A non-interactable
// control still catches the pointer (it is not transparent to clicks) but
// ignores them, and its target graphic is drawn at half opacity. Without a
// target graphic set, the Graphic on the selectable's own node is the target;
// a target graphic belongs on the selectable's node or below it.

#include "platform/Handle.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiComponent.h"

namespace platform {

class Selectable : public UiComponent {
public:
    bool interactable = true;
    Handle<Graphic> targetGraphic;

    bool IsInteractable() const;
    Graphic* TargetGraphic() const;

protected:
    Selectable() : UiComponent(Role::Selectable) {}
};

} // namespace platform
