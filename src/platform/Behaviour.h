#pragma once
// Behaviour: the base of every component. A component belongs to one node and
// receives the lifecycle calls in this order: Awake (once, the first time its
// node is active in the hierarchy, even when the component is disabled),
// OnEnable (each time it becomes active and enabled), Start (once, just before
// its first Update), Update (every frame while active and enabled),
// FixedUpdate (each fixed step), OnDisable, OnDestroy (only if it was awake).
//
// A behaviour owns its tasks, which die without resuming when it is disabled,
// deactivated or destroyed, and its scheduled calls, which keep running while
// it is inactive and end when it is destroyed.

#include "platform/Handle.h"
#include "platform/Task.h"

#include <functional>
#include <string>
#include <string_view>

namespace platform {

class Engine;
class Node;

class Behaviour {
public:
    Behaviour() = default;
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;
    virtual ~Behaviour() = default;

    Node& node() const { return *node_; }
    Engine& engine() const;
    Lifetime& lifetime() { return lifetime_; }
    const Lifetime& lifetime() const { return lifetime_; }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool IsDestroyed() const { return destroyPending_ || !lifetime_.Alive(); }

    // Tasks. Starting on an inactive or disabled behaviour runs nothing and
    // returns 0, so an inactive screen never sends a request.
    TaskId StartTask(Task<> task);
    void StopTask(TaskId id);
    void StopAllTasks();

    // Scheduled calls on game time, by name.
    void Invoke(std::string name, double delay, std::function<void()> call);
    void InvokeRepeating(std::string name, double delay, double period, std::function<void()> call);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class Node;
    friend class Engine;

    Node* node_ = nullptr;
    Lifetime lifetime_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;
    bool destroyPending_ = false;
    int updateSlot_ = -1;
};

} // namespace platform
