#pragma once
// Animator: plays named states of small timelines that the scene defines,
// such as a banner's flashing loop and its closing animation. A state has a
// duration, a loop flag, tracks and events. A track drives one property of a
// node below the animator (by relative path, "" for the animator's own node)
// through keyframes, linearly interpolated, holding the first key before it
// and the last key after it; Active tracks step instead (a key's x of 0.5 or
// more means active). A Float track hands the interpolated x to its apply
// callback, which keeps the animator free of the screen toolkit (an image's
// alpha, a fill amount). An event is a call at a moment of the state.
//
// Enabling the animator plays its default state from the start (the first
// state added, unless another is named). Play restarts a state at once and
// shows its first pose. The playhead moves by game time in Update, so a time
// scale of 0 freezes it. A looping state wraps; any other state stops on its
// last pose and no longer counts as playing.
//
// Track targets are looked up when a state starts; a target destroyed later
// is skipped. Event calls may play another state or disable the animator;
// the rest of that frame's events are then dropped. Float track callbacks
// must not add states.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Math.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Node;

enum class AnimatedProperty { AnchoredPosition, LocalScale, LocalRotation, Active, Float };

struct AnimationKey {
    float time = 0;
    Vec3 value;
};

struct AnimationTrack {
    std::string path;
    AnimatedProperty property = AnimatedProperty::AnchoredPosition;
    std::vector<AnimationKey> keys;  // in time order
    std::function<void(Node&, float)> apply;  // Float tracks only
};

struct AnimationEvent {
    float time = 0;
    std::function<void()> call;
};

struct AnimatorState {
    std::string name;
    float duration = 1;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;
};

class Animator : public Behaviour {
public:
    Animator() = default;

    // A state of an existing name is replaced.
    void AddState(AnimatorState state);
    void SetDefaultState(std::string name);
    bool HasState(std::string_view name) const;

    // Restarts the named state. Refused (false) for an unknown name, and while
    // the animator is not active and enabled, since enabling it starts the
    // default state anyway.
    bool Play(std::string_view name);

    // The state playing or last played; empty before any.
    const std::string& CurrentState() const;
    bool IsPlaying() const { return playing_; }
    // Position in the current state, 0 to 1; a looping state wraps to 0.
    float NormalizedTime() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    int IndexOf(std::string_view name) const;
    void Begin(int state);
    // Both return false when a call in between played another state or
    // destroyed the animator, which ends the current step.
    bool ApplyPose(double time);
    bool FireEvents(double after, double upTo, bool includeStart);

    std::vector<AnimatorState> states_;
    std::string defaultState_;
    std::vector<Handle<Node>> targets_;  // per track of the current state
    int current_ = -1;
    double time_ = 0;
    bool playing_ = false;
    uint64_t serial_ = 0;  // grows with every start of a state
};

} // namespace platform
