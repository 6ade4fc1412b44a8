#pragma once
// PointerEventData: what a pointer handler is told. Positions are world
// (reference screen) points. currentRaycast is the front-most element under
// the pointer now, pressRaycast the one that was under it when it went down;
// pointerPress is the node that received the press (empty once a drag by
// another handler cancelled it) and pointerDrag the node that receives the
// drag.

#include "platform/Handle.h"
#include "platform/Math.h"

namespace platform {

class Node;

struct PointerEventData {
    Vec2 position;
    Vec2 delta;
    Vec2 pressPosition;
    Vec2 scrollDelta;
    Handle<Node> currentRaycast;
    Handle<Node> pressRaycast;
    Handle<Node> pointerPress;
    Handle<Node> pointerDrag;
    bool dragging = false;
    bool eligibleForClick = false;
};

} // namespace platform
