/*
 * Works out on each call, with nothing cached, whether a control may react and which graphic
 * stands for it.
 */
#include "platform/ui/Selectable.h"

#include "platform/Node.h"
#include "platform/ui/CanvasGroup.h"

namespace platform {

bool Selectable::IsInteractable() const {
    if (!interactable) return false;
    // The walk starts at the control's own node, so a CanvasGroup beside it blocks it too.
    for (const Node* n = &node(); n; n = n->Parent())
        for (const auto& c : n->Components()) {
            auto* group = dynamic_cast<const CanvasGroup*>(c.get());
            if (group && group->Enabled() && !group->IsDestroyed() && !group->interactable) return false;
        }
    return true;
}

Graphic* Selectable::TargetGraphic() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    return node().GetComponent<Graphic>();
}

} // namespace platform
