#pragma once
// A side's area on the Dragon Tiger table: the player's and the decorative
// players' chips land at a uniform point of its world rectangle.

#include "platform/Math.h"

namespace platform {
class Node;
class Random;
}

namespace dragontiger {

platform::Vec2 RandomPointIn(const platform::Node& area, platform::Random& random);

} // namespace dragontiger
