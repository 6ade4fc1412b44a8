/*
 * Each call resolves the engine's weak handle first and then looks the tween up by id, so either
 * step coming up empty ends it without effect. The setters write straight into the engine's record
 * and return this handle for chaining.
 */
#include "platform/tween/TweenHandle.h"

#include "platform/tween/TweenEngine.h"

#include <algorithm>

namespace platform {

TweenHandle::TweenHandle(TweenEngine& engine, uint64_t id) : engine_(&engine), id_(id) {}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (TweenEngine* engine = engine_.Get())
        if (auto* tween = engine->Find(id_)) tween->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    // The delay field counts down what is left to wait, so it is only written before the start; a
    // negative value becomes 0.
    if (TweenEngine* engine = engine_.Get())
        if (auto* tween = engine->Find(id_); tween && !tween->started) tween->delay = std::max(0.f, seconds);
    return *this;
}

TweenHandle& TweenHandle::SetLoops(int count, LoopType type) {
    if (TweenEngine* engine = engine_.Get())
        if (auto* tween = engine->Find(id_)) {
            // Every negative count is stored as -1, and plays never becomes 0.
            tween->plays = count < 0 ? -1 : std::max(1, count);
            tween->loopType = type;
        }
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> call) {
    if (TweenEngine* engine = engine_.Get())
        if (auto* tween = engine->Find(id_)) tween->onComplete = std::move(call);
    return *this;
}

void TweenHandle::Stop(bool complete) {
    if (TweenEngine* engine = engine_.Get())
        if (auto* tween = engine->Find(id_)) engine->Stop(*tween, complete);
}

bool TweenHandle::IsRunning() const {
    const TweenEngine* engine = engine_.Get();
    if (!engine) return false;
    const auto* tween = engine->Find(id_);
    // Finding the record is not enough, as its target may be gone already.
    return tween && engine->TargetAlive(*tween);
}

} // namespace platform
