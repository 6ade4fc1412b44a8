#pragma once
// TweenHandle: the caller's grip on one tween, returned by every TweenEngine
// call so a tween can be configured fluently right after it is created:
//
//     engine.Tweens().Move(chip, target, 0.5f).SetEase(Ease::OutQuad).OnComplete(...);
//
// It holds only the engine's weak handle and the tween's id, never a pointer
// to the tween, so it stays safe to keep after the tween ended, after its
// target was destroyed and even after the engine is gone: every call on a
// tween that no longer runs does nothing.

#include "platform/Handle.h"
#include "platform/tween/Easing.h"

#include <cstdint>
#include <functional>

namespace platform {

class TweenEngine;

// Restart plays every loop from the start value; Yoyo plays every other loop
// backwards, so two yoyo loops go there and back.
enum class LoopType { Restart, Yoyo };

class TweenHandle {
public:
    TweenHandle() = default;

    // The setters are meant for a tween just created. SetDelay on a tween
    // that has already started does nothing.
    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetDelay(float seconds);
    // count plays in all; a negative count loops forever, 0 counts as 1.
    TweenHandle& SetLoops(int count, LoopType type = LoopType::Restart);
    // Runs once, after the last loop, with the target on its end value.
    TweenHandle& OnComplete(std::function<void()> call);

    // Ends the tween where it stands, or with complete on its end value and
    // with its completion call.
    void Stop(bool complete = false);
    bool IsRunning() const;
    uint64_t Id() const { return id_; }

private:
    friend class TweenEngine;
    TweenHandle(TweenEngine& engine, uint64_t id);

    Handle<TweenEngine> engine_;
    uint64_t id_ = 0;
};

} // namespace platform
