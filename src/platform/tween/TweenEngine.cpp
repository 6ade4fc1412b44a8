/*
 * Runs timed changes of node properties, or of a number handed to a callback. Create appends a
 * record and returns a handle that refers to it by id; Advance steps each record through delay,
 * start, plays and finish. Ended records are only marked, because callbacks may create, stop or
 * advance tweens while the list is being walked. The outermost Advance then compacts the list and
 * moves ended records to a pool for reuse.
 */
#include "platform/tween/TweenEngine.h"

#include "platform/Behaviour.h"
#include "platform/Node.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

namespace {

// The signed turn from one angle to another, in (-180, 180].
float ShorterTurn(float from, float to) {
    // fmod leaves a value between -360 and 360, so one correction is enough: from 350 to 10 is
    // -340, which becomes 20. A half turn either way comes out as 180.
    float turn = std::fmod(to - from, 360.f);
    if (turn > 180) turn -= 360;
    else if (turn <= -180) turn += 360;
    return turn;
}

} // namespace

TweenEngine::TweenEngine(Engine&) {}

TweenEngine::~TweenEngine() {
    // Captured objects released below may hold tween handles; those must
    // already read the engine as gone.
    lifetime_.Revoke();
}

TweenHandle TweenEngine::Move(Node& target, Vec3 position, float duration) {
    return Create(Property::Position, target, position, duration);
}

TweenHandle TweenEngine::MoveAnchored(Node& target, Vec2 position, float duration) {
    return Create(Property::AnchoredPosition, target, position, duration);
}

TweenHandle TweenEngine::MoveAnchoredX(Node& target, float x, float duration) {
    return Create(Property::AnchoredX, target, {x, 0, 0}, duration);
}

TweenHandle TweenEngine::MoveAnchoredY(Node& target, float y, float duration) {
    // Single-axis tweens carry their number in the x slot whatever the axis; Read and Apply expect
    // it there.
    return Create(Property::AnchoredY, target, {y, 0, 0}, duration);
}

TweenHandle TweenEngine::MoveLocalX(Node& target, float x, float duration) {
    return Create(Property::LocalX, target, {x, 0, 0}, duration);
}

TweenHandle TweenEngine::MoveLocalY(Node& target, float y, float duration) {
    return Create(Property::LocalY, target, {y, 0, 0}, duration);
}

TweenHandle TweenEngine::RotateLocal(Node& target, Vec3 degrees, float duration) {
    return Create(Property::LocalRotation, target, degrees, duration);
}

TweenHandle TweenEngine::Scale(Node& target, Vec3 scale, float duration) {
    return Create(Property::LocalScale, target, scale, duration);
}

TweenHandle TweenEngine::ScaleX(Node& target, float x, float duration) {
    return Create(Property::ScaleX, target, {x, 0, 0}, duration);
}

// Ties the tween to the behaviour as well as its node, so it ends when either is gone. Find cannot
// fail here, because the record was created a moment ago and is running.
TweenHandle TweenEngine::Value(Behaviour& owner, float from, float to, float duration,
                               std::function<void(float)> onUpdate) {
    TweenHandle handle = Value(owner.node(), from, to, duration, std::move(onUpdate));
    Tween* tween = Find(handle.id_);
    tween->owner = Handle<Behaviour>(&owner);
    tween->hasOwner = true;
    return handle;
}

TweenHandle TweenEngine::Value(Node& owner, float from, float to, float duration,
                               std::function<void(float)> onUpdate) {
    TweenHandle handle = Create(Property::Value, owner, {to, 0, 0}, duration);
    Tween* tween = Find(handle.id_);
    // Set here because Begin reads no start value for this kind of tween.
    tween->from = {from, 0, 0};
    tween->onUpdate = std::move(onUpdate);
    return handle;
}

TweenHandle TweenEngine::Create(Property property, Node& target, Vec3 to, float duration) {
    std::unique_ptr<Tween> record;
    // While records are being recycled their old callbacks are released,
    // which may create tweens; those get a fresh record.
    if (!pool_.empty() && !compacting_) {
        record = std::move(pool_.back());
        pool_.pop_back();
    } else {
        record = std::make_unique<Tween>();
    }
    Tween& tween = *record;
    // Clears what a recycled record still holds from its earlier use, such as delay, loop settings
    // and elapsed time.
    tween = Tween{};
    // A fresh id for each use means a handle to the record's earlier tween does not find the new
    // one.
    tween.id = nextId_++;
    tween.running = true;
    tween.property = property;
    // Negative durations become 0, and so does NaN, because the comparison inside max is then
    // false and the first argument is returned.
    tween.duration = std::max(0.f, duration);
    tween.to = to;
    tween.path = to;
    tween.target = Handle<Node>(&target);
    tweens_.push_back(std::move(record));
    return TweenHandle(*this, tween.id);
}

