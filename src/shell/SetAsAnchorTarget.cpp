/*
 * Only the first anchor's reference is replaced; a null target is stored like any other.
 */
#include "shell/SetAsAnchorTarget.h"

#include "platform/responsive/ScreenTags.h"

bool SetAsAnchorTarget::SetTarget(platform::Node* target) {
    if (!affectedObject || affectedObject->anchors.empty()) return false;
    affectedObject->anchors.front().reference = target;
    return true;
}
