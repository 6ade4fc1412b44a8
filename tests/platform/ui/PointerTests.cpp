/*
 * Feeds pointer input through the event queue and checks which handlers hear of it and in what
 * order. Recorders attached to nodes append "name.Event" entries to a log shared within the test,
 * and whole logs are compared, so a missing, extra or reordered event fails. Nothing is dispatched
 * until a frame runs; queuing several events before one frame has them handled in sequence within
 * it. The cases cover bubbling to parents, drags competing with clicks, and handlers that alter
 * the scene or the queue during dispatch.
 */
#include "UiScene.h"

#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform {
namespace {

using test::Box;
using test::DragOnly;
using test::EventLog;
using test::Panel;
using test::PointerRecorder;
using test::ScreenRoot;

// The engine has to be declared before root and events, whose initialisers use it.
struct Screen {
    Engine engine;
    Node* root = ScreenRoot(engine, "Canvas");
    EventSystem& events = engine.Events();
    void Frame() { engine.Frame(0.016); }
    void Tap(Vec2 p) {
        events.QueuePointerDown(p);
        events.QueuePointerUp(p);
        Frame();
    }
};

// A button with an image, a child icon image and a child label.
struct ButtonScreen : Screen {
    // The button covers x 400 to 600 and y 460 to 540. Child positions are measured from its
    // lower-left corner, which puts the icon around (420, 500) and the label around (520, 500),
    // the points tapped below.
    Node* button = Panel(root, "Button", {200, 80}, {500, 500});
    Button* component = button->AddComponent<Button>();
    Node* icon = Panel(button, "Icon", {30, 30}, {20, 40});
    Node* label = Box(button, "Label", {120, 40}, {120, 40});
    int clicks = 0;
    ButtonScreen() {
        label->AddComponent<Text>()->text = "Play";
        component->onClick.Subscribe([this] { ++clicks; });
    }
};

TEST(UiPointer, ClickBubblesFromChildrenToTheButton) {
    struct Case {
        const char* what;
        Vec2 point;
        int clicks;
    };
    // The first point lies outside both children, so it hits the button's own image. The label
    // lets the pointer through to that image, while the icon is hit itself and the click climbs to
    // its parent.
    const Case cases[] = {
        {"on the button's own image", {560, 470}, 1},
        {"on the child icon", {420, 500}, 1},
        {"on the child label (not a target)", {520, 500}, 1},
        {"beside the button", {700, 500}, 0},
    };
    for (const Case& c : cases) {
        ButtonScreen s;
        s.Tap(c.point);
        EXPECT_EQ(s.clicks, c.clicks) << c.what;
    }
}

TEST(UiPointer, NonInteractableButtonSwallowsClicksWithoutCallingListeners) {
    struct Case {
        const char* what;
        bool interactable, groupInteractable;
        int clicks;
    };
    const Case cases[] = {
        {"interactable", true, true, 1},
        {"button off", false, true, 0},
        {"group off", true, false, 0},
    };
    for (const Case& c : cases) {
        ButtonScreen s;
        EventLog log;
        // The recorder sits on an ancestor of the button, so a click the button did not consume
        // would bubble up and show in the log.
        s.root->AddComponent<PointerRecorder>(log, "root");
        s.component->interactable = c.interactable;
        // The group is on the root, not on the button: switching it off must reach the button
        // through its parents.
        s.root->AddComponent<CanvasGroup>()->interactable = c.groupInteractable;
        s.Tap({560, 470});
        EXPECT_EQ(s.clicks, c.clicks) << c.what;
        // The button still takes the click: nothing behind it gets one.
        EXPECT_EQ(std::count(log.begin(), log.end(), "root.Click"), 0) << c.what;
    }
}

TEST(UiPointer, ClickNeedsPressAndReleaseOverTheSameHandler) {
    Screen s;
    EventLog log;
    Panel(s.root, "A", {100, 100}, {200, 200})->AddComponent<PointerRecorder>(log, "A");
    Panel(s.root, "B", {100, 100}, {400, 200})->AddComponent<PointerRecorder>(log, "B");
    // The release is 200 away from the press, so the threshold is raised beyond that to keep this
    // a question of press and release only.
    s.events.SetDragThreshold(1000);  // no drag: only press and release
    s.events.QueuePointerDown({200, 200});
    s.events.QueuePointerUp({400, 200});
    s.Frame();
    EXPECT_EQ(log, (EventLog{"A.Down", "A.Up"})) << "up goes to what was pressed, no click";
    EXPECT_EQ(s.events.LastPress().receiver->Name(), "A");
}

TEST(UiPointer, DragPastTheThresholdCancelsAPressOfAnotherHandler) {
    struct Case {
        const char* what;
        float distance;
        EventLog expected;
    };
    // In both cases the pointer stays over the item, which reaches 25 above the press point. The
    // missing click at 15 therefore comes from the drag and not from leaving the item. The
    // cancelled press gets its Up before BeginDrag and no second one on release.
    const Case cases[] = {
        {"below the threshold: a click", 9,
         {"button.Down", "button.Up", "button.Click"}},
        {"past it: the list drags, the press is cancelled", 15,
         {"button.Down", "button.Up", "drag.BeginDrag", "drag.Drag", "drag.EndDrag"}},
    };
    for (const Case& c : cases) {
        Screen s;
        EventLog log;
        Node* list = Panel(s.root, "List", {400, 400}, {500, 500});
        list->AddComponent<DragOnly>(log);
        Node* item = Panel(list, "Item", {100, 50}, {200, 200});
        // This recorder takes presses but no drags, so the drag goes to the list above it, a
        // different handler from the one pressed.
        item->AddComponent<test::PressRecorder>(log, "button");
        s.events.QueuePointerDown({500, 500});
        s.events.QueuePointerMove({500, 500 + c.distance});
        s.events.QueuePointerUp({500, 500 + c.distance});
        s.Frame();
        EXPECT_EQ(log, c.expected) << c.what;
    }
}

TEST(UiPointer, OwnDragKeepsThePressAndDropsOnTheTargetUnderThePointer) {
    Screen s;
    EventLog log;
    Node* pile = Panel(s.root, "Pile", {150, 150}, {800, 500});
    pile->AddComponent<PointerRecorder>(log, "pile");
    Node* card = Panel(s.root, "Card", {60, 90}, {300, 500});
    auto* group = card->AddComponent<CanvasGroup>();
    auto* recorder = card->AddComponent<PointerRecorder>(log, "card");
    // A dragged card follows the pointer and lets it see what lies below.
    recorder->onEvent = [&](const std::string& e) {
        // While the card sits under the pointer it would be the first hit, so it stops blocking
        // raycasts during the drag. It blocks again only on EndDrag, which comes after the pile
        // has received its Drop.
        if (e == "BeginDrag") group->blocksRaycasts = false;
        if (e == "Drag") card->SetPosition(Vec3{recorder->last.position});
        if (e == "EndDrag") group->blocksRaycasts = true;
    };
    s.events.QueuePointerDown({300, 500});
    s.Frame();
    // Three moves, to 400, 600 and 800, give three Drag events; the first is already past the
    // threshold and brings BeginDrag with it.
    for (float x = 400; x <= 800; x += 200) {
        s.events.QueuePointerMove({x, 500});
        s.Frame();
    }
    EXPECT_EQ(recorder->last.currentRaycast->Name(), "Pile");
    s.events.QueuePointerUp({800, 500});
    s.Frame();
    // Pressed and dragged node are the same here, so the press is not cancelled and Up arrives at
    // the release, ahead of Drop and EndDrag.
    EXPECT_EQ(log, (EventLog{"card.Down", "card.BeginDrag", "card.Drag", "card.Drag", "card.Drag", "card.Up",
                             "pile.Drop", "card.EndDrag"}));
    EXPECT_EQ(recorder->last.pointerDrag.Get(), card);
    EXPECT_EQ(recorder->last.pressRaycast.Get(), card);
    EXPECT_EQ(recorder->last.pressPosition, Vec2(300, 500));
    auto hits = s.events.RaycastAll({800, 500});
    ASSERT_EQ(hits.size(), 2u);
    // The card blocks raycasts again and has moved onto the pile. Hits are listed front to back,
    // and the card, created later, is in front.
    EXPECT_EQ(hits[0].Get(), card);
    EXPECT_EQ(hits[1].Get(), pile);
}

TEST(UiPointer, HandlerThatDestroysItsNodeDuringDispatchIsSafe) {
    struct Case {
        const char* what;
        const char* destroyOn;
        bool immediate;
        EventLog expected;
    };
    // Both recorders are on one node and are called in the order they were added. A deferred
    // destroy leaves the node alive for the rest of the frame, so the sequence completes. An
    // immediate destroy or a deactivation cuts it off at once: b misses even the event that a is
    // still handling.
    const Case cases[] = {
        {"deferred, on down", "Down", false, {"a.Down", "b.Down", "a.Up", "b.Up", "a.Click", "b.Click"}},
        {"immediate, on down", "Down", true, {"a.Down"}},
        {"immediate, on click", "Click", true, {"a.Down", "b.Down", "a.Up", "b.Up", "a.Click"}},
        {"deactivated, on up", "Up", false, {"a.Down", "b.Down", "a.Up"}},
    };
    for (const Case& c : cases) {
        Screen s;
        EventLog log;
        Node* node = Panel(s.root, "Doomed", {100, 100}, {500, 500});
        auto* a = node->AddComponent<PointerRecorder>(log, "a");
        node->AddComponent<PointerRecorder>(log, "b");
        a->onEvent = [&, c](const std::string& e) {
            if (e != c.destroyOn) return;
            if (std::string(c.destroyOn) == "Up") node->SetActive(false);
            else if (c.immediate) s.engine.DestroyImmediate(node);
            else s.engine.Destroy(node);
        };
        s.Tap({500, 500});
        EXPECT_EQ(log, c.expected) << c.what;
        s.Tap({500, 500});  // the next press finds nothing left to call
        EXPECT_EQ(log, c.expected) << c.what;
        // Find also returns inactive nodes, so the deactivated node is still there, while both
        // kinds of destroy have removed it by now.
        EXPECT_EQ(s.engine.Find("Canvas/Doomed") == nullptr, std::string(c.destroyOn) != "Up") << c.what;
    }
}

TEST(UiPointer, InputQueuedByAHandlerWaitsForTheNextFrame) {
    Screen s;
    EventLog log;
    Node* node = Panel(s.root, "A", {100, 100}, {500, 500});
    auto* r = node->AddComponent<PointerRecorder>(log, "a");
    r->onEvent = [&](const std::string& e) {
        // The size check allows a single extra tap. The first Click queues one; by the second the
        // log has outgrown the limit, so the count settles at six.
        if (e == "Click" && log.size() < 4) {
            s.events.QueuePointerDown({500, 500});
            s.events.QueuePointerUp({500, 500});
        }
    };
    s.Tap({500, 500});
    // Three entries, Down, Up and Click, show that the tap queued inside the handler was not
    // dispatched in the same frame.
    EXPECT_EQ(log.size(), 3u);
    s.Frame();
    EXPECT_EQ(log.size(), 6u);
}

TEST(UiPointer, WheelGoesToTheNearestScrollHandler) {
    Screen s;
    EventLog log;
    Node* list = Panel(s.root, "List", {400, 400}, {500, 500});
    auto* r = list->AddComponent<PointerRecorder>(log, "list");
    Panel(list, "Row", {300, 50}, {200, 200});
    s.events.QueueScroll({500, 500}, {0, -2});
    // This point is well to the right of the list, which ends at x 700, so only the first scroll
    // is logged.
    s.events.QueueScroll({1500, 500}, {0, -2});
    s.Frame();
    EXPECT_EQ(log, (EventLog{"list.Scroll"}));
    EXPECT_EQ(r->last.scrollDelta, Vec2(0, -2));
    // The raycast still names the row that was hit, although the event was delivered to its
    // parent.
    EXPECT_EQ(r->last.currentRaycast->Name(), "Row");
}

} // namespace
} // namespace platform
