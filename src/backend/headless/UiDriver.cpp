/*
 * Turns node paths into pointer, text and key input for the engine's event system and reports the
 * outcome as values. Pointer actions go through Target, which raycasts to see whether the node can
 * be reached; the input is then queued and a frame run so that the engine handles it. Type and
 * SetToggle build on Press and afterwards look at the control itself to learn whether the press
 * had its effect. The queries only read the tree and run no frame.
 */
#include "backend/headless/UiDriver.h"

#include "backend/headless/HeadlessPlatform.h"
#include "platform/Node.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace platform {

namespace {

UiResult Fail(std::string error, std::string receiver = {}) {
    UiResult r;
    r.error = std::move(error);
    r.receiver = std::move(receiver);
    return r;
}

template <class T>
UiValue<T> Missing(std::string_view path) {
    UiValue<T> v;
    v.error = "no node at \"" + std::string(path) + "\"";
    return v;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Whether a press on the node is refused by the control the pointer reaches.
const Selectable* RefusingControl(const Node& node) {
    // The nearest enabled Selectable on the way up decides; if it is interactable the answer is
    // null, whatever its ancestors would say.
    for (const Node* n = &node; n; n = n->Parent())
        if (const auto* s = n->GetComponent<Selectable>(); s && s->Enabled()) return s->IsInteractable() ? nullptr : s;
    return nullptr;
}

} // namespace

UiDriver::UiDriver(HeadlessPlatform& platform) : platform_(platform) {}

Node* UiDriver::Find(std::string_view path) const { return platform_.engine().Find(path); }

Vec2 UiDriver::CentreOf(const Node& node) { return node.WorldMatrix().Apply(node.LocalRect().Center()); }

Node* UiDriver::Target(std::string_view path, UiResult& result) const {
    Node* node = Find(path);
    if (!node) {
        result = Fail("no node at " + Quoted(path));
        return nullptr;
    }
    if (!node->ActiveInHierarchy()) {
        result = Fail(Quoted(path) + " is not active");
        return nullptr;
    }
    Node* front = platform_.engine().Events().Raycast(CentreOf(*node));
    if (!front) {
        result = Fail("nothing catches the pointer at the centre of " + Quoted(path));
        return nullptr;
    }
    // Set before the check below, so a successful result names its receiver too.
    result.receiver = front->Path();
    // For "Panel/Button", a hit on its child "Panel/Button/Label" or on its parent "Panel" passes,
    // while a hit on the sibling "Panel/Cover" counts as blocked.
    if (front != node && !front->IsChildOf(node) && !node->IsChildOf(front)) {
        result = Fail(Quoted(path) + " is blocked by " + Quoted(result.receiver), result.receiver);
        return nullptr;
    }
    result.ok = true;
    return node;
}

UiResult UiDriver::Press(std::string_view path) {
    UiResult result;
    Node* node = Target(path, result);
    if (!node) return result;
    // Found before the frame runs, since handling the press may change or destroy nodes. The path
    // is copied for the same reason: the message is built after the frame.
    const Selectable* refusing = RefusingControl(*node);
    std::string refusingPath = refusing ? refusing->node().Path() : std::string();
    Vec2 centre = CentreOf(*node);
    EventSystem& events = platform_.engine().Events();
    events.QueuePointerDown(centre);
    events.QueuePointerUp(centre);
    platform_.Frame();
    if (refusing) return Fail(Quoted(refusingPath) + " is not interactable", result.receiver);
    return result;
}

UiResult UiDriver::Type(std::string_view path, std::string_view text) {
    UiResult result = Press(path);
    if (!result) return result;
    // Looked up afresh, because the frame run by Press may have removed or replaced the node.
    Node* node = Find(path);
    InputField* field = node ? node->GetComponent<InputField>() : nullptr;
    if (!field) return Fail("no input field at " + Quoted(path), result.receiver);
    if (!field->IsFocused()) return Fail(Quoted(path) + " did not take the focus", result.receiver);
    platform_.engine().Events().QueueText(std::string(text));
    platform_.Frame();
    return result;
}

UiResult UiDriver::SendKey(Key key) {
    platform_.engine().Events().QueueKey(key);
    platform_.Frame();
    UiResult r;
    r.ok = true;
    return r;
}

UiResult UiDriver::SetToggle(std::string_view path, bool on) {
    Node* node = Find(path);
    if (!node) return Fail("no node at " + Quoted(path));
    // A Handle instead of a bare pointer, because the press runs a frame that may destroy the
    // toggle; it is tested again afterwards.
    Handle<Toggle> toggle(node->GetComponent<Toggle>());
    if (!toggle) return Fail("no toggle at " + Quoted(path));
    // Nothing to change means success without any input, so even a covered or inactive toggle
    // passes here, and receiver stays empty.
    if (toggle->IsOn() == on) {
        UiResult r;
        r.ok = true;
        return r;
    }
    UiResult result = Press(path);
    if (!result) return result;
    if (!toggle) return Fail("the toggle at " + Quoted(path) + " was destroyed", result.receiver);
    if (toggle->IsOn() != on)
        return Fail("the toggle at " + Quoted(path) + " stayed " + (on ? "off" : "on"), result.receiver);
    return result;
}

UiResult UiDriver::Drag(std::string_view fromPath, std::string_view toPath, int steps) {
    UiResult result;
    Node* from = Target(fromPath, result);
    if (!from) return result;
    // The destination only has to exist; it is not checked for being active or uncovered.
    Node* to = Find(toPath);
    if (!to) return Fail("no node at " + Quoted(toPath));
    // Both centres are taken before the press, so a node that moves during the drag is not
    // followed.
    Vec2 start = CentreOf(*from), end = CentreOf(*to);
    if (steps < 1) steps = 1;
    EventSystem& events = platform_.engine().Events();
    events.QueuePointerDown(start);
    platform_.Frame();
    for (int i = 1; i <= steps; ++i) {
        // With 5 steps from x 0 to x 100 the pointer visits 20, 40, 60, 80 and 100. The press and
        // the release take a frame each, so the whole drag runs steps + 2 frames, here 7.
        events.QueuePointerMove(Lerp(start, end, static_cast<float>(i) / static_cast<float>(steps)));
        platform_.Frame();
    }
    events.QueuePointerUp(end);
    platform_.Frame();
    return result;
}

UiResult UiDriver::Scroll(std::string_view path, Vec2 delta) {
    UiResult result;
    Node* node = Target(path, result);
    if (!node) return result;
    platform_.engine().Events().QueueScroll(CentreOf(*node), delta);
    platform_.Frame();
    return result;
}

UiValue<std::string> UiDriver::TextOf(std::string_view path) const {
    Node* node = Find(path);
    if (!node) return Missing<std::string>(path);
    UiValue<std::string> v;
    if (const auto* field = node->GetComponent<InputField>()) {
        v.ok = true;
        v.value = field->GetText();
    } else if (const auto* text = node->GetComponentInChildren<Text>(true)) {
        v.ok = true;
        v.value = text->text;
    } else {
        v.error = "no text at " + Quoted(path);
    }
    return v;
}

UiValue<bool> UiDriver::IsActive(std::string_view path) const {
    Node* node = Find(path);
    if (!node) return Missing<bool>(path);
    UiValue<bool> v;
    v.ok = true;
    v.value = node->ActiveInHierarchy();
    return v;
}

UiValue<bool> UiDriver::IsInteractable(std::string_view path) const {
    Node* node = Find(path);
    if (!node) return Missing<bool>(path);
    UiValue<bool> v;
    // Looks at the node alone, whereas Press also climbs to its ancestors: a label inside a button
    // gives an error here.
    const auto* s = node->GetComponent<Selectable>();
    if (!s) {
        v.error = "no control at " + Quoted(path);
        return v;
    }
    v.ok = true;
    v.value = s->IsInteractable();
    return v;
}

} // namespace platform
