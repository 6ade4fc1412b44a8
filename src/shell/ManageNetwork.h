#pragma once
// ManageNetwork: skips the login gate when the player comes back to the main
// scene from a Rummy room: it shows the main canvas, hides the loading
// screen and clears the lobby's return flag. The flag belongs to the lobby
// controller, above this layer, so the scene hands over its address.

#include "platform/Behaviour.h"
#include "platform/Handle.h"

namespace platform {
class Node;
}

class ManageNetwork : public platform::Behaviour {
public:
    // Supplied by the scene.
    platform::Handle<platform::Node> CANVUS, LOADING;
    bool* homeFromRummy = nullptr;

protected:
    void OnEnable() override;
};
