/*
 * Drives TweenEngine with chosen time steps and checks the node values, callback counts, handles
 * and live tween count that follow. Most tests call Advance directly; those about destruction and
 * time scale go through Engine::Frame, which also handles pending destruction and scaled time.
 * Settings are chained onto the returned handle, and a tween takes its start value at its first
 * step after the delay, so the tests often move the node between those two moments. Callbacks
 * write into locals captured by reference, which have to outlive the steps that call them.
 */
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/tween/TweenEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace platform::test {
namespace {

// The engine is declared first because the other members are obtained from it during construction.
// The reference and the raw node pointers stay valid only while the fixture lives, and nothing
// here deletes them.
struct Fixture {
    Engine engine;
    TweenEngine& tweens = engine.Tweens();
    Node* node = engine.CreateRoot("Target");
    Node* other = engine.CreateRoot("Other");
};

// An empty component, used where a Value tween has to be tied to a behaviour instead of a node.
class Owner : public Behaviour {};

// Plays a span in equal steps and cuts the last one to what is left. The 1e-6 limit keeps the
// rounding residue of repeated subtraction from adding one more tiny Advance. The step has to be
// above zero, or the loop would not end.
void AdvanceBy(TweenEngine& tweens, float seconds, float step) {
    for (float left = seconds; left > 1e-6f; left -= step) tweens.Advance(std::min(step, left));
}

TEST(TweenEngine, EveryKindLandsExactlyOnItsEndValueWithAwkwardFrames) {
    struct Case {
        std::string name;
        std::function<TweenHandle(TweenEngine&, Node&)> start;
        // Turns whichever property the tween drives into a Vec3, so one comparison serves
        // positions, rotation, scale and the plain value alike.
        std::function<Vec3(const Node&)> read;
        // Includes the axes the tween has to leave alone: MoveAnchoredX expects y to stay at the 5
        // it was given before the start.
        Vec3 end;
        float tolerance;  // world and local positions go through the parent's transform
    };
    // Written by the callback of the Value row and read back by its reader. It lives outside the
    // loops because the table captures it by reference.
    float value = 0;
    // The local positions 965 and 545 are the anchored 5, 5 counted from a parent point at 960,
    // 540.
    const Case cases[] = {
        {"Move", [](TweenEngine& t, Node& n) { return t.Move(n, {123.4f, -56.7f, 9}, 0.7f); },
         [](const Node& n) { return n.Position(); }, {123.4f, -56.7f, 0}, 1e-3f},
        {"MoveAnchored", [](TweenEngine& t, Node& n) { return t.MoveAnchored(n, {-3.3f, 7.7f}, 0.7f); },
         [](const Node& n) { return Vec3(n.rect.anchoredPosition); }, {-3.3f, 7.7f, 0}, 0},
        {"MoveAnchoredX", [](TweenEngine& t, Node& n) { return t.MoveAnchoredX(n, 41.1f, 0.7f); },
         [](const Node& n) { return Vec3(n.rect.anchoredPosition); }, {41.1f, 5, 0}, 0},
        {"MoveAnchoredY", [](TweenEngine& t, Node& n) { return t.MoveAnchoredY(n, -80, 0.7f); },
         [](const Node& n) { return Vec3(n.rect.anchoredPosition); }, {5, -80, 0}, 0},
        {"MoveLocalX", [](TweenEngine& t, Node& n) { return t.MoveLocalX(n, 12.3f, 0.7f); },
         [](const Node& n) { return Vec3(n.LocalPosition()); }, {12.3f, 545, 0}, 1e-3f},
        {"MoveLocalY", [](TweenEngine& t, Node& n) { return t.MoveLocalY(n, 700.7f, 0.7f); },
         [](const Node& n) { return Vec3(n.LocalPosition()); }, {965, 700.7f, 0}, 1e-3f},
        {"RotateLocal", [](TweenEngine& t, Node& n) { return t.RotateLocal(n, {0, 0, 33.3f}, 0.7f); },
         [](const Node& n) { return n.rect.localRotation; }, {0, 0, 33.3f}, 0},
        {"Scale", [](TweenEngine& t, Node& n) { return t.Scale(n, {1.2f, 0.3f, 1.7f}, 0.7f); },
         [](const Node& n) { return n.rect.localScale; }, {1.2f, 0.3f, 1.7f}, 0},
        {"ScaleX", [](TweenEngine& t, Node& n) { return t.ScaleX(n, 0.2f, 0.7f); },
         [](const Node& n) { return n.rect.localScale; }, {0.2f, 1, 1}, 0},
        {"Value", [&](TweenEngine& t, Node& n) { return t.Value(n, 3, 0.1f, 0.7f, [&](float v) { value = v; }); },
         [&](const Node&) { return Vec3{value, 0, 0}; }, {0.1f, 0, 0}, 0},
    };
    // These steps do not add up to 0.7. The running total goes 0.0137, 0.1137, 0.4467, 0.5167,
    // 0.5304, 0.6304, 0.9634, so the seventh frame overshoots the end by about 0.26 s and the
    // value still has to land on the target.
    const float steps[] = {0.0137f, 0.1f, 0.333f, 0.07f};
    // OutBack passes the target before returning to it, so a tween that kept its last computed
    // overshoot would fail here.
    for (Ease ease : {Ease::OutBack, Ease::InOutSine}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Fixture f;
            f.node->rect.anchoredPosition = {5, 5};
            int completions = 0;
            TweenHandle handle = c.start(f.tweens, *f.node).SetEase(ease).OnComplete([&] { ++completions; });
            float played = 0;
            for (int i = 0; played < 0.7f; ++i) {
                // Checked before each step, while less than 0.7 s has been played: the completion
                // must not come early.
                EXPECT_EQ(completions, 0);
                f.tweens.Advance(steps[i % 4]);
                played += steps[i % 4];
            }
            Vec3 got = c.read(*f.node);
            EXPECT_NEAR(got.x, c.end.x, c.tolerance);
            EXPECT_NEAR(got.y, c.end.y, c.tolerance);
            EXPECT_NEAR(got.z, c.end.z, c.tolerance);
            EXPECT_EQ(completions, 1);
            EXPECT_FALSE(handle.IsRunning());
            EXPECT_EQ(f.tweens.Count(), 0);
            // One more step after the end shows that the completion is not called a second time.
            f.tweens.Advance(0.5f);
            EXPECT_EQ(completions, 1);
        }
    }
}

TEST(TweenEngine, EasesBetweenTheValueAtItsStartAndTheEnd) {
    Fixture f;
    f.node->rect.anchoredPosition = {0, 0};
    f.tweens.MoveAnchoredX(*f.node, 100, 1).SetEase(Ease::InQuad);
    // Placed after the call but before the first step: that is where it starts.
    f.node->rect.anchoredPosition.x = 20;
    f.tweens.Advance(0.5f);
    // InQuad at 0.5 is 0.25, so x is 20 + 20 = 40. Had the start been taken at the call, with x at
    // 0, it would be 25.
    EXPECT_FLOAT_EQ(f.node->rect.anchoredPosition.x, 20 + 80 * 0.25f);
    f.tweens.Advance(0.25f);
    EXPECT_FLOAT_EQ(f.node->rect.anchoredPosition.x, 20 + 80 * 0.5625f);
}

TEST(TweenEngine, DelayHoldsTheStartAndItsLeftoverCounts) {
    Fixture f;
    // Lies outside the 0 to 100 range of the tween, so it shows whether the callback ran during
    // the delay.
    float value = -1;
    f.node->rect.localScale = {1, 1, 1};
    f.tweens.ScaleX(*f.node, 3, 1).SetDelay(0.5f);
    f.tweens.Value(*f.node, 0, 100, 1, [&](float v) { value = v; }).SetDelay(0.5f);
    f.tweens.Advance(0.4f);
    EXPECT_EQ(value, -1);
    // Moved during the delay: the tween starts from here.
    f.node->rect.localScale.x = 2;
    EXPECT_EQ(f.tweens.Count(), 2);
    f.tweens.Advance(0.2f);  // 0.1 s into the tweens
    EXPECT_NEAR(value, 10, 1e-3);
    // The start is the 2 set during the delay, so a tenth of the way to 3 is 2.1.
    EXPECT_NEAR(f.node->rect.localScale.x, 2.1f, 1e-5);
    // The 0.1 s left over from the delay already counted, so 0.9 s more completes the one-second
    // play.
    AdvanceBy(f.tweens, 0.9f, 0.3f);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(f.node->rect.localScale.x, 3);
}

TEST(TweenEngine, LoopsRestartOrGoBackAndForth) {
    struct Case {
        const char* name;
        // The number of plays. With -1 the tween repeats without end, and 0 counts as one play.
        int loops;
        LoopType type;
        // Each pair holds the seconds to advance from the previous pair, not from the start, and
        // the x expected after that.
        std::vector<std::pair<float, float>> advanceThenValue;
        bool running;
        // The completion belongs to the whole tween: it comes once after the last play, not after
        // each loop.
        int completions;
    };
    // Each play lasts one second and runs linearly from 0 to 100. Counting plays from 0, the odd
    // ones run backwards under Yoyo. In the endless yoyo row, 3.25 s is a quarter into play 3, so
    // x is 100 - 25 = 75; 3.75 s gives 25, and 4.25 s is a quarter into play 4, going forwards,
    // which gives 25 again.
    const Case cases[] = {
        {"restart twice", 2, LoopType::Restart, {{0.5f, 50}, {0.75f, 25}, {0.75f, 100}}, false, 1},
        {"yoyo twice ends at the start", 2, LoopType::Yoyo, {{0.5f, 50}, {0.75f, 75}, {0.75f, 0}}, false, 1},
        {"yoyo three times ends at the end", 3, LoopType::Yoyo, {{1.25f, 75}, {1.25f, 50}, {1, 100}}, false, 1},
        {"one frame across several plays", 3, LoopType::Restart, {{2.5f, 50}, {10, 100}}, false, 1},
        {"one frame across several yoyo plays", 5, LoopType::Yoyo, {{3.25f, 75}, {1.25f, 50}}, true, 0},
        {"restart forever", -1, LoopType::Restart, {{10.25f, 25}, {100.5f, 75}}, true, 0},
        {"yoyo forever", -1, LoopType::Yoyo, {{3.25f, 75}, {0.5f, 25}, {0.5f, 25}}, true, 0},
        {"a count of 0 plays once", 0, LoopType::Yoyo, {{0.5f, 50}, {0.5f, 100}}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        int completions = 0;
        f.node->rect.anchoredPosition = {0, 0};
        TweenHandle handle =
            f.tweens.MoveAnchoredX(*f.node, 100, 1).SetLoops(c.loops, c.type).OnComplete([&] { ++completions; });
        for (auto [seconds, expected] : c.advanceThenValue) {
            f.tweens.Advance(seconds);
            EXPECT_NEAR(f.node->rect.anchoredPosition.x, expected, 1e-3);
        }
        EXPECT_EQ(handle.IsRunning(), c.running);
        EXPECT_EQ(completions, c.completions);
    }
}

TEST(TweenEngine, StopEndsWhereItStandsOrOnTheEndValueWithTheCompletion) {
    Fixture f;
    int completions = 0;
    f.node->rect.anchoredPosition = {0, 0};
    TweenHandle plain = f.tweens.MoveAnchoredX(*f.node, 100, 1).OnComplete([&] { ++completions; });
    f.tweens.Advance(0.25f);
    plain.Stop();
    EXPECT_FALSE(plain.IsRunning());
    f.tweens.Advance(1);
    // A plain stop leaves the value of the last step, and the further second of Advance neither
    // moves x nor calls the completion.
    EXPECT_FLOAT_EQ(f.node->rect.anchoredPosition.x, 25);
    EXPECT_EQ(completions, 0);

    // Stopped with completion before its delay ran out; yoyo twice ends where it began.
    TweenHandle completed = f.tweens.MoveAnchoredY(*f.node, 100, 1).SetDelay(1).SetLoops(2, LoopType::Yoyo)
                                .OnComplete([&] { ++completions; });
    // Set during the delay, before the tween has taken its start value. Stopping with completion
    // has to use this 7 as the start, and the second yoyo play returns to it, so y ends at 7 and
    // not at 100.
    f.node->rect.anchoredPosition.y = 7;
    completed.Stop(true);
    // The repeated stop meets a tween that has already ended, so the completion count stays at 1.
    completed.Stop(true);
    EXPECT_EQ(f.node->rect.anchoredPosition.y, 7);
    EXPECT_EQ(completions, 1);

    // A dead handle changes nothing, and an empty one is harmless.
    completed.SetDelay(5).SetLoops(-1).OnComplete([&] { completions += 10; });
    f.tweens.Advance(1);
    EXPECT_EQ(completions, 1);
    TweenHandle empty;
    empty.SetEase(Ease::OutBack).Stop(true);
    EXPECT_FALSE(empty.IsRunning());
    EXPECT_EQ(f.tweens.Count(), 0);
}

TEST(TweenEngine, StopAllStopsOneTargetAndLeavesTheOthers) {
    Fixture f;
    auto* owner = f.node->AddComponent<Owner>();
    int completions = 0;
    float value = 0;
    f.other->rect.anchoredPosition = {0, 0};
    f.tweens.MoveAnchoredX(*f.node, 100, 1).OnComplete([&] { ++completions; });
    f.tweens.Scale(*f.node, {2, 2, 2}, 1);
    // Bound to a component on f.node, not to the node itself, yet stopping the node has to end it
    // too.
    f.tweens.Value(*owner, 0, 1, 1, [&](float v) { value = v; });
    f.tweens.MoveAnchoredX(*f.other, 100, 1).OnComplete([&] { ++completions; });
    f.tweens.Advance(0.5f);
    EXPECT_TRUE(f.tweens.IsTweening(f.node));
    f.tweens.StopAll(*f.node);
    EXPECT_FALSE(f.tweens.IsTweening(f.node));
    // Only the tween on f.other is left; the move, the scale and the component's value are gone.
    EXPECT_EQ(f.tweens.Count(), 1);
    f.tweens.Advance(1);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_FLOAT_EQ(f.node->rect.localScale.x, 1.5f);
    EXPECT_EQ(f.other->rect.anchoredPosition.x, 100);
    // Comes from f.other alone, since the stop without completion leaves out the callback of the
    // stopped move.
    EXPECT_EQ(completions, 1);

    // With completion, the stopped tweens land on their end values.
    f.tweens.Scale(*f.node, {3, 3, 3}, 1);
    // No step has run since this tween was created, so the end scale can only come from stopping
    // with completion.
    f.tweens.StopAll(f.node, true);
    EXPECT_EQ(f.node->rect.localScale, (Vec3{3, 3, 3}));
}

TEST(TweenEngine, ADestroyedTargetOrOwnerEndsItsTweenSilently) {
    Fixture f;
    auto* owner = f.other->AddComponent<Owner>();
    int completions = 0, updates = 0;
    TweenHandle move = f.tweens.Move(*f.node, {10, 10}, 1).OnComplete([&] { ++completions; });
    TweenHandle value = f.tweens.Value(*owner, 0, 1, 1, [&](float) { ++updates; }).OnComplete([&] { ++completions; });
    f.engine.Frame(0.25);
    f.engine.Destroy(f.node);
    // Destroys the component alone. Its node stays, which the Find at the end confirms.
    f.engine.Destroy(owner);
    f.engine.Frame(0.25);  // both still exist during this frame
    // One update from each of the two frames so far: destruction takes effect only after the
    // second frame has stepped its tweens.
    EXPECT_EQ(updates, 2);
    EXPECT_FALSE(move.IsRunning());
    EXPECT_FALSE(value.IsRunning());
    EXPECT_EQ(f.tweens.Count(), 0);
    // These 2.5 s exceed the one-second durations, so a tween that had survived would have shown
    // more updates and a completion.
    for (int i = 0; i < 10; ++i) f.engine.Frame(0.25);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(f.engine.Find("Other"), f.other);
}

TEST(TweenEngine, TimeScaleZeroHoldsTweensAndDelays) {
    Fixture f;
    f.node->rect.anchoredPosition = {0, 0};
    f.tweens.MoveAnchoredX(*f.node, 100, 1);
    f.tweens.MoveAnchoredY(*f.node, 100, 1).SetDelay(0.5f);
    f.engine.Frame(0.25);
    f.engine.SetTimeScale(0);
    // Five seconds of frames pass at scale 0, and neither the running tween nor the remaining
    // delay may use up any of them.
    for (int i = 0; i < 20; ++i) f.engine.Frame(0.25);
    EXPECT_FLOAT_EQ(f.node->rect.anchoredPosition.x, 25);
    EXPECT_EQ(f.node->rect.anchoredPosition.y, 0);
    f.engine.SetTimeScale(1);
    // The first frame had used 0.25 s of the 0.5 s delay. This one spends 0.25 s on the rest and
    // leaves 0.25 s of movement, so y reaches 25 while x goes from 25 to 75.
    f.engine.Frame(0.5);
    EXPECT_FLOAT_EQ(f.node->rect.anchoredPosition.x, 75);
    EXPECT_FLOAT_EQ(f.node->rect.anchoredPosition.y, 25);
}

TEST(TweenEngine, ZeroDurationEndsOnTheFirstAdvance) {
    Fixture f;
    int completions = 0;
    f.tweens.RotateLocal(*f.node, {0, 0, 90}, 0).OnComplete([&] { ++completions; });
    // A duration of 0 does not end the tween at creation, so the completion attached through the
    // handle is in place before the first step.
    EXPECT_EQ(f.tweens.Count(), 1);
    // A step of no time at all is enough to finish it.
    f.tweens.Advance(0);
    EXPECT_EQ(f.node->rect.localRotation, (Vec3{0, 0, 90}));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(f.tweens.Count(), 0);
}

// The waiting indicator: each turn resets the rotation and starts the next
// from its completion call.
TEST(TweenEngine, ACompletionMayStartTheNextTweenOnTheSameTarget) {
    Fixture f;
    int turns = 0;
    // A named std::function, because the completion has to call it again. It is captured by
    // reference, so it must still exist whenever a completion runs.
    std::function<void()> turn = [&] {
        f.tweens.RotateLocal(*f.node, {0, 0, -90}, 1).OnComplete([&] {
            ++turns;
            // Without this reset the next turn would begin at -90, its own target, and stand
            // still.
            f.node->rect.localRotation = {};
            turn();
        });
    };
    turn();
    // Twelve steps of 0.25 s make 3 s, which is exactly three one-second turns.
    for (int i = 0; i < 12; ++i) f.tweens.Advance(0.25f);
    // The next turn takes its first step on the Advance after the completion.
    EXPECT_EQ(turns, 3);
    EXPECT_EQ(f.node->rect.localRotation, (Vec3{}));
    f.tweens.Advance(0.25f);
    EXPECT_FLOAT_EQ(f.node->rect.localRotation.z, -22.5f);
    EXPECT_EQ(f.tweens.Count(), 1);
}

TEST(TweenEngine, CallbacksMayStopAndStartTweensWhileTheyAdvance) {
    Fixture f;
    int completions = 0;
    f.node->rect.anchoredPosition = {0, 0};
    // The card flip: the first step's completion clears the target and chains the next.
    f.tweens.Scale(*f.node, {1.2f, 1.2f, 1.2f}, 0.5f).OnComplete([&] {
        // Runs in the middle of an Advance and removes the move that is still waiting for its step
        // in that same Advance, so the engine has to cope with its tweens changing while it goes
        // through them.
        f.tweens.StopAll(f.node);
        f.tweens.ScaleX(*f.node, 0, 0.5f).SetEase(Ease::InQuad).OnComplete([&] { ++completions; });
    });
    // Adds 100 instead of 1, so an unwanted completion of this stopped tween would stand out in
    // the total.
    f.tweens.MoveAnchoredX(*f.node, 100, 2).OnComplete([&] { completions += 100; });
    // An update that ends its own tween early, on the end value.
    float last = 0;
    // Declared before the assignment because the callback captures it by reference. The callback
    // first runs in an Advance, when the handle has already been filled in.
    TweenHandle self;
    self = f.tweens.Value(*f.other, 0, 10, 1, [&](float v) {
        last = v;
        // Steps of 0.25 s give 2.5 and then 5, so the second one stops the tween. That stop
        // delivers the end value 10 through this same callback, and the upper bound keeps it from
        // stopping again.
        if (v > 4 && v < 10) self.Stop(true);
    }).OnComplete([&] { ++completions; });
    AdvanceBy(f.tweens, 2.5f, 0.25f);
    // One completion from the ScaleX tween and one from the value tween that stopped itself.
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(last, 10);
    // Stopped by the earlier tween's completion before its own second step.
    EXPECT_FLOAT_EQ(f.node->rect.anchoredPosition.x, 12.5f);
    EXPECT_EQ(f.node->rect.localScale, (Vec3{0, 1.2f, 1.2f}));
    EXPECT_EQ(f.tweens.Count(), 0);
}

TEST(TweenEngine, RotationTakesTheShorterWayOnEveryAxis) {
    struct Case {
        Vec3 from, to, halfway;
    };
    // The target is shifted by full turns until it lies within half a turn of the start. From 350
    // to 10 the way is up to 370, so halfway is 360; from 720 to 30 it is up to 750, so halfway is
    // 735. An exact half turn, 0 to 180, goes upwards through 90.
    const Case cases[] = {
        {{0, 0, 350}, {0, 0, 10}, {0, 0, 360}},
        {{0, 0, 10}, {0, 0, 350}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0, 270}, {0, 0, -45}},
        {{0, 0, 0}, {0, 0, -90}, {0, 0, -45}},
        {{0, 0, 720}, {0, 0, 30}, {0, 0, 735}},
        {{350, 0, 90}, {10, 180, -180}, {360, 90, 135}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.node->rect.localRotation = c.from;
        f.tweens.RotateLocal(*f.node, c.to, 1);
        f.tweens.Advance(0.5f);
        Vec3 half = f.node->rect.localRotation;
        EXPECT_NEAR(half.x, c.halfway.x, 1e-3);
        EXPECT_NEAR(half.y, c.halfway.y, 1e-3);
        EXPECT_NEAR(half.z, c.halfway.z, 1e-3);
        f.tweens.Advance(0.5f);
        // The final angle is the target as it was given, for example 10, and not the shifted 370
        // that the way there used.
        EXPECT_EQ(f.node->rect.localRotation, c.to);
    }
}

TEST(TweenEngine, AHandleOutlivesItsEngineSafely) {
    TweenHandle handle;
    {
        // The engine is destroyed at the end of this block while its tween is still unfinished,
        // and only the handle remains.
        Fixture f;
        handle = f.tweens.Move(*f.node, {1, 1}, 1);
        EXPECT_TRUE(handle.IsRunning());
    }
    EXPECT_FALSE(handle.IsRunning());
    // Changing or stopping a tween through the leftover handle must do nothing and must not reach
    // into the destroyed engine.
    handle.SetEase(Ease::OutBack).Stop(true);
}

} // namespace
} // namespace platform::test
