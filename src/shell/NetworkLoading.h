#pragma once
// NetworkLoading: an endlessly turning waiting indicator. Each turn tweens
// the picture's rotation about the screen's normal to rotationAngle over
// rotationDuration seconds, then resets it and starts the next turn.

#include "platform/Behaviour.h"
#include "platform/Handle.h"

namespace platform {
class Node;
}

class NetworkLoading : public platform::Behaviour {
public:
    // Supplied by the scene.
    platform::Handle<platform::Node> img;
    float rotationDuration = 1;
    float rotationAngle = -180;

    void RotateLoop();

protected:
    void OnEnable() override { RotateLoop(); }
    void OnDisable() override;
};
