/*
 * The scale is zeroed before the tween starts, so a panel shown again pops in from nothing instead
 * of from its last size.
 */
#include "shell/PopupAnimtion.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/tween/TweenEngine.h"

void PopupAnimtion::OpenPopup() {
    platform::Node* target = imageRectTransform.Get();
    if (!target) return;
    target->rect.localScale = {0, 0, 0};
    engine().Tweens().Scale(*target, targetScale, animationDuration).SetEase(platform::Ease::OutBack);
}
