/*
 * Runs the card draw as a chain of scale tweens, where each completion callback starts the next
 * stage, so the delays and durations add up along the chain.
 */
#include "games/dragontiger/CardWithDraw.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/tween/TweenEngine.h"
#include "shell/SoundManager.h"

using platform::Ease;
using platform::Handle;

void CardWithDraw::StartCardAnimation() {
    if (!cardRectTransform) cardRectTransform = &node();
    platform::Node& card = *cardRectTransform;
    auto& tweens = engine().Tweens();
    // A draw can begin while an earlier one is still running, so its tweens are stopped and the
    // scale is reset before the new chain starts.
    tweens.StopAll(card);
    card.rect.localScale = {1, 1, 1};
    Handle<CardWithDraw> self(this);
    tweens.Scale(card, {1.2f, 1.2f, 1.2f}, 0.2f).SetEase(Ease::OutSine).OnComplete([self] {
        if (!self || !self->cardRectTransform) return;
        self->engine().Tweens().ScaleX(*self->cardRectTransform, 0, 0.1f).SetEase(Ease::InQuad).SetDelay(0.15f).OnComplete([self] {
            if (!self || !self->cardRectTransform) return;
            self->onAnimationComplete.Invoke();
            if (SoundManager::instance) SoundManager::instance->PlayCardFlipSound();
            self->engine().Tweens().ScaleX(*self->cardRectTransform, 1.2f, 0.1f).SetEase(Ease::OutQuad).OnComplete([self] {
                if (!self || !self->cardRectTransform) return;
                // The two turns change x alone and leave y and z at 1.2, so settling scales every
                // axis back to 1.
                self->engine().Tweens().Scale(*self->cardRectTransform, {1, 1, 1}, 0.2f).SetEase(Ease::InOutSine);
            });
        });
    });
}
