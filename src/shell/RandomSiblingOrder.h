#pragma once
// RandomSiblingOrder: shuffles the drawing order of a parent's children by
// moving each child, in the current order, to a random sibling position.

#include "platform/Behaviour.h"
#include "platform/Handle.h"

namespace platform {
class Node;
}

class RandomSiblingOrder : public platform::Behaviour {
public:
    platform::Handle<platform::Node> parent;
    void RandomizeSiblingOrder();
};
