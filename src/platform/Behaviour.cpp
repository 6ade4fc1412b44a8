/*
 * Forwards a component's requests to its engine: enabling goes to Reconcile, tasks to the task
 * runner and named calls to the scheduler, with this component as the owner by which they are
 * later cancelled.
 */
#include "platform/Behaviour.h"

#include "platform/Engine.h"
#include "platform/Node.h"

namespace platform {

Engine& Behaviour::engine() const { return node_->engine(); }

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (node_) engine().Reconcile(*node_);
}

bool Behaviour::IsActiveAndEnabled() const {
    // enableCalled_ is set just before OnEnable, so this is still false during Awake. StartTask
    // does not test it and can therefore start a task there.
    return enabled_ && node_ && enableCalled_ && node_->ActiveInHierarchy();
}

TaskId Behaviour::StartTask(Task<> task) {
    if (!node_ || !enabled_ || !node_->ActiveInHierarchy() || !lifetime_.Alive()) return 0;
    return engine().Tasks().Start(this, std::move(task));
}

void Behaviour::StopTask(TaskId id) {
    if (node_) engine().Tasks().Cancel(id);
}

void Behaviour::StopAllTasks() {
    if (node_) engine().Tasks().CancelOwner(this);
}

void Behaviour::Invoke(std::string name, double delay, std::function<void()> call) {
    // The due time is absolute: a delay of 2 at game time 10 gives 12. The -1 stands where
    // InvokeRepeating passes its period.
    engine().Calls().Schedule(this, std::move(name), engine().Time().time + delay, -1, std::move(call));
}

void Behaviour::InvokeRepeating(std::string name, double delay, double period, std::function<void()> call) {
    engine().Calls().Schedule(this, std::move(name), engine().Time().time + delay, period, std::move(call));
}

void Behaviour::CancelInvoke(std::string_view name) { engine().Calls().Cancel(this, name); }

void Behaviour::CancelInvoke() { engine().Calls().CancelAll(this); }

bool Behaviour::IsInvoking(std::string_view name) const { return engine().Calls().IsScheduled(this, name); }

} // namespace platform
