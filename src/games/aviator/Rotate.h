#pragma once
// Rotate: spins its node about the y axis at 100 degrees a second (seen
// head-on, a coin turning on its edge), keeping the other two angles it had
// when it first woke.

#include "platform/Behaviour.h"
#include "platform/Math.h"

class Rotate : public platform::Behaviour {
public:
    static constexpr float kDegreesPerSecond = 100;

protected:
    void Awake() override;
    void Update() override;

private:
    platform::Vec3 angles_{};
};
