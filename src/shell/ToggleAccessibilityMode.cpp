/*
 * The mode is kept only as a tag in the active set, not in this component.
 */
#include "shell/ToggleAccessibilityMode.h"

#include "platform/responsive/ScreenTags.h"

void ToggleAccessibilityMode::SetAccessibilityMode(bool isModeEnabled) {
    if (isModeEnabled) platform::ScreenTags::Active().Add(kTag);
    else platform::ScreenTags::Active().Remove(kTag);
}
