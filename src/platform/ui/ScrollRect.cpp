/*
 * Moves a content node within a viewport in response to drags, the wheel and direct positioning.
 * Each of these computes a shift in viewport space, applies it with Move, lets Clamp pull the
 * content back over the viewport and then notifies listeners. Bounds is the common measurement
 * behind clamping and the normalized position, so rotation or scale between the two nodes is dealt
 * with in one place. Update repeats the clamp every frame to catch content or viewport sizes that
 * changed in between.
 */
#include "platform/ui/ScrollRect.h"

#include "platform/Node.h"

#include <algorithm>
#include <cmath>

namespace platform {

Node* ScrollRect::Viewport() const {
    if (Node* v = viewport.Get()) return v;
    return &node();
}

bool ScrollRect::Bounds(Rect& contentBounds, Rect& view) const {
    Node* c = content.Get();
    Node* v = Viewport();
    if (!c || !v) return false;
    Affine toView = v->WorldMatrix().Inverse();
    // All four corners are needed because content rotated relative to the viewport is measured by
    // its bounding box there.
    auto corners = c->WorldCorners();
    Vec2 first = toView.Apply(corners[0]);
    contentBounds = {first, first};
    for (const Vec2& w : corners) {
        Vec2 p = toView.Apply(w);
        contentBounds.min = {std::min(contentBounds.min.x, p.x), std::min(contentBounds.min.y, p.y)};
        contentBounds.max = {std::max(contentBounds.max.x, p.x), std::max(contentBounds.max.y, p.y)};
    }
    view = v->LocalRect();
    return true;
}

void ScrollRect::Move(Vec2 delta) {
    Node* c = content.Get();
    if (!c || (delta.x == 0 && delta.y == 0)) return;
    // anchoredPosition lives in the space of the content's parent, so the vector goes from
    // viewport to world and then into that space. Only directions are converted; the nodes'
    // translations must not enter.
    Vec2 world = Viewport()->WorldMatrix().ApplyVector(delta);
    Vec2 local = c->Parent() ? c->Parent()->WorldMatrix().Inverse().ApplyVector(world) : world;
    c->rect.anchoredPosition += local;
}

// Content that fits is aligned to the left and top; larger content is moved only to close a gap at
// an edge. With a view of 0 to 100, content at 20 to 320 shifts by -20, and content at -250 to 50
// shifts by 50. Disabled axes are left alone.
bool ScrollRect::Clamp() {
    Rect cb, view;
    if (!Bounds(cb, view)) return false;
    Vec2 shift;
    if (horizontal) {
        if (cb.Size().x <= view.Size().x) shift.x = view.min.x - cb.min.x;
        else if (cb.min.x > view.min.x) shift.x = view.min.x - cb.min.x;
        else if (cb.max.x < view.max.x) shift.x = view.max.x - cb.max.x;
    }
    if (vertical) {
        if (cb.Size().y <= view.Size().y) shift.y = view.max.y - cb.max.y;
        else if (cb.max.y < view.max.y) shift.y = view.max.y - cb.max.y;
        else if (cb.min.y > view.min.y) shift.y = view.min.y - cb.min.y;
    }
    // Rounding can leave a tiny remainder after a correction. Without this tolerance Update could
    // report a change on every frame.
    if (std::fabs(shift.x) < 1e-4f && std::fabs(shift.y) < 1e-4f) return false;
    Move(shift);
    return true;
}

// With content 300 wide in a view of 100 the range is 200, so a left edge 50 beyond the view gives
// x = 0.25. An axis with nothing to scroll keeps the default, 0 for x and 1 for y.
Vec2 ScrollRect::NormalizedPosition() const {
    Rect cb, view;
    Vec2 result{0, 1};
    if (!Bounds(cb, view)) return result;
    float rangeX = cb.Size().x - view.Size().x;
    float rangeY = cb.Size().y - view.Size().y;
    if (rangeX > 0) result.x = std::clamp((view.min.x - cb.min.x) / rangeX, 0.f, 1.f);
    if (rangeY > 0) result.y = std::clamp(1 - (cb.max.y - view.max.y) / rangeY, 0.f, 1.f);
    return result;
}

void ScrollRect::SetNormalizedPosition(Vec2 position) {
    Rect cb, view;
    if (!Bounds(cb, view)) return;
    position = {std::clamp(position.x, 0.f, 1.f), std::clamp(position.y, 0.f, 1.f)};
    Vec2 delta;
    float rangeX = cb.Size().x - view.Size().x;
    float rangeY = cb.Size().y - view.Size().y;
    // The inverse of NormalizedPosition: x = 0.25 with a range of 200 puts the content's left edge
    // 50 to the left of the view's.
    if (horizontal && rangeX > 0) delta.x = (view.min.x - position.x * rangeX) - cb.min.x;
    if (vertical && rangeY > 0) delta.y = (view.max.y + (1 - position.y) * rangeY) - cb.max.y;
    Move(delta);
    Clamp();
    Notify();
}

void ScrollRect::OnBeginDrag(const PointerEventData& data) {
    Node* c = content.Get();
    if (!c) return;
    dragging_ = true;
    // From where the pointer went down, so the content stays under it.
    dragStartPointer_ = Viewport()->WorldMatrix().Inverse().Apply(data.pressPosition);
    dragStartContent_ = c->rect.anchoredPosition;
}

void ScrollRect::OnDrag(const PointerEventData& data) {
    Node* c = content.Get();
    if (!c || !dragging_) return;
    // Converted to viewport space like the start point, so their difference is a vector Move
    // accepts at any viewport scale.
    Vec2 pointer = Viewport()->WorldMatrix().Inverse().Apply(data.position);
    Vec2 offset = pointer - dragStartPointer_;
    if (!horizontal) offset.x = 0;
    if (!vertical) offset.y = 0;
    // Following the pointer from where the drag began, not step by step,
    // keeps the content under the finger after it was held at an edge.
    c->rect.anchoredPosition = dragStartContent_;
    Move(offset);
    Clamp();
    Notify();
}

void ScrollRect::OnEndDrag(const PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(const PointerEventData& data) {
    Vec2 d = data.scrollDelta;
    // A single-axis view scrolls along its axis with either wheel.
    if (vertical && !horizontal) {
        if (std::fabs(d.x) > std::fabs(d.y)) d.y = d.x;
        d.x = 0;
    } else if (horizontal && !vertical) {
        // The sign flips so that wheel up leads towards the left end: d.y = 1 becomes d.x = -1,
        // and at sensitivity 40 the content moves 40 to the right.
        if (std::fabs(d.y) > std::fabs(d.x)) d.x = -d.y;
        d.y = 0;
    }
    // Turning the wheel up shows what is above: the content moves down.
    Move({-d.x * scrollSensitivity, -d.y * scrollSensitivity});
    Clamp();
    Notify();
}

void ScrollRect::Update() {
    // Listeners hear from here only when the clamp really moved something, whereas dragging and
    // scrolling notify even if the content ends where it was.
    if (Clamp()) Notify();
}

void ScrollRect::Notify() { onValueChanged.Invoke(NormalizedPosition()); }

} // namespace platform
