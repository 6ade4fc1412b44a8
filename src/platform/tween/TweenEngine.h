#pragma once
// TweenEngine: moves a property of a node from its current value to a target
// value over a duration of game time, along an easing curve, with an optional
// start delay, loops and a completion call. The engine advances every tween
// once per frame, after the scheduled calls, by the frame's scaled deltaTime,
// so with a time scale of 0 tweens stand still.
//
// Semantics the screens rely on:
// - The start value is read when the tween starts, that is on the first
//   Advance after its delay has run out, not when it is created; a node
//   placed after the tween call but before that frame's tweens starts there.
//   Time left over in the frame the delay ends is spent on the tween.
// - A tween always ends exactly on its end value: the end of its last play,
//   which for an even number of yoyo loops is the start value. A duration of
//   0 ends on the first Advance (even a zero-length one: nothing has to pass).
// - Loops: a count of plays, negative for forever. A frame longer than
//   several plays skips the plays it covers and lands in the right one.
//   Backward (yoyo) plays run the easing curve backwards too.
// - Rotation tweens take the shorter way on every axis (350 to 10 turns by
//   +20) and still end on the requested angles.
// - A tween follows its target through a weak handle: when the target (or
//   the owner of a value tween) is destroyed, the tween ends silently,
//   without its completion call. A tween keeps running while its target is
//   inactive.
// - Callbacks may start and stop tweens, on the same target too. A tween
//   created while the tweens advance takes its first step on the next
//   Advance; one stopped during it takes no further step.
// - The default easing is Linear.
//
// Tweens live in pooled records that are recycled at the end of Advance, so
// a steady frame allocates nothing and a record never moves while one of
// its callbacks runs.

#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/tween/Easing.h"
#include "platform/tween/TweenHandle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Behaviour;
class Engine;
class Node;

class TweenEngine {
public:
    explicit TweenEngine(Engine& engine);
    TweenEngine(const TweenEngine&) = delete;
    TweenEngine& operator=(const TweenEngine&) = delete;
    ~TweenEngine();

    // World position of the pivot; z is ignored.
    TweenHandle Move(Node& target, Vec3 position, float duration);
    TweenHandle MoveAnchored(Node& target, Vec2 position, float duration);
    TweenHandle MoveAnchoredX(Node& target, float x, float duration);
    TweenHandle MoveAnchoredY(Node& target, float y, float duration);
    // One component of the pivot's position in the parent's space.
    TweenHandle MoveLocalX(Node& target, float x, float duration);
    TweenHandle MoveLocalY(Node& target, float y, float duration);
    // Local Euler angles in degrees, each axis the shorter way.
    TweenHandle RotateLocal(Node& target, Vec3 degrees, float duration);
    TweenHandle Scale(Node& target, Vec3 scale, float duration);
    TweenHandle ScaleX(Node& target, float x, float duration);
    // A float from one value to another, handed to onUpdate every frame. It
    // ends with its owner; StopAll of the owner's node stops it as well.
    TweenHandle Value(Behaviour& owner, float from, float to, float duration, std::function<void(float)> onUpdate);
    TweenHandle Value(Node& owner, float from, float to, float duration, std::function<void(float)> onUpdate);

    // Stops every tween of target; tweens of other nodes keep running.
    void StopAll(const Node* target, bool complete = false);
    void StopAll(const Node& target, bool complete = false) { StopAll(&target, complete); }
    bool IsTweening(const Node* target) const;
    // Running tweens, those still in their delay included.
    int Count() const;

    void Advance(float deltaTime);

    Lifetime& lifetime() { return lifetime_; }
    const Lifetime& lifetime() const { return lifetime_; }

private:
    friend class TweenHandle;

    enum class Property {
        Position, AnchoredPosition, AnchoredX, AnchoredY, LocalX, LocalY,
        LocalRotation, LocalScale, ScaleX, Value
    };

    struct Tween {
        uint64_t id = 0;
        bool running = false;
        bool started = false;
        Property property = Property::Position;
        Ease ease = Ease::Linear;
        LoopType loopType = LoopType::Restart;
        int plays = 1;      // negative: forever
        int playsDone = 0;  // for endless tweens only its parity is kept
        float duration = 0;
        double delay = 0;   // left to wait
        double elapsed = 0; // into the current play
        // Scalar properties use x only. path is where a forward play ends:
        // to, or for rotations the same angles reached the shorter way.
        Vec3 from, to, path;
        Handle<Node> target;
        Handle<Behaviour> owner;
        bool hasOwner = false;
        std::function<void(float)> onUpdate;
        std::function<void()> onComplete;
    };

    TweenHandle Create(Property property, Node& target, Vec3 to, float duration);
    Tween* Find(uint64_t id);
    const Tween* Find(uint64_t id) const;
    bool TargetAlive(const Tween& tween) const;
    void Step(Tween& tween, float deltaTime);
    void Begin(Tween& tween);
    void Finish(Tween& tween);
    void Stop(Tween& tween, bool complete);
    void Apply(Tween& tween, Vec3 value);
    Vec3 Read(const Tween& tween) const;
    void Compact();

    std::vector<std::unique_ptr<Tween>> tweens_;
    std::vector<std::unique_ptr<Tween>> pool_;
    uint64_t nextId_ = 1;
    int advancing_ = 0;
    bool compacting_ = false;
    Lifetime lifetime_;
};

} // namespace platform
