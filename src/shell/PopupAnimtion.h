#pragma once
// PopupAnimtion: pops a panel in when it is shown: its picture's scale goes
// from 0 to targetScale with a slight overshoot.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Math.h"

namespace platform {
class Node;
}

class PopupAnimtion : public platform::Behaviour {
public:
    platform::Handle<platform::Node> imageRectTransform;
    platform::Vec3 targetScale{1, 1, 1};
    float animationDuration = 1;

    void OpenPopup();

protected:
    void OnEnable() override { OpenPopup(); }
};
