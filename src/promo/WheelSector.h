#pragma once
// WheelSector: one sector of the bonus wheel, in wheel order: where its prize
// is written, the prize, its weight in the draw and the event raised when a
// spin stops on it.

#include "platform/Event.h"
#include "platform/Handle.h"

#include <cstdint>

namespace platform {
class Node;
}

struct WheelSector {
    platform::Handle<platform::Node> ValueTextObject;
    int32_t RewardValue = 100;
    int32_t Probability = 100;
    platform::Event<> RewardCallback;
};
