#pragma once
// Owns the frames of root tasks and resumes them in the frame's task phase:
// first the tasks waiting for the next frame, then those whose game-time (or
// unscaled) wait is over, then those woken from outside (completed requests,
// room callbacks). Ids are never reused; a root cancelled while it is running
// is destroyed once it suspends, never under its own feet.

#include "platform/Handle.h"
#include "platform/Task.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform {

class Behaviour;

class TaskScheduler {
public:
    TaskScheduler() = default;
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;
    ~TaskScheduler();

    // Runs the task at once up to its first suspension. Returns 0 when the
    // task finished without suspending.
    TaskId Start(Behaviour* owner, Task<> task);
    void Cancel(TaskId id);
    void CancelOwner(const Behaviour* owner);
    bool IsRunning(TaskId id) const { return roots_.count(id) != 0; }
    size_t Count() const { return roots_.size(); }

    // Awaiter side. Park records the frame to resume; the token identifies this
    // one suspension.
    ParkToken Park(TaskId root, std::coroutine_handle<> innermost);
    void WaitFrame(ParkToken token);
    void WaitTime(ParkToken token, double seconds, bool unscaled);
    // Resumes the task in the current (or next) task phase; stale tokens are
    // ignored.
    void Wake(ParkToken token);

    // The engine sets the clock at the start of every frame; waits count from
    // it and a wait never ends in the frame it began.
    void SetClock(uint64_t frame, double gameTime, double unscaledTime);
    // The task phase of one frame.
    void RunFrame();

private:
    struct Root {
        std::coroutine_handle<> frame;       // the root frame, owned
        std::coroutine_handle<> parked;      // innermost frame to resume
        uint64_t sequence = 0;
        Handle<Behaviour> owner;
        const Behaviour* ownerKey = nullptr;
        bool doomed = false;
        bool running = false;
    };
    struct Timer {
        double due;
        uint64_t order;
        uint64_t frame;
        bool unscaled;
        ParkToken token;
    };
    struct FrameWait {
        uint64_t frame;
        ParkToken token;
    };

    void Resume(const ParkToken& token);
    void Destroy(TaskId id);
    void AfterRun(TaskId id);

    std::unordered_map<TaskId, Root> roots_;
    std::unordered_map<const Behaviour*, std::vector<TaskId>> byOwner_;
    std::vector<FrameWait> frameWaits_;
    std::vector<Timer> timers_;
    std::vector<ParkToken> woken_;
    // Scratch lists reused every frame so an idle frame allocates nothing.
    std::vector<ParkToken> due_;
    std::vector<Timer> dueTimers_;
    TaskId lastId_ = 0;
    uint64_t frame_ = 0;
    double now_ = 0, unscaledNow_ = 0;
    uint64_t timerOrder_ = 0;
};

// Awaitables. They register only in await_suspend: the compiler may copy an
// awaiter before that.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto& ctx = h.promise().context;
        assert(ctx.scheduler && "await inside a task started with Behaviour::StartTask");
        ctx.scheduler->WaitFrame(ctx.scheduler->Park(ctx.root, h));
    }
    void await_resume() const noexcept {}
};

struct WaitSeconds {
    double seconds;
    bool unscaled = false;
    explicit WaitSeconds(double s, bool unscaledTime = false) : seconds(s), unscaled(unscaledTime) {}
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto& ctx = h.promise().context;
        assert(ctx.scheduler && "await inside a task started with Behaviour::StartTask");
        ctx.scheduler->WaitTime(ctx.scheduler->Park(ctx.root, h), seconds, unscaled);
    }
    void await_resume() const noexcept {}
};

// Base for awaiters completed from outside (a request, a room callback): the
// derived class starts its operation in Begin(token) and calls token's Wake
// through TaskScheduler::Wake when it is done.
template <class Derived>
struct ExternalAwaiter {
    bool await_ready() noexcept { return static_cast<Derived*>(this)->Ready(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        auto& ctx = h.promise().context;
        assert(ctx.scheduler && "await inside a task started with Behaviour::StartTask");
        ParkToken token = ctx.scheduler->Park(ctx.root, h);
        static_cast<Derived*>(this)->Begin(token);
    }
};

} // namespace platform
