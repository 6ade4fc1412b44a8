#pragma once
// ButtonClick: a test control that writes "Click" into its text when clicked;
// pointer down and up do nothing.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/ui/EventHandlers.h"

namespace platform {
class Text;
}

class ButtonClick : public platform::Behaviour, public platform::IPointerClickHandler {
public:
    platform::Handle<platform::Text> text;
    void OnPointerClick(const platform::PointerEventData& data) override;
};
