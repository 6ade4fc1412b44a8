/*
 * Awake, OnEnable, OnDisable and OnDestroy note "tag.Method" first and then run their hook if one
 * is set, so a hook that acts on the engine finds its own call already in the log; Update and
 * FixedUpdate only count, which keeps per-frame calls out of the compared logs.
 */
#pragma once
// A behaviour that records its lifecycle calls into a shared log, for tests of
// the call order.

#include "platform/Behaviour.h"
#include "platform/Node.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::test {

using Log = std::vector<std::string>;

class Recorder : public Behaviour {
public:
    Recorder(Log& log, std::string tag) : log_(log), tag_(std::move(tag)) {}
    std::function<void()> onAwake, onEnable, onUpdate, onDisable, onDestroy;
    int updates = 0;
    int fixedUpdates = 0;

protected:
    void Awake() override { Note("Awake"); if (onAwake) onAwake(); }
    void OnEnable() override { Note("OnEnable"); if (onEnable) onEnable(); }
    void Start() override { Note("Start"); }
    void Update() override { ++updates; if (onUpdate) onUpdate(); }
    void FixedUpdate() override { ++fixedUpdates; }
    void OnDisable() override { Note("OnDisable"); if (onDisable) onDisable(); }
    void OnDestroy() override { Note("OnDestroy"); if (onDestroy) onDestroy(); }

private:
    void Note(const char* what) { log_.push_back(tag_ + "." + what); }
    // Held by reference, so the log must outlive the component.
    Log& log_;
    std::string tag_;
};

} // namespace platform::test
