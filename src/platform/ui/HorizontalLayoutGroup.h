#pragma once
// HorizontalLayoutGroup: a LayoutGroup that lines its children up from left
// to right (right to left with reverseArrangement).

#include "platform/ui/LayoutGroup.h"

namespace platform {

class HorizontalLayoutGroup : public LayoutGroup {
public:
    HorizontalLayoutGroup() : LayoutGroup(false) {}
};

} // namespace platform
