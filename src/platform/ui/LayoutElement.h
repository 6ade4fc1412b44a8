#pragma once
// LayoutElement: overrides what layout groups and size fitters take as a
// node's minimum, preferred and flexible sizes. A value of -1 leaves that
// size to the node's own content (its layout group, then its text). With
// ignoreLayout the parent's layout group skips the node entirely, so it keeps
// whatever place it is given. A disabled LayoutElement overrides nothing.

#include "platform/Behaviour.h"

namespace platform {

class LayoutElement : public Behaviour {
public:
    float minWidth = -1;
    float minHeight = -1;
    float preferredWidth = -1;
    float preferredHeight = -1;
    float flexibleWidth = -1;
    float flexibleHeight = -1;
    bool ignoreLayout = false;

    float Min(int axis) const { return axis == 0 ? minWidth : minHeight; }
    float Preferred(int axis) const { return axis == 0 ? preferredWidth : preferredHeight; }
    float Flexible(int axis) const { return axis == 0 ? flexibleWidth : flexibleHeight; }
};

} // namespace platform
