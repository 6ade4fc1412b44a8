#pragma once
// CardWithDraw: the card draw of the dragon and tiger cards. The card
// swells, turns edge-on, is turned face-up (the completion event fires at the
// edge-on moment, where the scene shows the dealt face) and settles; 0.75 s.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"

namespace platform {
class Node;
}

class CardWithDraw : public platform::Behaviour {
public:
    platform::Event<> onAnimationComplete;
    platform::Handle<platform::Node> cardRectTransform;

    void StartCardAnimation();

protected:
    void Awake() override { cardRectTransform = &node(); }
};
