#pragma once
// StarField: the flight's background, a field of stars streaming past
// behind the rocket (down and to the left, as if the rocket climbed to the
// right). Stars are made once on first activation at seeded random places
// inside the node and wrap around its edges, so a running field allocates
// nothing.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Picture.h"

#include <vector>

namespace platform {
class Node;
}

class StarField : public platform::Behaviour {
public:
    platform::PictureRef picture;
    int count = 60;
    platform::Vec2 velocity{-160, -90};  // screen units per second, for the nearest stars

protected:
    void Awake() override;
    void Update() override;

private:
    struct Star {
        platform::Handle<platform::Node> node;
        float depth = 1;
    };
    std::vector<Star> stars_;
};
