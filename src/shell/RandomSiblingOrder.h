#pragma once
// RandomSiblingOrder: shuffles the drawing order of a parent's children by
// moving each child, in the current order, to a random position in 0..999
// (a position past the last puts it last).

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
