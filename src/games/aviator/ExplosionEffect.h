#pragma once
// ExplosionEffect: the crash's burst. Each time it is shown it swells from a
// third of its size and fades out over its lifetime.

#include "platform/Behaviour.h"
#include "platform/Handle.h"

namespace platform {
class Image;
}

class ExplosionEffect : public platform::Behaviour {
public:
    static constexpr float kSwellSeconds = 0.45f;
    float lifetime = 1;
    platform::Handle<platform::Image> image;

protected:
    void OnEnable() override;
    void Update() override;

private:
    float age_ = 0;
};
