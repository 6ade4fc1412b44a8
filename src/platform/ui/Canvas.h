#pragma once
// Canvas: a screen layer. Root nodes with a Canvas are drawn and hit-tested
// in order of sortingOrder (higher on top), ties in sibling order; a root
// without one counts as sortingOrder 0. Disabling the Canvas component stops
// drawing and hit-testing of its whole subtree while leaving every node and
// behaviour in it active. On a node below a root only the enabled flag
// matters.

#include "platform/ui/UiComponent.h"

namespace platform {

class Canvas : public UiComponent {
public:
    Canvas() : UiComponent(Role::Canvas) {}
    int sortingOrder = 0;
};

} // namespace platform
