#pragma once
// Button: calls its onClick listeners when clicked (pressed and released over
// the same button) while interactable.

#include "platform/Event.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/Selectable.h"

namespace platform {

class Button : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;

    void OnPointerClick(const PointerEventData& data) override;
};

} // namespace platform