TweenEngine::Tween* TweenEngine::Find(uint64_t id) {
    // Shares the const lookup; casting const away is allowed since this object is not const here.
    return const_cast<Tween*>(std::as_const(*this).Find(id));
}

const TweenEngine::Tween* TweenEngine::Find(uint64_t id) const {
    // Id 0 finds nothing, and neither does an ended tween, even while its record still waits in
    // the list.
    if (id == 0) return nullptr;
    // Handles are mostly used right after the tween was created, at the back.
    for (auto it = tweens_.rbegin(); it != tweens_.rend(); ++it)
        if ((*it)->id == id) return (*it)->running ? it->get() : nullptr;
    return nullptr;
}

bool TweenEngine::TargetAlive(const Tween& tween) const {
    // The owner counts only when one was set; an empty owner handle alone does not end a tween.
    return tween.target && (!tween.hasOwner || tween.owner);
}

void TweenEngine::StopAll(const Node* target, bool complete) {
    if (!target) return;
    // Completion calls may add tweens, to this target too; those stay.
    const size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) {
        Tween& tween = *tweens_[i];
        // Checked at each turn, since an earlier completion call may have ended this tween
        // already.
        if (tween.running && tween.target.Get() == target) Stop(tween, complete);
    }
}

bool TweenEngine::IsTweening(const Node* target) const {
    if (!target) return false;
    for (const auto& tween : tweens_)
        if (tween->running && tween->target.Get() == target && TargetAlive(*tween)) return true;
    return false;
}

// A tween whose target died keeps its running flag until its next step, so the flag alone would
// count too many.
int TweenEngine::Count() const {
    int count = 0;
    for (const auto& tween : tweens_)
        if (tween->running && TargetAlive(*tween)) ++count;
    return count;
}

void TweenEngine::Advance(float deltaTime) {
    // The negated test also catches NaN. A step of 0 still starts tweens that have no delay and
    // finishes those of zero duration.
    if (!(deltaTime > 0)) deltaTime = 0;
    ++advancing_;
    // Only the tweens that existed before this call step; records are never
    // freed during it, so a reference stays good across callbacks.
    const size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) {
        Tween& tween = *tweens_[i];
        if (tween.running) Step(tween, deltaTime);
    }
    // A callback may call Advance again; compacting in that inner call would move records under
    // the outer loop's index.
    if (--advancing_ == 0) Compact();
}

void TweenEngine::Step(Tween& tween, float deltaTime) {
    if (!TargetAlive(tween)) {
        tween.running = false;
        return;
    }
    double remaining = deltaTime;
    if (tween.delay > 0) {
        if (remaining < tween.delay) {
            tween.delay -= remaining;
            return;
        }
        // Time beyond the delay counts towards the tween: a delay of 0.3 and a step of 0.5 leave
        // 0.2 to play.
        remaining -= tween.delay;
        tween.delay = 0;
    }
    // The start value is read only once the delay is over, so the tween departs from where the
    // node is then.
    if (!tween.started) Begin(tween);
    // Ends at once whatever the number of plays, and keeps the divisions below from dividing by
    // zero.
    if (tween.duration <= 0) {
        Finish(tween);
        return;
    }
    tween.elapsed += remaining;
    if (tween.elapsed >= tween.duration) {
        // One step may span several plays: with duration 2 and elapsed 5, two plays are done and 1
        // is left over.
        double plays = std::floor(tween.elapsed / tween.duration);
        double rest = tween.elapsed - plays * tween.duration;
        // Rounding in the quotient can put the rest just outside the play; moving one play across
        // brings it back into range.
        if (rest >= tween.duration) {
            plays += 1;
            rest -= tween.duration;
        } else if (rest < 0) {
            plays -= 1;
            rest += tween.duration;
        }
        // A negative play count means endless, so such a tween never finishes here.
        if (tween.plays >= 0 && tween.playsDone + plays >= tween.plays) {
            Finish(tween);
            return;
        }
        // Endless tweens keep only whether the count is odd or even, which is all Yoyo needs, so
        // the counter cannot overflow.
        tween.playsDone = tween.plays < 0 ? static_cast<int>(std::fmod(tween.playsDone + plays, 2.0))
                                          : tween.playsDone + static_cast<int>(plays);
        tween.elapsed = rest;
    }
    float t = static_cast<float>(tween.elapsed / tween.duration);
    // Every second Yoyo play evaluates the curve at 1 - t, retracing the outward motion in
    // reverse, easing included.
    bool backwards = tween.loopType == LoopType::Yoyo && tween.playsDone % 2 == 1;
    Apply(tween, Lerp(tween.from, tween.path, Evaluate(tween.ease, backwards ? 1 - t : t)));
}

