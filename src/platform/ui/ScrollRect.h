#pragma once
// ScrollRect: a scroll view. Its content node moves inside the viewport (the
// ScrollRect's own node unless viewport is set) when the player drags it or
// turns the wheel over it, only along the enabled axes, and is clamped so
// that it always covers the viewport; content smaller than the viewport sits
// at its top left. normalizedPosition runs from 0 to 1: x = 0 shows the left
// end, y = 1 shows the top. Clipping is not implied: put a RectMask on the
// viewport. A drag that starts on a button inside the content scrolls and
// cancels that button's press.

#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/ui/EventHandlers.h"

#include "platform/Behaviour.h"

namespace platform {

class Node;

class ScrollRect : public Behaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler,
                   public IScrollHandler {
public:
    Handle<Node> content;
    Handle<Node> viewport;
    bool horizontal = true;
    bool vertical = true;
    // Reference pixels per wheel step.
    float scrollSensitivity = 40;
    Event<Vec2> onValueChanged;

    Vec2 NormalizedPosition() const;
    void SetNormalizedPosition(Vec2 position);

    void OnBeginDrag(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    void OnEndDrag(const PointerEventData& data) override;
    void OnScroll(const PointerEventData& data) override;

protected:
    // Content may have grown or shrunk since the last frame.
    void Update() override;

private:
    Node* Viewport() const;
    // The content's bounds and the viewport's rectangle, in viewport space.
    bool Bounds(Rect& contentBounds, Rect& view) const;
    // Moves the content by a vector given in viewport space.
    void Move(Vec2 delta);
    // Keeps the content over the viewport; reports whether it moved.
    bool Clamp();
    void Notify();

    Vec2 dragStartPointer_;
    Vec2 dragStartContent_;
    bool dragging_ = false;
};

} // namespace platform
