#pragma once
// HideStartPopup: hides its own node; a close button calls HidePopup.

#include "platform/Behaviour.h"
#include "platform/Node.h"

class HideStartPopup : public platform::Behaviour {
public:
    void HidePopup() { node().SetActive(false); }
};
