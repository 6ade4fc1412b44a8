#pragma once
// HideAnimation: the calls a winning-side animation makes while it plays:
// start and end the winners' chip stream, then let the result marker fly for
// one more second, and hide the animation when it is done.

#include "platform/Behaviour.h"

class HideAnimation : public platform::Behaviour {
public:
    void SendWinerChip();
    void DoneWinerChip();
    void StopMover();
    void HideObject();
};
