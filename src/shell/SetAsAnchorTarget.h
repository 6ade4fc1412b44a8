#pragma once
// SetAsAnchorTarget: re-targets the first anchor of an element's anchor set to
// another rectangle.

#include "platform/Behaviour.h"
#include "platform/Handle.h"

namespace platform {
class AnchorSet;
class Node;
}

class SetAsAnchorTarget : public platform::Behaviour {
public:
    platform::Handle<platform::AnchorSet> affectedObject;
    // Returns false (and changes nothing) when there is no anchor to re-target.
    bool SetTarget(platform::Node* target);
};
