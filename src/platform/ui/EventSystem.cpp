/*
 * Drains the input queue and turns each entry into calls on nodes and on the focused field. A
 * pointer entry is ray-tested against a freshly gathered draw list, bubbled to a node by
 * FindHandler and delivered by Dispatch. A press fixes its up, click and drag receivers until
 * release, so PointerMove and PointerUp work from stored handles rather than from what lies under
 * the pointer now. Text and keys bypass the ray test and go to the field in focused_. State is
 * updated before most callbacks run, because a callback may call back into this class.
 */
#include "platform/ui/EventSystem.h"

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/InputField.h"

#include <utility>

namespace platform {

namespace {

// The interfaces are unrelated to the component's own base, so the cast has to be a dynamic_cast,
// which finds them at run time.
template <class I>
bool HasHandler(const Node& node) {
    for (const auto& c : node.Components())
        if (!c->IsDestroyed() && c->IsActiveAndEnabled() && dynamic_cast<I*>(c.get())) return true;
    return false;
}

// The node itself or its nearest ancestor with an active, enabled handler.
template <class I>
Node* FindHandler(Node* from) {
    for (Node* n = from; n; n = n->Parent())
        if (HasHandler<I>(*n)) return n;
    return nullptr;
}

// Calls every active, enabled handler on the node. The targets are taken
// first, and each is checked again just before its call: an earlier one may
// have destroyed or deactivated the rest.
template <class I, class Call>
void Dispatch(const Handle<Node>& target, Call call) {
    // There is no second bubbling here: if the node found earlier has since gone or been
    // deactivated, the event is dropped rather than passed to an ancestor.
    Node* node = target.Get();
    if (!node || !node->ActiveInHierarchy()) return;
    std::vector<Handle<Behaviour>> handlers;
    for (const auto& c : node->Components())
        if (!c->IsDestroyed() && c->IsActiveAndEnabled() && dynamic_cast<I*>(c.get())) handlers.emplace_back(c.get());
    for (const auto& h : handlers) {
        Behaviour* b = h.Get();
        if (!b || b->IsDestroyed() || !b->IsActiveAndEnabled()) continue;
        // The cast cannot give null, since the same component already passed it when the list was
        // built.
        call(*dynamic_cast<I*>(b));
    }
}

// Appends the usable fields of a subtree, parent before children, which gives Tab its order. An
// inactive node or a disabled canvas hides everything below it, while a field that is merely not
// interactable is left out and its children are still visited.
void CollectFields(Node& node, std::vector<InputField*>& out) {
    if (!node.ActiveSelf()) return;
    if (const auto* canvas = node.GetComponent<Canvas>(); canvas && !canvas->Enabled()) return;
    if (auto* field = node.GetComponent<InputField>(); field && field->IsActiveAndEnabled() && field->IsInteractable())
        out.push_back(field);
    for (const auto& child : node.Children()) CollectFields(*child, out);
}

} // namespace

EventSystem::EventSystem(Engine& engine) : engine_(engine) {}

EventSystem::~EventSystem() = default;

// Key::Enter only fills the unused key slot in these entries; ProcessInput reads the key for
// Kind::Key alone.
void EventSystem::QueuePointerDown(Vec2 p) { queue_.push_back({Input::Kind::Down, p, {}, {}, Key::Enter}); }
void EventSystem::QueuePointerMove(Vec2 p) { queue_.push_back({Input::Kind::Move, p, {}, {}, Key::Enter}); }
void EventSystem::QueuePointerUp(Vec2 p) { queue_.push_back({Input::Kind::Up, p, {}, {}, Key::Enter}); }
void EventSystem::QueueScroll(Vec2 p, Vec2 delta) { queue_.push_back({Input::Kind::Scroll, p, delta, {}, Key::Enter}); }
void EventSystem::QueueText(std::string utf8) {
    queue_.push_back({Input::Kind::Text, {}, {}, std::move(utf8), Key::Enter});
}
void EventSystem::QueueKey(Key key) { queue_.push_back({Input::Kind::Key, {}, {}, {}, key}); }

void EventSystem::ProcessInput() {
    // The flag stops a handler that calls ProcessInput from starting a nested pass over the
    // entries still being walked.
    if (queue_.empty() || dispatching_) return;
    dispatching_ = true;
    // After the swap queue_ is empty and handlers append to it, so the vector under the loop never
    // grows or reallocates. processing_ was cleared by the previous pass, so no old entry comes
    // back.
    processing_.swap(queue_);
    for (const Input& input : processing_) {
        switch (input.kind) {
            case Input::Kind::Down: PointerDown(input.point); break;
            case Input::Kind::Move: PointerMove(input.point); break;
            case Input::Kind::Up: PointerUp(input.point); break;
            case Input::Kind::Scroll: Scroll(input.point, input.delta); break;
            case Input::Kind::Text: TextInput(input.text); break;
            case Input::Kind::Key: KeyInput(input.key); break;
        }
    }
    processing_.clear();
    dispatching_ = false;
}

// Gathers the draw list again on every call, so a second test within one event sees what earlier
// handlers changed. scratch_ is shared with RaycastAll and holds only the latest gathering.
Node* EventSystem::Hit(Vec2 point) {
    CollectDrawList(engine_, scratch_);
    return scratch_.FrontHit(point);
}

std::vector<Handle<Node>> EventSystem::RaycastAll(Vec2 worldPoint) {
    std::vector<Handle<Node>> out;
    RaycastAll(worldPoint, out);
    return out;
}

void EventSystem::RaycastAll(Vec2 worldPoint, std::vector<Handle<Node>>& out) {
    CollectDrawList(engine_, scratch_);
    scratch_.HitAll(worldPoint, out);
}

Node* EventSystem::Raycast(Vec2 worldPoint) { return Hit(worldPoint); }

// Takes a snapshot of the press state as it stands, so callers choose what handlers see by
// building it before or after they change the members.
PointerEventData EventSystem::Data(Vec2 position, Vec2 delta, Node* current) const {
    PointerEventData d;
    d.position = position;
    d.delta = delta;
    d.pressPosition = pressPosition_;
    d.currentRaycast = Handle<Node>(current);
    d.pressRaycast = pressHit_;
    d.pointerPress = pressHandler_;
    d.pointerDrag = dragHandler_;
    d.dragging = dragging_;
    d.eligibleForClick = eligibleForClick_;
    return d;
}

void EventSystem::PointerDown(Vec2 point) {
    // A press without a release in between: finish the old one first.
    if (pointerDown_) PointerUp(pointerPosition_);
    Node* hit = Hit(point);
    pointerDown_ = true;
    dragging_ = false;
    eligibleForClick_ = true;
    pointerPosition_ = pressPosition_ = point;
    pressHit_ = Handle<Node>(hit);
    // Each role bubbles separately from the same hit, so they may land on different nodes. With a
    // down handler on a child and a click handler on its parent, the child is the press handler
    // and the parent can still get the click.
    Node* press = FindHandler<IPointerDownHandler>(hit);
    if (!press) press = FindHandler<IPointerClickHandler>(hit);
    pressHandler_ = Handle<Node>(press);
    upHandler_ = Handle<Node>(FindHandler<IPointerUpHandler>(hit));
    clickHandler_ = Handle<Node>(FindHandler<IPointerClickHandler>(hit));
    dragHandler_ = Handle<Node>(FindHandler<IDragHandler>(hit));
    // Recorded before any handler runs; clicked turns true only if the matching PointerUp delivers
    // a click.
    lastPress_.hit = pressHit_;
    lastPress_.receiver = pressHandler_;
    lastPress_.clicked = false;
    ++lastPress_.count;

    // Pressing anything but the focused field ends its edit.
    if (InputField* field = Focused(); field && press != &field->node()) EndEdit();

    PointerEventData data = Data(point, {}, hit);
    Dispatch<IPointerDownHandler>(pressHandler_, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
}

void EventSystem::PointerMove(Vec2 point) {
    Vec2 delta = point - pointerPosition_;
    pointerPosition_ = point;
    if (!pointerDown_ || !dragHandler_) return;
    // Distance is measured from the press point, not from the last move. With the default
    // threshold of 10 and a press at (0,0), a move to (6,0) is ignored and a further one to (6,8)
    // has length 10 and starts the drag, with a delta of just (0,8). Once dragging_ is set, moving
    // back inside the threshold changes nothing.
    if (!dragging_ && (point - pressPosition_).Length() < dragThreshold_) return;
    Handle<Node> current(Hit(point));
    if (!dragging_) {
        dragging_ = true;
        if (dragHandler_ != pressHandler_) {
            // Someone else drags: the press is over, without a click.
            Handle<Node> up = upHandler_;
            // Cleared before the call so that PointerUp later finds no up handler and does not
            // send a second up.
            upHandler_.Reset();
            pressHandler_.Reset();
            eligibleForClick_ = false;
            PointerEventData cancel = Data(point, delta, current.Get());
            Dispatch<IPointerUpHandler>(up, [&](IPointerUpHandler& h) { h.OnPointerUp(cancel); });
        }
        PointerEventData begin = Data(point, delta, current.Get());
        Dispatch<IBeginDragHandler>(dragHandler_, [&](IBeginDragHandler& h) { h.OnBeginDrag(begin); });
    }
    PointerEventData data = Data(point, delta, current.Get());
    Dispatch<IDragHandler>(dragHandler_, [&](IDragHandler& h) { h.OnDrag(data); });
}

void EventSystem::PointerUp(Vec2 point) {
    if (!pointerDown_) return;
    // A release at a new position is first played as a move, so a drag can still start, or gets
    // its last OnDrag, at the release point.
    if (point != pointerPosition_) PointerMove(point);
    if (!pointerDown_) return;
    Node* hit = Hit(point);
    // Built before the members are cleared: handlers still read the finished press from the data,
    // while IsPointerDown and IsDragging already answer false.
    PointerEventData data = Data(point, {}, hit);
    Handle<Node> up = upHandler_, click = clickHandler_, drag = dragHandler_;
    bool wasDragging = dragging_, eligible = eligibleForClick_;
    pointerDown_ = false;
    dragging_ = false;
    eligibleForClick_ = false;
    pressHit_.Reset();
    pressHandler_.Reset();
    upHandler_.Reset();
    clickHandler_.Reset();
    dragHandler_.Reset();

    Dispatch<IPointerUpHandler>(up, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    // Compares the handlers, not the elements hit, so pressing a button's label and releasing on
    // its background still clicks. The test of click keeps a press and a release that both found
    // no handler from counting as a match. A drag by the press handler's own node leaves eligible
    // set, so its click comes before the drop and end-drag.
    if (eligible && click && Handle<Node>(FindHandler<IPointerClickHandler>(hit)) == click) {
        lastPress_.clicked = true;
        Dispatch<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    }
    if (wasDragging) {
        // The drop target is looked up again: the click may have changed
        // what is under the pointer.
        Handle<Node> drop(FindHandler<IDropHandler>(Hit(point)));
        Dispatch<IDropHandler>(drop, [&](IDropHandler& h) { h.OnDrop(data); });
        Dispatch<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    }
}

void EventSystem::Scroll(Vec2 point, Vec2 delta) {
    Node* hit = Hit(point);
    PointerEventData data = Data(point, {}, hit);
    data.scrollDelta = delta;
    Handle<Node> target(FindHandler<IScrollHandler>(hit));
    Dispatch<IScrollHandler>(target, [&](IScrollHandler& h) { h.OnScroll(data); });
}

void EventSystem::Focus(InputField* field) {
    if (Focused() == field) return;
    // Held by handle across EndEdit and read back afterwards. A null field simply ends the current
    // edit.
    Handle<InputField> target(field);
    // The old field's listeners may destroy or disable the new one.
    EndEdit();
    field = target.Get();
    if (!field || !field->IsActiveAndEnabled()) return;
    focused_ = target;
    field->caret_ = field->text_.size();
    field->Select(false);
}

void EventSystem::EndEdit() {
    InputField* field = focused_.Get();
    // Focus goes first, so a listener that calls EndEdit again finds nothing to end and onEndEdit
    // is not repeated.
    focused_.Reset();
    if (!field) return;
    field->Select(false);
    const std::string value = field->text_;
    field->onEndEdit.Invoke(value);
}

void EventSystem::DropFocus(InputField* field) {
    // A field that does not hold the focus is ignored, so disabling one field cannot take the
    // focus from another.
    if (focused_.Get() == field) focused_.Reset();
}

void EventSystem::TextInput(const std::string& text) {
    InputField* field = Focused();
    if (!field || !field->IsActiveAndEnabled()) return;
    field->Insert(text);
}

void EventSystem::KeyInput(Key key) {
    InputField* field = Focused();
    if (field && !field->IsActiveAndEnabled()) {
        // A field that can no longer take input loses the focus without onEndEdit. Tab then starts
        // again from the first field, and Enter and Escape do nothing.
        focused_.Reset();
        field = nullptr;
    }
    switch (key) {
        case Key::Tab: FocusNext(); break;
        case Key::Enter: Submit(); break;
        case Key::Escape: EndEdit(); break;
        default:
            if (field) field->HandleKey(key);
            break;
    }
}

void EventSystem::FocusNext() {
    std::vector<Node*> roots;
    DrawList::RootsInDrawOrder(engine_, roots);
    std::vector<InputField*> fields;
    for (Node* root : roots) CollectFields(*root, fields);
    if (fields.empty()) return;
    InputField* current = Focused();
    // Zero serves when nothing is focused or the focused field is not in the list. With three
    // fields and the last one focused, i is 2 and (2 + 1) % 3 wraps to 0.
    size_t next = 0;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == current) next = (i + 1) % fields.size();
    // A lone field that already has the focus keeps it, and its edit is not ended.
    if (fields[next] == current) return;
    Handle<InputField> target(fields[next]);
    // Ending the edit here leaves nothing for Focus to end, so the old field gets onEndEdit once.
    EndEdit();
    if (InputField* f = target.Get()) f->ActivateInputField();
}

void EventSystem::Submit() {
    InputField* field = Focused();
    if (!field) return;
    Handle<InputField> handle(field);
    // Dropped before both events, so a submit listener that focuses a field again is not undone
    // afterwards.
    focused_.Reset();
    field->Select(false);
    const std::string value = field->text_;
    field->onSubmit.Invoke(value);
    if (InputField* f = handle.Get()) {
        // Read again because an onSubmit listener may have changed the text. If it clears a field
        // holding "hi", onSubmit gets "hi" and onEndEdit gets an empty string.
        const std::string now = f->text_;
        f->onEndEdit.Invoke(now);
    }
}

} // namespace platform
