#pragma once
// VerticalLayoutGroup: a LayoutGroup that stacks its children from the top
// down (bottom up with reverseArrangement).

#include "platform/ui/LayoutGroup.h"

namespace platform {

class VerticalLayoutGroup : public LayoutGroup {
public:
    VerticalLayoutGroup() : LayoutGroup(true) {}
};

} // namespace platform
