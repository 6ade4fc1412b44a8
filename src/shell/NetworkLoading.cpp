/*
 * Each finished turn starts the next from its completion callback, so the loop runs until the
 * component is disabled or the picture is gone.
 */
#include "shell/NetworkLoading.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/tween/TweenEngine.h"

void NetworkLoading::RotateLoop() {
    platform::Node* target = img.Get();
    if (!target) return;
    // The callback holds a handle, not a bare this, so it can test whether the component still
    // exists.
    platform::Handle<NetworkLoading> self(this);
    engine()
        .Tweens()
        .RotateLocal(*target, {0, 0, rotationAngle}, rotationDuration)
        .SetEase(platform::Ease::Linear)
        .OnComplete([self] {
            if (!self || !self->img) return;
            // Without this reset the next turn would start at its own end angle and show no
            // movement.
            self->img->rect.localRotation = {0, 0, 0};
            // Only an active indicator turns on; enabling it again restarts it.
            if (self->IsActiveAndEnabled()) self->RotateLoop();
        });
}

void NetworkLoading::OnDisable() {
    if (img) engine().Tweens().StopAll(img.Get());
}
