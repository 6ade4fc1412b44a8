/*
 * Checks the order in which Engine drives a component's life, with Recorder's log and counters as
 * evidence. Activation gives Awake and OnEnable at once, or when Build ends if the node is made
 * inside it; Start comes in a later Frame, ahead of the first Update. Destroy and LoadScene only
 * ask for work that Frame carries out at its end, so the tests assert before and after a Frame to
 * tell the two moments apart.
 */
#include "Recorder.h"

#include "platform/Engine.h"

#include <gtest/gtest.h>

namespace platform::test {
namespace {

constexpr double kFrame = 1.0 / 60;

TEST(Lifecycle, FirstActivationRunsAwakeEnableThenStartBeforeFirstUpdate) {
    Log log;
    Engine engine;
    Recorder* r = engine.Build([&] { return engine.CreateRoot("A")->AddComponent<Recorder>(log, "a"); });
    EXPECT_EQ(log, (Log{"a.Awake", "a.OnEnable"}));
    EXPECT_EQ(r->updates, 0);
    engine.Frame(kFrame);
    EXPECT_EQ(log, (Log{"a.Awake", "a.OnEnable", "a.Start"}));
    EXPECT_EQ(r->updates, 1);
}

TEST(Lifecycle, ReactivationCallsOnlyEnableAndDisable) {
    Log log;
    Engine engine;
    Node* node = engine.CreateRoot("A");
    node->AddComponent<Recorder>(log, "a");
    engine.Frame(kFrame);
    // Awake and Start are already logged here. Clearing leaves only what switching off and on
    // adds, so a second Awake or Start would fail the comparison.
    log.clear();
    node->SetActive(false);
    node->SetActive(true);
    engine.Frame(kFrame);
    EXPECT_EQ(log, (Log{"a.OnDisable", "a.OnEnable"}));
}

TEST(Lifecycle, InactiveNodeDefersAwakeAndDisabledComponentGetsAwakeOnly) {
    Log log;
    Engine engine;
    Node* parent = engine.CreateRoot("P");
    parent->SetActive(false);
    Node* child = parent->CreateChild("C");
    child->AddComponent<Recorder>(log, "c");
    auto* disabled = child->AddComponent<Recorder>(log, "d");
    // Disabled before its node has ever been active, so the component gets Awake when the parent
    // wakes, but OnEnable only once SetEnabled(true) is called.
    disabled->SetEnabled(false);
    EXPECT_TRUE(log.empty());
    parent->SetActive(true);
    EXPECT_EQ(log, (Log{"c.Awake", "c.OnEnable", "d.Awake"}));
    engine.Frame(kFrame);
    EXPECT_EQ(disabled->updates, 0);
    disabled->SetEnabled(true);
    EXPECT_EQ(log.back(), "d.OnEnable");
}

TEST(Lifecycle, BuildHoldsAwakeUntilTheSubtreeIsWired) {
    Log log;
    Engine engine;
    int seenValue = -1;
    engine.Build([&] {
        auto* r = engine.CreateRoot("A")->AddComponent<Recorder>(log, "a");
        // The value becomes 42 after the hook is assigned but still inside Build; an Awake run
        // straight from AddComponent would read 0.
        int* wired = new int(0);
        r->onAwake = [&seenValue, wired] { seenValue = *wired; delete wired; };
        *wired = 42;
        EXPECT_TRUE(log.empty());
    });
    EXPECT_EQ(seenValue, 42);
}

TEST(Lifecycle, DestroyedChildIsCountedUntilTheEndOfTheFrame) {
    Log log;
    Engine engine;
    Node* parent = engine.CreateRoot("P");
    Node* child = parent->CreateChild("C");
    child->AddComponent<Recorder>(log, "c");
    Handle<Node> handle(child);
    int countSeenLater = -1;
    auto* watcher = parent->AddComponent<Recorder>(log, "p");
    // The watcher runs during the frame's updates, after Destroy was called but before it takes
    // effect, so it still counts one child.
    watcher->onUpdate = [&] { countSeenLater = parent->ChildCount(); };
    engine.Destroy(child);
    EXPECT_EQ(parent->ChildCount(), 1);
    EXPECT_TRUE(handle);
    engine.Frame(kFrame);
    EXPECT_EQ(countSeenLater, 1);
    EXPECT_EQ(parent->ChildCount(), 0);
    EXPECT_FALSE(handle);
    EXPECT_EQ(log.back(), "c.OnDestroy");
    EXPECT_NE(std::find(log.begin(), log.end(), "c.OnDisable"), log.end());
}

TEST(Lifecycle, DestroyFromOnDestroyCascadesInTheSameFrame) {
    Log log;
    Engine engine;
    Node* a = engine.CreateRoot("A");
    Node* b = engine.CreateRoot("B");
    // Asks for b's destruction while a is already being destroyed. RootCount of 0 after one Frame
    // shows that such a late request is not left for the next frame.
    a->AddComponent<Recorder>(log, "a")->onDestroy = [&] { engine.Destroy(b); };
    b->AddComponent<Recorder>(log, "b");
    engine.Destroy(a);
    engine.Frame(kFrame);
    EXPECT_EQ(engine.RootCount(), 0);
}

TEST(Lifecycle, DeactivatingASiblingDuringUpdateSkipsItsUpdate) {
    Log log;
    Engine engine;
    Node* a = engine.CreateRoot("A");
    Node* b = engine.CreateRoot("B");
    auto* ra = a->AddComponent<Recorder>(log, "a");
    auto* rb = b->AddComponent<Recorder>(log, "b");
    engine.Frame(kFrame);
    ra->onUpdate = [&] { b->SetActive(false); };
    engine.Frame(kFrame);
    // The one update is from the first Frame. In the second, a updates before b and switches it
    // off.
    EXPECT_EQ(rb->updates, 1);
}

TEST(Lifecycle, ComponentEnabledDuringUpdateStartsNextFrame) {
    Log log;
    Engine engine;
    Node* a = engine.CreateRoot("A");
    auto* ra = a->AddComponent<Recorder>(log, "a");
    Recorder* late = nullptr;
    ra->onUpdate = [&] {
        if (!late) late = a->AddComponent<Recorder>(log, "late");
    };
    engine.Frame(kFrame);
    EXPECT_EQ(late->updates, 0);
    engine.Frame(kFrame);
    EXPECT_EQ(late->updates, 1);
}

TEST(Lifecycle, ScenesLoadAtTheEndOfTheFrameAndKeepPersistentRoots) {
    Log log;
    Engine engine;
    int builds = 0;
    engine.RegisterScene("Main", [&](Engine& e) {
        ++builds;
        e.CreateRoot("SceneRoot")->AddComponent<Recorder>(log, "scene");
    });
    engine.LoadScene("Main");
    EXPECT_EQ(engine.RootCount(), 0);
    engine.Frame(kFrame);
    ASSERT_NE(engine.Find("SceneRoot"), nullptr);
    Node* keeper = engine.CreateRoot("Keeper");
    engine.DontDestroyOnLoad(keeper);
    // The second load builds another root of the same name, so Find cannot tell the old one from
    // the new; the handle can.
    Handle<Node> firstRoot(engine.Find("SceneRoot"));
    engine.LoadScene("Main");
    engine.Frame(kFrame);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(firstRoot);
    EXPECT_NE(engine.Find("Keeper"), nullptr);
    EXPECT_NE(engine.Find("SceneRoot"), nullptr);
    EXPECT_EQ(engine.ActiveScene(), "Main");
}

TEST(Lifecycle, FixedStepsFollowGameTime) {
    struct Case {
        float timeScale;
        double seconds;
        int expectedSteps;
    };
    // 60 frames cover one second, so 50 steps mean a fixed step of 0.02 s of game time. At scale
    // 0.5 only half a second of game time passes, hence 25.
    const Case cases[] = {{1, 1.0, 50}, {0.5f, 1.0, 25}, {0, 1.0, 0}};
    for (const Case& c : cases) {
        Log log;
        Engine engine;
        auto* r = engine.CreateRoot("A")->AddComponent<Recorder>(log, "a");
        engine.Frame(kFrame);  // Start
        r->fixedUpdates = 0;
        engine.SetTimeScale(c.timeScale);
        for (int i = 0; i < 60; ++i) engine.Frame(c.seconds / 60);
        // One step of slack, because time left over from the Start frame and rounding can push a
        // step across the edge.
        EXPECT_NEAR(r->fixedUpdates, c.expectedSteps, 1) << "timeScale " << c.timeScale;
        // Unscaled time ignores the time scale and includes the Start frame, hence the extra
        // kFrame.
        EXPECT_NEAR(engine.Time().unscaledTime, c.seconds + kFrame, 1e-9);
    }
}

} // namespace
} // namespace platform::test
