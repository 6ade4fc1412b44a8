#pragma once
// ToastManager: the single-instance message strip for errors and successes
// (red or green, hidden 2 s later) and the short neutral message (hidden
// 1.5 s later). Hides are scheduled per toast and never cancelled, so a second
// toast shown while the first is up disappears when the first one's hide
// comes due. The first manager created becomes `instance` and survives scene
// changes; a later copy removes its own node.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Picture.h"

#include <string>
#include <string_view>

namespace platform {
class Node;
class Text;
}

class ToastManager : public platform::Behaviour {
public:
    static inline platform::Handle<ToastManager> instance;

    // Supplied by the scene.
    platform::Handle<platform::Node> errorMessage;
    platform::Handle<platform::Text> errorTxt;
    platform::PictureRef red, green;
    platform::Handle<platform::Node> shortmessagePanel;
    platform::Handle<platform::Text> shorterrorTxt;

    void ShowError(std::string_view msg, bool isSuccess = false);
    void ShowShort(std::string_view message);
    void HideError();
    void HideShortError();

    // Calls through the live instance; nothing happens before one exists.
    static void Error(std::string_view msg, bool isSuccess = false) {
        if (instance) instance->ShowError(msg, isSuccess);
    }
    static void Short(std::string_view message) {
        if (instance) instance->ShowShort(message);
    }

protected:
    void Awake() override;
    void OnDestroy() override;
};