void TweenEngine::Begin(Tween& tween) {
    tween.started = true;
    if (tween.property == Property::Value) return;
    tween.from = Read(tween);
    // Going from 350 to 10 gives a path end of 370, so interpolation crosses 360 instead of
    // sweeping back. The to value stays 10 for Finish.
    if (tween.property == Property::LocalRotation)
        tween.path = {tween.from.x + ShorterTurn(tween.from.x, tween.to.x),
                      tween.from.y + ShorterTurn(tween.from.y, tween.to.y),
                      tween.from.z + ShorterTurn(tween.from.z, tween.to.z)};
}

void TweenEngine::Finish(Tween& tween) {
    // Ended before the callbacks run, so that they see it ended and may
    // start its successor on the same target.
    tween.running = false;
    // An even number of Yoyo plays ends where it began: two plays are out and back.
    bool endsAtStart = tween.loopType == LoopType::Yoyo && tween.plays > 0 && tween.plays % 2 == 0;
    // Writes the stored end value, not an interpolated one, so no rounding remains; a rotation
    // lands on the requested angle, not on path.
    Apply(tween, endsAtStart ? tween.from : tween.to);
    if (tween.onComplete) tween.onComplete();
}

void TweenEngine::Stop(Tween& tween, bool complete) {
    if (!tween.running) return;
    if (!complete || !TargetAlive(tween)) {
        tween.running = false;
        return;
    }
    // A tween stopped during its delay has not read its start value, which Finish needs when an
    // even Yoyo ends there.
    if (!tween.started) Begin(tween);
    Finish(tween);
}

// The target must be alive, as it is dereferenced unchecked; Step and Stop test that before Begin
// calls this.
Vec3 TweenEngine::Read(const Tween& tween) const {
    const Node& node = *tween.target;
    const RectTransform& rect = node.rect;
    switch (tween.property) {
    case Property::Position: return node.Position();
    case Property::AnchoredPosition: return rect.anchoredPosition;
    case Property::AnchoredX: return {rect.anchoredPosition.x, 0, 0};
    case Property::AnchoredY: return {rect.anchoredPosition.y, 0, 0};
    case Property::LocalX: return {node.LocalPosition().x, 0, 0};
    case Property::LocalY: return {node.LocalPosition().y, 0, 0};
    case Property::LocalRotation: return rect.localRotation;
    case Property::LocalScale: return rect.localScale;
    case Property::ScaleX: return {rect.localScale.x, 0, 0};
    case Property::Value: return tween.from;
    }
    return {};
}

void TweenEngine::Apply(Tween& tween, Vec3 value) {
    Node* node = tween.target.Get();
    if (!node) return;
    RectTransform& rect = node->rect;
    switch (tween.property) {
    case Property::Position: node->SetPosition({value.x, value.y, 0}); break;
    case Property::AnchoredPosition: rect.anchoredPosition = value.XY(); break;
    case Property::AnchoredX: rect.anchoredPosition.x = value.x; break;
    case Property::AnchoredY: rect.anchoredPosition.y = value.x; break;
    // The other axis is read back at each write, so X and Y tweens can run on one node together.
    case Property::LocalX: node->SetLocalPosition({value.x, node->LocalPosition().y}); break;
    case Property::LocalY: node->SetLocalPosition({node->LocalPosition().x, value.x}); break;
    case Property::LocalRotation: rect.localRotation = value; break;
    case Property::LocalScale: rect.localScale = value; break;
    case Property::ScaleX: rect.localScale.x = value.x; break;
    case Property::Value:
        if (tween.onUpdate) tween.onUpdate(value.x);
        break;
    }
}

void TweenEngine::Compact() {
    // Keep the running tweens in their order (a later tween of the same
    // property wins), then recycle the ended records.
    size_t kept = 0;
    for (size_t i = 0; i < tweens_.size(); ++i)
        if (tweens_[i]->running) {
            if (kept != i) std::swap(tweens_[kept], tweens_[i]);
            ++kept;
        }
    // Nothing ended, so there is nothing to recycle.
    if (kept == tweens_.size()) return;
    // Records already in the pool were cleared when they came in, so only those added now need it.
    const size_t firstFree = pool_.size();
    for (size_t i = kept; i < tweens_.size(); ++i) pool_.push_back(std::move(tweens_[i]));
    tweens_.resize(kept);
    // Releasing callbacks runs the destructors of what they captured, which
    // may touch tweens again; the lists are consistent by now.
    compacting_ = true;
    for (size_t i = firstFree; i < pool_.size(); ++i) {
        Tween& tween = *pool_[i];
        // Dropped now rather than at reuse, so that captured objects do not live on in the pool.
        tween.onUpdate = nullptr;
        tween.onComplete = nullptr;
        tween.target.Reset();
        tween.owner.Reset();
    }
    compacting_ = false;
}

} // namespace platform
