#pragma once
// UiDriver: operates the screens of a HeadlessPlatform the way a player
// would, for tests. Nodes are found by path from a root
// ("Canvas/LoginPanel/Phone"). Actions put real input into the event system
// at the centre of the node's world rectangle and run frames, so whatever
// covers the node (an overlay, a popup) really takes the pointer; the result
// then says the node was blocked and by what. A press reaches a node when
// the element under its centre is the node, one of its descendants, or (for
// a node that does not catch the pointer itself, such as a label) one of its
// ancestors.
//
// Press, SetToggle and Type also fail, after the input was delivered, when
// the control is not interactable. Type presses the field to focus it, then
// types through the event system, so the field refuses what its content
// type refuses.

#include "backend/headless/UiResult.h"
#include "platform/Math.h"
#include "platform/ui/Key.h"

#include <string>
#include <string_view>

namespace platform {

class HeadlessPlatform;
class Node;

class UiDriver {
public:
    explicit UiDriver(HeadlessPlatform& platform);

    Node* Find(std::string_view path) const;
    static Vec2 CentreOf(const Node& node);

    UiResult Press(std::string_view path);
    UiResult Type(std::string_view path, std::string_view text);
    // A key to the focused field (Tab, Enter, Escape, editing keys).
    UiResult SendKey(Key key);
    UiResult SetToggle(std::string_view path, bool on);
    // Presses the first node, moves in steps to the second, releases there;
    // one frame per step.
    UiResult Drag(std::string_view fromPath, std::string_view toPath, int steps = 5);
    UiResult Scroll(std::string_view path, Vec2 delta);

    // The content of the node's InputField, else its Text, else its first
    // Text below it.
    UiValue<std::string> TextOf(std::string_view path) const;
    UiValue<bool> IsActive(std::string_view path) const;
    UiValue<bool> IsInteractable(std::string_view path) const;

private:
    // Checks that the node exists, is active and is what the pointer reaches
    // at its centre; fills result on failure.
    Node* Target(std::string_view path, UiResult& result) const;

    HeadlessPlatform& platform_;
};

} // namespace platform
