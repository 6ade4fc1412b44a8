/*
 * Checks the coroutine tasks a component starts with StartTask and the engine resumes from Frame.
 * A body runs at once up to its first wait, then goes on when game time, unscaled time, a new
 * frame, a child task or an outside Wake lets it. A task's life is tied to its owner: once that is
 * inactive, disabled or destroyed, the coroutine frames are destroyed without resuming, which
 * Probe's count makes visible.
 */
#include "Recorder.h"

#include "platform/Engine.h"
#include "platform/TaskScheduler.h"

#include <gtest/gtest.h>

#include <memory>

namespace platform::test {
namespace {

constexpr double kFrame = 1.0 / 60;

// Counts live coroutine locals so tests can see frames released.
struct Probe {
    // Must point at a counter that outlives the coroutine frame, because the destructor writes
    // through it.
    int* alive;
    explicit Probe(int* a) : alive(a) { ++*alive; }
    ~Probe() { --*alive; }
};

// steps tells how far the body got: 1 once it has started, 2 after the wait. The probe is a local,
// so it goes both when the body finishes and when a suspended frame is destroyed.
Task<> WaitThenMark(int* steps, int* alive, double seconds) {
    Probe probe(alive);
    ++*steps;
    co_await WaitSeconds(seconds);
    ++*steps;
}

Task<> FramesThenMark(int* steps, int frames) {
    for (int i = 0; i < frames; ++i) {
        co_await NextFrame();
        ++*steps;
    }
}

Task<int> Child(int* alive) {
    Probe probe(alive);
    co_await NextFrame();
    co_return 7;
}

Task<> Parent(int* result, int* alive) {
    Probe probe(alive);
    int v = co_await Child(alive);
    *result = v;
}

Task<int> SlowChild(int* alive) {
    Probe probe(alive);
    co_await WaitSeconds(0.1);
    co_return 7;
}

Task<> SlowParent(int* result, int* alive) {
    Probe probe(alive);
    *result = co_await SlowChild(alive);
}

Task<> SyncChildren(int* sum, int n) {
    // Each child finishes without suspending, so the parent goes on at once. If each return were a
    // nested resume, the stack would grow with n.
    for (int i = 0; i < n; ++i) {
        auto child = []() -> Task<int> { co_return 1; };
        *sum += co_await child();
    }
}

struct Fixture {
    Log log;
    Engine engine;
    Node* node = engine.CreateRoot("Owner");
    Recorder* owner = node->AddComponent<Recorder>(log, "o");
};

TEST(Tasks, RunAtOnceUpToTheFirstWaitAndResumeOnGameTime) {
    Fixture f;
    int steps = 0, alive = 0;
    TaskId id = f.owner->StartTask(WaitThenMark(&steps, &alive, 0.5));
    EXPECT_NE(id, 0u);
    EXPECT_EQ(steps, 1);
    // 29 frames are about 0.483 s, short of 0.5. The 30th lands on 0.5 give or take rounding, so a
    // 31st is run before the wait must be over.
    for (int i = 0; i < 29; ++i) f.engine.Frame(kFrame);
    EXPECT_EQ(steps, 1);
    f.engine.Frame(kFrame);
    f.engine.Frame(kFrame);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(f.engine.Tasks().IsRunning(id));
}

TEST(Tasks, NextFrameResumesOncePerFrame) {
    Fixture f;
    int steps = 0;
    f.owner->StartTask(FramesThenMark(&steps, 3));
    EXPECT_EQ(steps, 0);
    f.engine.Frame(kFrame);
    EXPECT_EQ(steps, 1);
    f.engine.Frame(kFrame);
    f.engine.Frame(kFrame);
    EXPECT_EQ(steps, 3);
}

TEST(Tasks, ZeroSecondWaitStillWaitsAFrame) {
    Fixture f;
    int steps = 0, alive = 0;
    // A wait of 0 still has to suspend: steps is 1 after StartTask and reaches 2 only in the next
    // Frame.
    f.owner->StartTask(WaitThenMark(&steps, &alive, 0));
    EXPECT_EQ(steps, 1);
    f.engine.Frame(kFrame);
    EXPECT_EQ(steps, 2);
}

TEST(Tasks, ChildTaskReturnsItsValue) {
    Fixture f;
    int result = 0, alive = 0;
    f.owner->StartTask(Parent(&result, &alive));
    // The parent starts its child within the same StartTask call, so both probes are alive before
    // any Frame.
    EXPECT_EQ(alive, 2);
    f.engine.Frame(kFrame);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(alive, 0);
}

TEST(Tasks, OwnerDeactivatedOrDestroyedReleasesFramesWithoutResuming) {
    enum class Stop { Deactivate, Disable, Destroy, ParentDeactivated };
    for (Stop stop : {Stop::Deactivate, Stop::Disable, Stop::Destroy, Stop::ParentDeactivated}) {
        Log log;
        Engine engine;
        Node* parent = engine.CreateRoot("P");
        Node* node = parent->CreateChild("Owner");
        auto* owner = node->AddComponent<Recorder>(log, "o");
        int steps = 0, alive = 0, result = 0;
        owner->StartTask(WaitThenMark(&steps, &alive, 0.1));
        owner->StartTask(SlowParent(&result, &alive));
        // One probe from WaitThenMark and one each from SlowParent and SlowChild: the nested child
        // must be released along with its parent.
        EXPECT_EQ(alive, 3);
        switch (stop) {
            case Stop::Deactivate: node->SetActive(false); break;
            case Stop::Disable: owner->SetEnabled(false); break;
            case Stop::Destroy: engine.Destroy(node); break;
            case Stop::ParentDeactivated: parent->SetActive(false); break;
        }
        // 30 frames are 0.5 s, well past the 0.1 s waits, so a task that had survived would have
        // moved steps or result by now.
        for (int i = 0; i < 30; ++i) engine.Frame(kFrame);
        EXPECT_EQ(steps, 1);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(engine.Tasks().Count(), 0u);
        if (stop != Stop::Destroy) {
            // Reactivation does not revive them.
            node->SetActive(true);
            parent->SetActive(true);
            // All three switches are put back whichever one the case used; the others are already
            // on.
            owner->SetEnabled(true);
            for (int i = 0; i < 30; ++i) engine.Frame(kFrame);
            EXPECT_EQ(steps, 1);
        }
    }
}

TEST(Tasks, StartingOnAnInactiveOwnerRunsNothing) {
    Fixture f;
    f.node->SetActive(false);
    int steps = 0, alive = 0;
    // The id 0 means no task was started. The body does not even run up to its first wait, so
    // steps stays 0.
    EXPECT_EQ(f.owner->StartTask(WaitThenMark(&steps, &alive, 0.1)), 0u);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(alive, 0);
}

Task<> DeactivateOwnDuringRun(Node* node, int* after, int* alive) {
    Probe probe(alive);
    co_await NextFrame();
    node->SetActive(false);  // cancels this very task while it runs
    ++*after;                 // still runs: the frame is destroyed at the next suspension
    co_await NextFrame();
    ++*after;
}

TEST(Tasks, CancellingTheRunningTaskDefersDestructionToItsNextSuspension) {
    Fixture f;
    int after = 0, alive = 0;
    f.owner->StartTask(DeactivateOwnDuringRun(f.node, &after, &alive));
    // The first Frame resumes the body, which then stops at its second NextFrame; the other four
    // would raise after to 2 if the task had survived.
    for (int i = 0; i < 5; ++i) f.engine.Frame(kFrame);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(alive, 0);
}

TEST(Tasks, StaleWakeIsIgnored) {
    Fixture f;
    // An awaiter that does not finish by itself: Ready forces a suspension and Begin hands the
    // token out, so the test decides when to call Wake.
    struct Manual : ExternalAwaiter<Manual> {
        ParkToken* out;
        explicit Manual(ParkToken* o) : out(o) {}
        bool Ready() { return false; }
        void Begin(ParkToken token) { *out = token; }
        void await_resume() {}
    };
    ParkToken token;
    int steps = 0;
    // A lambda coroutine does not keep captures in its frame, only a reference to the closure, so
    // the pointers go in as parameters, which are copied into the frame.
    auto body = [](ParkToken* t, int* s) -> Task<> {
        co_await Manual(t);
        ++*s;
        co_await NextFrame();
        ++*s;
    };
    f.owner->StartTask(body(&token, &steps));
    ASSERT_TRUE(token);
    f.engine.Tasks().Wake(token);
    f.engine.Frame(kFrame);
    // The woken task passes its wait within this Frame, and the NextFrame wait it then begins must
    // last until the following one.
    EXPECT_EQ(steps, 1);
    f.engine.Tasks().Wake(token);  // already used: must not resume the frame wait early
    f.engine.Tasks().Wake(token);
    EXPECT_EQ(steps, 1);
    f.engine.Frame(kFrame);
    EXPECT_EQ(steps, 2);
}

TEST(Tasks, TimeScaleZeroFreezesGameWaitsButNotUnscaledOnes) {
    Fixture f;
    int scaled = 0, unscaled = 0, alive = 0;
    f.owner->StartTask(WaitThenMark(&scaled, &alive, 0.2));
    auto unscaledWait = [](int* s) -> Task<> {
        co_await WaitSeconds(0.2, true);
        ++*s;
    };
    f.owner->StartTask(unscaledWait(&unscaled));
    f.engine.SetTimeScale(0);
    for (int i = 0; i < 60; ++i) f.engine.Frame(kFrame);
    EXPECT_EQ(scaled, 1);
    EXPECT_EQ(unscaled, 1);
    f.engine.SetTimeScale(1);
    // 12 frames reach 0.2 s only give or take rounding, hence 13. The second spent at scale 0
    // counts for nothing.
    for (int i = 0; i < 13; ++i) f.engine.Frame(kFrame);
    EXPECT_EQ(scaled, 2);
}

TEST(Tasks, LongChainsOfSynchronousChildrenDoNotGrowTheStack) {
    Fixture f;
    int sum = 0;
    f.owner->StartTask(SyncChildren(&sum, 200000));
    EXPECT_EQ(sum, 200000);
}

TEST(Tasks, ExceptionInAChildReachesTheParent) {
    Fixture f;
    bool caught = false;
    auto thrower = []() -> Task<int> {
        co_await NextFrame();
        throw std::runtime_error("boom");
    };
    auto catcher = [](bool* c, decltype(thrower) t) -> Task<> {
        try {
            // The child throws when Frame resumes it, and the exception has to surface here, at
            // the parent's co_await, rather than out of Frame.
            co_await t();
        } catch (const std::runtime_error&) {
            *c = true;
        }
    };
    f.owner->StartTask(catcher(&caught, thrower));
    f.engine.Frame(kFrame);
    EXPECT_TRUE(caught);
    EXPECT_EQ(f.engine.Tasks().Count(), 0u);
}

} // namespace
} // namespace platform::test
