#pragma once
// ToggleAccessibilityMode: switches the "Accessibility_Mode" screen tag, which
// layouts bound to it follow.

#include "platform/Behaviour.h"

class ToggleAccessibilityMode : public platform::Behaviour {
public:
    static constexpr const char* kTag = "Accessibility_Mode";
    void SetAccessibilityMode(bool isModeEnabled);
};
