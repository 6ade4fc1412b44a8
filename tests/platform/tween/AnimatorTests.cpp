/*
 * Runs an Animator inside a real Engine, frame by frame, and checks what it writes to the nodes.
 * Banner builds a small tree with a looping and a one-shot state; the tests advance time with Run
 * or Frame, switch states with Play and read back positions, scales, visibility and event counts.
 * Times are in seconds of game time, and a state's values at time zero are applied as soon as it
 * starts.
 */
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/tween/Animator.h"

#include <gtest/gtest.h>

namespace platform::test {
namespace {

// A banner with a flashing loop (its own position and its glow's alpha) and
// a closing state that shrinks the glow and hides it.
struct Banner {
    Engine engine;
    // These pointers refer to objects created through the engine above; Banner doesn't delete them
    // itself.
    Node* root = nullptr;
    Node* glow = nullptr;
    Animator* animator = nullptr;
    // -1 lies outside the track's range of 0 to 1, so a reading of 0 proves that the setter has
    // run.
    float alpha = -1;
    int flashes = 0;

    Banner() {
        engine.Build([&] {
            root = engine.CreateRoot("Banner");
            glow = root->CreateChild("Glow");
            animator = root->AddComponent<Animator>();
            // The values are name, length in seconds, whether it loops, tracks and events. This
            // state is added first and no default is named, so it is the one that plays at the
            // start.
            AnimatorState flash{"Flash", 1, true, {}, {}};
            // An empty path targets the animator's own node, while "Glow" below names its child.
            // Each key pairs a time with a value.
            flash.tracks.push_back({"", AnimatedProperty::AnchoredPosition, {{0, {0, 0}}, {1, {100, 0}}}, nullptr});
            flash.tracks.push_back({"Glow", AnimatedProperty::Float, {{0, {0, 0}}, {0.5f, {1, 0}}, {1, {0, 0}}},
                                    [this](Node&, float a) { alpha = a; }});
            flash.events.push_back({0.5f, [this] { ++flashes; }});
            animator->AddState(std::move(flash));
            AnimatorState stop{"Stop", 0.5f, false, {}, {}};
            stop.tracks.push_back({"Glow", AnimatedProperty::LocalScale, {{0, {1, 1, 1}}, {0.5f, {0, 0, 0}}}, nullptr});
            // The node stays active while the interpolated value is above zero, so halfway, at
            // 0.5, the glow still shows; it is hidden only when the last key is reached.
            stop.tracks.push_back({"Glow", AnimatedProperty::Active, {{0, {1, 0}}, {0.5f, {0, 0}}}, nullptr});
            animator->AddState(std::move(stop));
        });
    }
    // A step of 0.25 is exact in binary, so repeated frames land on key and event times without
    // rounding drift, and four of them make one flash loop.
    void Run(int frames, double dt = 0.25) {
        for (int i = 0; i < frames; ++i) engine.Frame(dt);
    }
};

TEST(Animator, TheDefaultStatePlaysWhenEnabledOnGameTime) {
    Banner b;
    EXPECT_EQ(b.animator->CurrentState(), "Flash");
    EXPECT_TRUE(b.animator->IsPlaying());
    EXPECT_EQ(b.root->rect.anchoredPosition.x, 0);
    EXPECT_EQ(b.alpha, 0);
    b.Run(1);
    EXPECT_FLOAT_EQ(b.root->rect.anchoredPosition.x, 25);
    EXPECT_FLOAT_EQ(b.alpha, 0.5f);
    b.engine.SetTimeScale(0);
    b.Run(8);
    EXPECT_FLOAT_EQ(b.root->rect.anchoredPosition.x, 25);
    EXPECT_FLOAT_EQ(b.animator->NormalizedTime(), 0.25f);
}

TEST(Animator, ALoopingStateWrapsAndFiresItsEventsOncePerCycle) {
    Banner b;
    b.Run(5);  // 1.25 s
    EXPECT_FLOAT_EQ(b.root->rect.anchoredPosition.x, 25);
    EXPECT_FLOAT_EQ(b.animator->NormalizedTime(), 0.25f);
    EXPECT_EQ(b.flashes, 1);
    b.Run(1, 2.5);  // one long frame across two more event moments, to 3.75 s
    EXPECT_FLOAT_EQ(b.root->rect.anchoredPosition.x, 75);
    // The long frame runs from 1.25 s to 3.75 s and passes the event at 1.5, 2.5 and 3.5 s, which
    // raises the count from 1 to 4.
    EXPECT_EQ(b.flashes, 4);
    EXPECT_TRUE(b.animator->IsPlaying());
}

TEST(Animator, PlaySwitchesAndANonLoopingStateHoldsItsLastKey) {
    Banner b;
    b.Run(2);
    EXPECT_TRUE(b.animator->Play("Stop"));
    EXPECT_EQ(b.animator->CurrentState(), "Stop");
    // No frame has run since Play, so the first key must have been written by Play itself.
    EXPECT_EQ(b.glow->rect.localScale, Vec3::One());
    b.Run(1);
    EXPECT_FLOAT_EQ(b.glow->rect.localScale.x, 0.5f);
    EXPECT_TRUE(b.glow->ActiveSelf());
    b.Run(1);
    EXPECT_EQ(b.glow->rect.localScale, (Vec3{0, 0, 0}));
    EXPECT_FALSE(b.glow->ActiveSelf());
    EXPECT_FALSE(b.animator->IsPlaying());
    EXPECT_EQ(b.animator->NormalizedTime(), 1);
    // The flash loop no longer moves the banner.
    float x = b.root->rect.anchoredPosition.x;
    b.Run(4);
    EXPECT_EQ(b.root->rect.anchoredPosition.x, x);
    EXPECT_EQ(b.glow->rect.localScale, (Vec3{0, 0, 0}));

    EXPECT_FALSE(b.animator->Play("Missing"));
    EXPECT_EQ(b.animator->CurrentState(), "Stop");
    // Playing a state again restarts it.
    EXPECT_TRUE(b.animator->Play("Stop"));
    EXPECT_EQ(b.glow->rect.localScale, Vec3::One());
    EXPECT_TRUE(b.glow->ActiveSelf());
}

TEST(Animator, ShowingTheNodeAgainRestartsTheDefaultState) {
    Banner b;
    b.animator->Play("Stop");
    b.Run(1);
    b.root->SetActive(false);
    EXPECT_FALSE(b.animator->IsPlaying());
    // Play is refused while the node is hidden. Showing it again starts the default state from its
    // beginning instead of resuming "Stop".
    EXPECT_FALSE(b.animator->Play("Flash"));
    b.root->SetActive(true);
    EXPECT_EQ(b.animator->CurrentState(), "Flash");
    EXPECT_EQ(b.root->rect.anchoredPosition.x, 0);
    b.Run(1);
    EXPECT_FLOAT_EQ(b.root->rect.anchoredPosition.x, 25);
}

TEST(Animator, StatesAddedToALiveAnimatorStartTheNamedDefault) {
    Engine engine;
    Node* node = engine.CreateRoot("Spinner");
    auto* animator = node->AddComponent<Animator>();
    animator->SetDefaultState("Spin");
    animator->AddState({"Idle", 1, true, {}, {}});
    // The default was named before any state existed, so adding another state must not start
    // playback; adding "Spin" does.
    EXPECT_EQ(animator->CurrentState(), "");
    animator->AddState({"Spin", 1, true, {{"", AnimatedProperty::LocalRotation, {{0, {}}, {1, {0, 0, 360}}}, nullptr}}, {}});
    EXPECT_EQ(animator->CurrentState(), "Spin");
    engine.Frame(0.5);
    // The angle is interpolated as a plain number, halfway from 0 to 360. A blend along the
    // shortest rotation would not turn at all, since both keys are the same orientation.
    EXPECT_FLOAT_EQ(node->rect.localRotation.z, 180);
}

TEST(Animator, AnEventMayPlayAnotherState) {
    Banner b;
    AnimatorState close{"Close", 1, false, {}, {}};
    // The switch happens while the animator is still working through the events of this moment, so
    // it has to drop those left over from "Close".
    close.events.push_back({0.5f, [&] { b.animator->Play("Stop"); }});
    close.events.push_back({0.5f, [&] { ++b.flashes; }});
    b.animator->AddState(std::move(close));
    b.animator->Play("Close");
    b.Run(2);
    EXPECT_EQ(b.animator->CurrentState(), "Stop");
    // The second call of that moment belonged to the state that was left.
    EXPECT_EQ(b.flashes, 0);
    // "Stop" lasts 0.5 s, so two more frames bring it to the key that hides the glow.
    b.Run(2);
    EXPECT_FALSE(b.glow->ActiveSelf());
}

} // namespace
} // namespace platform::test
