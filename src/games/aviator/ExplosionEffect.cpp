/*
 * Enabling restarts both the scale tween and the age count, and each frame turns that age into the
 * image's opacity.
 */
#include "games/aviator/ExplosionEffect.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/Image.h"

void ExplosionEffect::OnEnable() {
    age_ = 0;
    node().rect.localScale = {0.35f, 0.35f, 1};
    engine().Tweens().Scale(node(), {1.3f, 1.3f, 1}, kSwellSeconds).SetEase(platform::Ease::OutQuad);
    if (image) image->alphaMultiplier = 1;
}

void ExplosionEffect::Update() {
    age_ += engine().DeltaTime();
    if (!image || lifetime <= 0) return;
    // With a lifetime of 1, an age of 0.25 leaves an opacity of 0.75.
    const float left = 1 - age_ / lifetime;
    image->alphaMultiplier = left < 0 ? 0 : left > 1 ? 1 : left;
}
