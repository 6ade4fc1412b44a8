/*
 * Drops the click when IsInteractable is false, otherwise invokes onClick.
 */
#include "platform/ui/Button.h"

namespace platform {

void Button::OnPointerClick(const PointerEventData&) {
    if (!IsInteractable()) return;
    onClick.Invoke();
}

} // namespace platform
