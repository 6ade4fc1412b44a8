/*
 * Plays one named state at a time by sampling its keyframe tracks onto nodes and calling its timed
 * events. Begin resolves the track targets and shows the first pose; Update then moves the
 * playhead, applies the pose and fires the events passed, in that order. Callbacks can re-enter
 * the animator or destroy it, so each start raises serial_, and ApplyPose and FireEvents compare
 * it after a call to learn whether their state is still the current one.
 */
#include "platform/tween/Animator.h"

#include "platform/Engine.h"
#include "platform/Node.h"

#include <cmath>

namespace platform {

namespace {

// Needs at least one key, in time order; ApplyPose skips tracks without keys.
Vec3 Sample(const std::vector<AnimationKey>& keys, double time, bool step) {
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // The last key is later than time here, so the scan ends. It also passes keys equal to time,
    // so b.time > a.time and the division is never by zero. With keys at 0, 1, 1, 2 and time 1,
    // the third key is used, which makes a jump possible.
    size_t next = 1;
    while (keys[next].time <= time) ++next;
    const AnimationKey& a = keys[next - 1];
    const AnimationKey& b = keys[next];
    if (step) return a.value;
    float t = static_cast<float>((time - a.time) / (b.time - a.time));
    return Lerp(a.value, b.value, t);
}

// CurrentState returns a reference, so its empty answer must outlive the call.
const std::string kNoState;

} // namespace

void Animator::AddState(AnimatorState state) {
    if (int index = IndexOf(state.name); index >= 0) {
        states_[index] = std::move(state);
        // Replacing the state that plays ends it; the default state takes over.
        if (index == current_) {
            // Makes an ApplyPose or FireEvents further up the call stack stop before it reads the
            // replaced state.
            ++serial_;
            current_ = -1;
            playing_ = false;
            targets_.clear();
        }
    } else {
        states_.push_back(std::move(state));
    }
    if (defaultState_.empty()) defaultState_ = states_.front().name;
    // A scene that adds its states after the component came alive still sees
    // the default state play.
    if (current_ < 0 && IsActiveAndEnabled()) Play(defaultState_);
}

// The name may come before its state: Play then fails, and the AddState that supplies the state
// starts it.
void Animator::SetDefaultState(std::string name) {
    defaultState_ = std::move(name);
    if (current_ < 0 && IsActiveAndEnabled()) Play(defaultState_);
}

bool Animator::HasState(std::string_view name) const { return IndexOf(name) >= 0; }

int Animator::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

bool Animator::Play(std::string_view name) {
    int index = IndexOf(name);
    if (index < 0 || !IsActiveAndEnabled()) return false;
    Begin(index);
    return true;
}

const std::string& Animator::CurrentState() const { return current_ >= 0 ? states_[current_].name : kNoState; }

float Animator::NormalizedTime() const {
    if (current_ < 0) return 0;
    float duration = states_[current_].duration;
    return duration > 0 ? static_cast<float>(time_ / duration) : 1.f;
}

void Animator::OnEnable() {
    if (!defaultState_.empty()) Play(defaultState_);
}

// The current state and time are kept, so CurrentState still answers; enabling starts the default
// state over.
void Animator::OnDisable() { playing_ = false; }

void Animator::Begin(int index) {
    ++serial_;
    current_ = index;
    time_ = 0;
    playing_ = true;
    const AnimatorState& state = states_[index];
    targets_.clear();
    // One entry per track, in track order, because ApplyPose pairs them by index.
    for (const AnimationTrack& track : state.tracks) targets_.emplace_back(node().Find(track.path));
    // A state without length still shows its pose and fires its events at 0. The flag is cleared
    // before any callback, which may start another state that must stay playing.
    if (state.duration <= 0) playing_ = false;
    if (ApplyPose(0)) FireEvents(0, 0, true);
}

void Animator::Update() {
    if (!playing_ || current_ < 0) return;
    const AnimatorState& state = states_[current_];
    const double before = time_;
    double now = before + engine().DeltaTime();
    if (!state.loop) {
        // The playhead is clamped to the end, so the last pose is exact and events placed at the
        // duration still fire.
        if (now >= state.duration) {
            now = state.duration;
            playing_ = false;
        }
        time_ = now;
        if (ApplyPose(now)) FireEvents(before, now, false);
        return;
    }
    const double duration = state.duration;
    // With duration 2, time 1.5 and a step of 5, now is 6.5, wraps is 3 and the playhead lands on
    // 0.5. Events then fire for the rest after 1.5, two whole cycles, and 0 to 0.5.
    const double wraps = std::floor(now / duration);
    time_ = now - wraps * duration;
    if (!ApplyPose(time_)) return;
    if (wraps < 1) {
        FireEvents(before, now, false);
        return;
    }
    // The rest of this cycle, every cycle the frame jumped over, then the
    // start of the new one.
    if (!FireEvents(before, duration, false)) return;
    for (double i = 1; i < wraps; ++i)
        if (!FireEvents(0, duration, true)) return;
    FireEvents(0, time_, true);
}

bool Animator::ApplyPose(double time) {
    // The handle detects destruction and the serial a restart. The handle must be tested first,
    // since serial_ cannot be read once the animator is gone.
    Handle<Behaviour> self(this);
    const uint64_t serial = serial_;
    const int index = current_;
    // Fetched by index each time: a callback may add states and move them.
    for (size_t i = 0; i < states_[index].tracks.size() && i < targets_.size(); ++i) {
        const AnimationTrack& track = states_[index].tracks[i];
        Node* target = targets_[i].Get();
        if (!target || track.keys.empty()) continue;
        bool step = track.property == AnimatedProperty::Active;
        Vec3 value = Sample(track.keys, time, step);
        switch (track.property) {
        case AnimatedProperty::AnchoredPosition: target->rect.anchoredPosition = value.XY(); break;
        case AnimatedProperty::LocalScale: target->rect.localScale = value; break;
        case AnimatedProperty::LocalRotation: target->rect.localRotation = value; break;
        case AnimatedProperty::Active:
            // Activation runs lifecycle calls, which may do anything to us.
            target->SetActive(value.x >= 0.5f);
            if (!self || serial != serial_) return false;
            break;
        case AnimatedProperty::Float:
            if (track.apply) track.apply(*target, value.x);
            if (!self || serial != serial_) return false;
            break;
        }
    }
    return true;
}

bool Animator::FireEvents(double after, double upTo, bool includeStart) {
    Handle<Behaviour> self(this);
    const uint64_t serial = serial_;
    const int index = current_;
    for (size_t i = 0; i < states_[index].events.size(); ++i) {
        const AnimationEvent& event = states_[index].events[i];
        // The window excludes its start unless asked, so an event on the boundary of two frames
        // fires once. Due events run in list order, not sorted by time.
        bool due = (event.time > after || (includeStart && event.time >= after)) && event.time <= upTo;
        if (!due || !event.call) continue;
        // A copy, since the call may replace the states.
        auto call = event.call;
        call();
        // Disabling leaves serial_ unchanged, hence the separate check.
        if (!self || serial != serial_ || !IsActiveAndEnabled()) return false;
    }
    return true;
}

} // namespace platform
