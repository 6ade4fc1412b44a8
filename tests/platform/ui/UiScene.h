#pragma once
// Helpers for toolkit tests: full-screen roots, boxes placed by their pivot
// in world coordinates, and a behaviour that logs every pointer event it gets.

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/Image.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::test {

// A root covering the reference screen, so that its children's anchored
// positions (anchored at the bottom left) are world points.
inline Node* ScreenRoot(Engine& engine, std::string name) {
    Node* root = engine.CreateRoot(std::move(name));
    root->StretchToParent();
    return root;
}

inline Node* Box(Node* parent, std::string name, Vec2 size, Vec2 position = {}, Vec2 pivot = {0.5f, 0.5f}) {
    Node* n = parent->CreateChild(std::move(name));
    n->rect.anchorMin = n->rect.anchorMax = {0, 0};
    n->rect.pivot = pivot;
    n->rect.sizeDelta = size;
    n->rect.anchoredPosition = position;
    return n;
}

// A box with an Image that catches the pointer.
inline Node* Panel(Node* parent, std::string name, Vec2 size, Vec2 position, Vec2 pivot = {0.5f, 0.5f}) {
    Node* n = Box(parent, std::move(name), size, position, pivot);
    n->AddComponent<Image>();
    return n;
}

using EventLog = std::vector<std::string>;

class PointerRecorder : public Behaviour,
                        public IPointerDownHandler,
                        public IPointerUpHandler,
                        public IPointerClickHandler,
                        public IBeginDragHandler,
                        public IDragHandler,
                        public IEndDragHandler,
                        public IDropHandler,
                        public IScrollHandler {
public:
    PointerRecorder(EventLog& log, std::string tag) : log_(log), tag_(std::move(tag)) {}
    std::function<void(const std::string& event)> onEvent;
    PointerEventData last;

    void OnPointerDown(const PointerEventData& d) override { Note("Down", d); }
    void OnPointerUp(const PointerEventData& d) override { Note("Up", d); }
    void OnPointerClick(const PointerEventData& d) override { Note("Click", d); }
    void OnBeginDrag(const PointerEventData& d) override { Note("BeginDrag", d); }
    void OnDrag(const PointerEventData& d) override { Note("Drag", d); }
    void OnEndDrag(const PointerEventData& d) override { Note("EndDrag", d); }
    void OnDrop(const PointerEventData& d) override { Note("Drop", d); }
    void OnScroll(const PointerEventData& d) override { Note("Scroll", d); }

private:
    void Note(const char* what, const PointerEventData& d) {
        last = d;
        log_.push_back(tag_ + "." + what);
        // A copy: the callback may destroy this component and itself with it.
        if (auto call = onEvent) call(what);
    }
    EventLog& log_;
    std::string tag_;
};

// Press, release and click only, like a button.
class PressRecorder : public Behaviour, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
    PressRecorder(EventLog& log, std::string tag) : log_(log), tag_(std::move(tag)) {}
    void OnPointerDown(const PointerEventData&) override { log_.push_back(tag_ + ".Down"); }
    void OnPointerUp(const PointerEventData&) override { log_.push_back(tag_ + ".Up"); }
    void OnPointerClick(const PointerEventData&) override { log_.push_back(tag_ + ".Click"); }

private:
    EventLog& log_;
    std::string tag_;
};

// Only a drag handler, for cancelled presses.
class DragOnly : public Behaviour, public IDragHandler, public IBeginDragHandler, public IEndDragHandler {
public:
    explicit DragOnly(EventLog& log) : log_(log) {}
    void OnBeginDrag(const PointerEventData&) override { log_.push_back("drag.BeginDrag"); }
    void OnDrag(const PointerEventData&) override { log_.push_back("drag.Drag"); }
    void OnEndDrag(const PointerEventData&) override { log_.push_back("drag.EndDrag"); }

private:
    EventLog& log_;
};

} // namespace platform::test
