/*
 * Advances a stored copy of the starting angles, wrapping y at 360 so float precision holds.
 */
#include "games/aviator/Rotate.h"

#include "platform/Engine.h"
#include "platform/Node.h"

#include <cmath>

void Rotate::Awake() { angles_ = node().rect.localRotation; }

void Rotate::Update() {
    angles_.y = std::fmod(angles_.y + engine().DeltaTime() * kDegreesPerSecond, 360.f);
    node().rect.localRotation = angles_;
}
