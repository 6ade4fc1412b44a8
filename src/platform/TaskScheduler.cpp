/*
 * Holds root coroutines by id and moves them between parked and running. An awaiter takes a token
 * from Park and files it in the frame, timer or woken list. RunFrame drains those lists through
 * Resume, which lets a frame run only if the token's sequence still matches its root, and AfterRun
 * then leaves the root parked or destroys it. SetClock has to come before RunFrame in a frame,
 * because waits are compared with the values it stored.
 */
#include "platform/TaskScheduler.h"

#include "platform/Behaviour.h"

#include <algorithm>
#include <cstdio>

namespace platform {

TaskScheduler::~TaskScheduler() {
    while (!roots_.empty()) Destroy(roots_.begin()->first);
}

TaskId TaskScheduler::Start(Behaviour* owner, Task<> task) {
    if (!task.Valid()) return 0;
    auto handle = task.Release();
    TaskId id = ++lastId_;
    handle.promise().context = {this, id};
    Root& root = roots_[id];
    root.frame = handle;
    root.parked = handle;
    root.owner = owner;
    root.ownerKey = owner;
    if (owner) byOwner_[owner].push_back(id);
    // A new root has sequence 0 and is parked on its own frame, so this token passes the checks in
    // Resume. The task may be finished and erased on return, hence the lookup by id below.
    Resume(ParkToken{this, id, root.sequence});
    return IsRunning(id) ? id : 0;
}

ParkToken TaskScheduler::Park(TaskId id, std::coroutine_handle<> innermost) {
    auto it = roots_.find(id);
    assert(it != roots_.end() && "parking a task the scheduler does not own");
    it->second.parked = innermost;
    // Raising the sequence outdates earlier tokens of this root: after a second Park it is 2, so a
    // timer still holding 1 wakes nothing.
    return ParkToken{this, id, ++it->second.sequence};
}

void TaskScheduler::WaitFrame(ParkToken token) { frameWaits_.push_back({frame_, token}); }

void TaskScheduler::WaitTime(ParkToken token, double seconds, bool unscaled) {
    double base = unscaled ? unscaledNow_ : now_;
    timers_.push_back({base + seconds, ++timerOrder_, frame_, unscaled, token});
}

// Only queues the token, so the caller never runs task code inside its own callback.
void TaskScheduler::Wake(ParkToken token) { woken_.push_back(token); }

void TaskScheduler::SetClock(uint64_t frame, double gameTime, double unscaledTime) {
    frame_ = frame;
    now_ = gameTime;
    unscaledNow_ = unscaledTime;
}

void TaskScheduler::Resume(const ParkToken& token) {
    auto it = roots_.find(token.root);
    if (it == roots_.end()) return;
    Root& root = it->second;
    if (root.sequence != token.sequence || !root.parked || root.running || root.doomed) return;
    // Cleared before resuming, because the task may call Park again while it runs and that new
    // handle must survive.
    auto next = std::exchange(root.parked, {});
    root.running = true;
    next.resume();
    AfterRun(token.root);
}

void TaskScheduler::AfterRun(TaskId id) {
    auto it = roots_.find(id);
    if (it == roots_.end()) return;
    Root& root = it->second;
    root.running = false;
    if (root.doomed || root.frame.done()) {
        if (root.frame.done()) {
            auto handle = std::coroutine_handle<detail::Promise<void>>::from_address(root.frame.address());
            // No parent awaits a root, so an exception that reaches it is printed here and goes no
            // further.
            if (auto error = handle.promise().error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "task %llu ended with an exception: %s\n",
                                 static_cast<unsigned long long>(id), e.what());
                } catch (...) {
                    std::fprintf(stderr, "task %llu ended with an exception\n",
                                 static_cast<unsigned long long>(id));
                }
            }
        }
        Destroy(id);
    }
}

void TaskScheduler::Cancel(TaskId id) {
    auto it = roots_.find(id);
    if (it == roots_.end()) return;
    if (it->second.running) {
        it->second.doomed = true;
        return;
    }
    Destroy(id);
}

void TaskScheduler::CancelOwner(const Behaviour* owner) {
    auto it = byOwner_.find(owner);
    if (it == byOwner_.end()) return;
    // The list is moved out first because Destroy edits byOwner_ while the loop runs.
    std::vector<TaskId> ids = std::move(it->second);
    byOwner_.erase(it);
    for (TaskId id : ids) Cancel(id);
    // Tasks still running keep their owner entry so that a later cancel finds them.
    for (TaskId id : ids)
        if (IsRunning(id)) byOwner_[owner].push_back(id);
}

void TaskScheduler::Destroy(TaskId id) {
    auto it = roots_.find(id);
    if (it == roots_.end()) return;
    // Take the entry out first: destroying the frame runs destructors that may
    // call back into the scheduler.
    Root root = it->second;
    roots_.erase(it);
    if (root.ownerKey) {
        auto owned = byOwner_.find(root.ownerKey);
        if (owned != byOwner_.end()) {
            auto& ids = owned->second;
            ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
            if (ids.empty()) byOwner_.erase(owned);
        }
    }
    root.frame.destroy();
}

void TaskScheduler::RunFrame() {
    // Frame waits that began before this frame.
    due_.clear();
    auto keepFrame = std::remove_if(frameWaits_.begin(), frameWaits_.end(), [&](const FrameWait& w) {
        // A wait begun in frame 7 stays while frame_ is 7 and is collected in frame 8. Collecting
        // before resuming lets tasks add new waits without disturbing this pass.
        if (w.frame >= frame_) return false;
        due_.push_back(w.token);
        return true;
    });
    frameWaits_.erase(keepFrame, frameWaits_.end());
    for (const ParkToken& token : due_) Resume(token);

    // Time waits that are over, earliest first.
    dueTimers_.clear();
    auto keepTimer = std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) {
        double now = t.unscaled ? unscaledNow_ : now_;
        // Drops timers whose root is gone. An outdated timer of a living root stays until due, and
        // Resume then ignores it.
        bool stale = !roots_.count(t.token.root);
        if (stale) return true;
        if (t.frame >= frame_ || t.due > now) return false;
        dueTimers_.push_back(t);
        return true;
    });
    timers_.erase(keepTimer, timers_.end());
    std::sort(dueTimers_.begin(), dueTimers_.end(), [](const Timer& a, const Timer& b) {
        // The order number makes equal due times resume in the order their waits began.
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (const Timer& t : dueTimers_) Resume(t.token);

    // Woken from outside; a resumed task may wake another, which runs too.
    for (size_t guard = 0; !woken_.empty() && guard < 64; ++guard) {
        // Wakes made during this round land in the emptied woken_ and form the next one. After 64
        // rounds the remainder waits for the next RunFrame.
        due_.swap(woken_);
        woken_.clear();
        for (const ParkToken& token : due_) Resume(token);
        due_.clear();
    }
}

} // namespace platform
