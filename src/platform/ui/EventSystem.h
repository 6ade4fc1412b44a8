#pragma once
// EventSystem: turns the backend's input into calls on the screen. The
// backend queues pointer, wheel, text and key input at any time; the engine
// dispatches the queue at the start of each frame (ProcessInput), in order.
// Input queued by a handler is dispatched next frame.
//
// Pointer input goes to the front-most raycast target under the pointer (see
// DrawList) and bubbles up to the nearest ancestor with an active, enabled
// handler for it:
// - down: the press handler is the nearest IPointerDownHandler (or, when
//   there is none, the nearest IPointerClickHandler); up later goes to the
//   nearest IPointerUpHandler of what was pressed, wherever the pointer is.
// - click: on up, when what is under the pointer bubbles to the same click
//   handler as the press did.
// - drag: once the pointer has moved dragThreshold reference pixels from
//   where it went down, the nearest IDragHandler of what was pressed gets
//   begin-drag, drag on every move, drop (to the nearest IDropHandler under
//   the pointer) and end-drag on up. When that handler is not the press
//   handler, the press is cancelled: its up handler gets up at once and no
//   click follows.
// - wheel: to the nearest IScrollHandler under the pointer.
//
// Keyboard focus: pressing an InputField focuses it; text and keys go to the
// focused field. Tab moves the focus to the next interactable field in
// drawing order, Enter submits, Escape or a press anywhere else ends the
// edit. Every target is held by handle, so a handler may destroy or
// deactivate anything, its own node included.

#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/Key.h"
#include "platform/ui/PointerEventData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class Engine;
class Node;
class InputField;

class EventSystem {
public:
    explicit EventSystem(Engine& engine);
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;
    ~EventSystem();

    void QueuePointerDown(Vec2 worldPoint);
    void QueuePointerMove(Vec2 worldPoint);
    void QueuePointerUp(Vec2 worldPoint);
    void QueueScroll(Vec2 worldPoint, Vec2 delta);
    void QueueText(std::string utf8);
    void QueueKey(Key key);
    void ProcessInput();

    // Every element under a world point, front to back.
    std::vector<Handle<Node>> RaycastAll(Vec2 worldPoint);
    void RaycastAll(Vec2 worldPoint, std::vector<Handle<Node>>& out);
    // The front-most element under a world point, or null.
    Node* Raycast(Vec2 worldPoint);

    float DragThreshold() const { return dragThreshold_; }
    void SetDragThreshold(float pixels) { dragThreshold_ = pixels; }
    bool IsPointerDown() const { return pointerDown_; }
    bool IsDragging() const { return dragging_; }

    InputField* Focused() const { return focused_.Get(); }
    // Moves the focus to field (ending the current edit); use
    // InputField::ActivateInputField, which checks the field may take it.
    void Focus(InputField* field);
    // Ends the current edit, if any: drops the focus, then onEndEdit.
    void EndEdit();
    // Drops the focus from field without calling anyone.
    void DropFocus(InputField* field);

    // What the last pointer down hit and which node took it, for drivers and
    // diagnostics; count goes up with every press.
    struct PressRecord {
        Handle<Node> hit;
        Handle<Node> receiver;
        uint64_t count = 0;
        bool clicked = false;
    };
    const PressRecord& LastPress() const { return lastPress_; }

private:
    struct Input {
        enum class Kind { Down, Move, Up, Scroll, Text, Key };
        Kind kind;
        Vec2 point;
        Vec2 delta;
        std::string text;
        Key key = Key::Enter;
    };

    void PointerDown(Vec2 point);
    void PointerMove(Vec2 point);
    void PointerUp(Vec2 point);
    void Scroll(Vec2 point, Vec2 delta);
    void TextInput(const std::string& text);
    void KeyInput(Key key);
    void FocusNext();
    void Submit();
    PointerEventData Data(Vec2 position, Vec2 delta, Node* current) const;
    Node* Hit(Vec2 point);

    Engine& engine_;
    std::vector<Input> queue_;
    std::vector<Input> processing_;
    bool dispatching_ = false;
    DrawList scratch_;

    float dragThreshold_ = 10;
    bool pointerDown_ = false;
    bool dragging_ = false;
    bool eligibleForClick_ = false;
    Vec2 pointerPosition_;
    Vec2 pressPosition_;
    Handle<Node> pressHit_;
    Handle<Node> pressHandler_;
    Handle<Node> upHandler_;
    Handle<Node> clickHandler_;
    Handle<Node> dragHandler_;

    Handle<InputField> focused_;
    PressRecord lastPress_;
};

} // namespace platform
