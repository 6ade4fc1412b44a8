#include "games/dragontiger/TableArea.h"

#include "platform/Node.h"
#include "platform/std/Random.h"

#include <algorithm>

namespace dragontiger {

// Draws x and y separately between opposite corners 0 and 2, then clamps both to them. Corner 0
// must hold the smaller coordinates, as std::clamp requires.
platform::Vec2 RandomPointIn(const platform::Node& area, platform::Random& random) {
    auto corners = area.WorldCorners();
    float x = random.Range(corners[0].x, corners[2].x);
    float y = random.Range(corners[0].y, corners[2].y);
    return {std::clamp(x, corners[0].x, corners[2].x), std::clamp(y, corners[0].y, corners[2].y)};
}

} // namespace dragontiger
