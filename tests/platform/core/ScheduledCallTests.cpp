/*
 * Covers the named calls a component schedules with Invoke and InvokeRepeating, which Engine.Frame
 * runs by game time. A call belongs to its owner and name: CancelInvoke removes by that pair, and
 * destroying the owner removes the rest, while deactivating the node leaves them running.
 */
#include "Recorder.h"

#include "platform/Engine.h"

#include <gtest/gtest.h>

namespace platform::test {
namespace {

constexpr double kFrame = 1.0 / 60;

void RunFor(Engine& engine, double seconds) {
    // Adding 0.5 rounds to the nearest frame, since the quotient may fall just below a whole
    // number: 0.45 s gives 27 frames.
    int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) engine.Frame(kFrame);
}

struct Fixture {
    // Members are built in this order and destroyed in reverse, so the log exists before the owner
    // that writes to it and outlives the engine.
    Log log;
    Engine engine;
    Node* node = engine.CreateRoot("Owner");
    Recorder* owner = node->AddComponent<Recorder>(log, "o");
};

TEST(ScheduledCalls, DelayedAndRepeatingCallsRunOnGameTime) {
    Fixture f;
    int once = 0, repeat = 0;
    f.owner->Invoke("once", 0.5, [&] { ++once; });
    f.owner->InvokeRepeating("tick", 1.0, 0.25, [&] { ++repeat; });
    RunFor(f.engine, 0.45);
    EXPECT_EQ(once, 0);
    RunFor(f.engine, 0.1);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(f.owner->IsInvoking("once"));
    EXPECT_TRUE(f.owner->IsInvoking("tick"));
    RunFor(f.engine, 1.5);  // now at 2.05 s: calls at 1.0, 1.25, ..., 2.0
    EXPECT_EQ(repeat, 5);
    f.owner->CancelInvoke("tick");
    RunFor(f.engine, 1);
    EXPECT_EQ(repeat, 5);
}

TEST(ScheduledCalls, KeepRunningWhileInactiveAndEndWithTheOwner) {
    Fixture f;
    int repeat = 0;
    f.owner->InvokeRepeating("tick", 0.1, 0.1, [&] { ++repeat; });
    f.node->SetActive(false);
    RunFor(f.engine, 0.55);
    // 33 frames make 0.55 s, which covers the calls at 0.1 to 0.5; the next is due at 0.6.
    EXPECT_EQ(repeat, 5);
    f.engine.Destroy(f.node);
    RunFor(f.engine, 1);
    EXPECT_EQ(repeat, 5);
    EXPECT_EQ(f.engine.Calls().Count(), 0u);
}

TEST(ScheduledCalls, TimeScaleZeroHoldsThem) {
    Fixture f;
    int calls = 0;
    f.owner->Invoke("later", 0.1, [&] { ++calls; });
    f.engine.SetTimeScale(0);
    RunFor(f.engine, 2);
    EXPECT_EQ(calls, 0);
    f.engine.SetTimeScale(1);
    RunFor(f.engine, 0.2);
    EXPECT_EQ(calls, 1);
}

TEST(ScheduledCalls, ACallMayCancelItselfOrRescheduleItsName) {
    Fixture f;
    int ticks = 0, rescheduled = 0;
    f.owner->InvokeRepeating("self", 0.1, 0.1, [&] {
        if (++ticks == 3) f.owner->CancelInvoke("self");
    });
    f.owner->Invoke("again", 0.1, [&] {
        // The new call bears the name of the one now running and must not be dropped when that one
        // ends. Its body only counts, so rescheduled stops at 2.
        if (++rescheduled < 4) f.owner->Invoke("again", 0.1, [&] { ++rescheduled; });
    });
    RunFor(f.engine, 1);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(rescheduled, 2);
}

TEST(ScheduledCalls, CancelByNameLeavesOtherNamesAndOwners) {
    Fixture f;
    auto* other = f.engine.CreateRoot("Other")->AddComponent<Recorder>(f.log, "x");
    int a = 0, b = 0, c = 0;
    f.owner->Invoke("a", 0.1, [&] { ++a; });
    f.owner->Invoke("b", 0.1, [&] { ++b; });
    other->Invoke("a", 0.1, [&] { ++c; });
    f.owner->CancelInvoke("a");
    RunFor(f.engine, 0.2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
}

TEST(ScheduledCalls, BigFrameCatchesUpRepeatingCalls) {
    Fixture f;
    int ticks = 0;
    f.owner->InvokeRepeating("t", 0.25, 0.25, [&] { ++ticks; });
    f.engine.Frame(1.0);
    // The single frame passes 0.25, 0.5, 0.75 and 1.0; a call due exactly at the frame's time is
    // included.
    EXPECT_EQ(ticks, 4);
}

} // namespace
} // namespace platform::test
