#pragma once
// ShineEffect: a band of light that sweeps across a control again and again
// while the component is enabled, to draw the eye to it (the bet button once
// chips are stacked, the automatic cash-out field on arrival). Disabling it
// hides the band. The band is the node's last child, made on first
// activation, so the children the scene made keep their indices.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Picture.h"

namespace platform {
class Image;
}

class ShineEffect : public platform::Behaviour {
public:
    static constexpr float kSweepSeconds = 1.1f;
    static constexpr float kPauseSeconds = 0.9f;

    platform::PictureRef picture;

    bool Shining() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    platform::Handle<platform::Image> band_;
    float phase_ = 0;
};
