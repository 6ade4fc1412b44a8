/*
 * Drives a vertical ScrollRect with queued wheel and pointer events and checks where its content
 * ends up. Each test builds its own List, queues input, runs a frame to have it handled, then
 * reads the offset from the content's anchored position. With 800 of rows behind a 200 high
 * viewport the offset runs from 0 at the top to 600 at the bottom, while the normalized position
 * runs the other way, from 1 to 0.
 */
#include "UiScene.h"

#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/ScrollRect.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using test::Box;
using test::Panel;
using test::ScreenRoot;

// A history list: a 300x200 viewport over 16 rows of 50 (800 high), each
// row a button.
struct List {
    Engine engine;
    EventSystem& events = engine.Events();
    Node* viewport;
    Node* content;
    ScrollRect* scroll;
    std::vector<int> clicked;

    List() {
        Node* root = ScreenRoot(engine, "Canvas");
        viewport = Panel(root, "Viewport", {300, 200}, {500, 500});  // y 400..600
        viewport->AddComponent<RectMask>();
        scroll = viewport->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        content = viewport->CreateChild("Content");
        // Hung by its top left corner from the viewport's, so anchoredPosition.y is the distance
        // scrolled.
        content->rect.anchorMin = content->rect.anchorMax = {0, 1};
        content->rect.pivot = {0, 1};
        content->rect.sizeDelta = {300, 800};
        scroll->content = Handle<Node>(content);
        for (int i = 0; i < 16; ++i) {
            // Rows are anchored at the content's bottom left, so the centre is counted down from
            // 800: row 1 sits at 725, which is world y 500..550 while the offset is 0.
            Node* row = Panel(content, "Row" + std::to_string(i), {300, 50}, {150, 800 - 25 - 50.f * static_cast<float>(i)});
            row->AddComponent<Button>()->onClick.Subscribe([this, i] { clicked.push_back(i); });
        }
    }
    void Frame() { engine.Frame(0.016); }
    float Offset() const { return content->rect.anchoredPosition.y; }
};

TEST(UiScrollRect, WheelScrollsAndClampsAtBothEnds) {
    List list;
    list.Frame();
    EXPECT_FLOAT_EQ(list.scroll->NormalizedPosition().y, 1);
    struct Step {
        float wheel;
        float offset;
        float normalized;
    };
    const Step steps[] = {
        {-1, 40, 1 - 40.f / 600}, {-3, 160, 1 - 160.f / 600}, {-100, 600, 0}, {+2, 520, 1 - 520.f / 600},
        {+100, 0, 1},
    };
    // The steps build on each other at 40 units a notch: 40, then 40 + 120 = 160, then the clamp
    // at 600, then 600 - 80 = 520.
    for (const Step& s : steps) {
        list.events.QueueScroll({500, 500}, {0, s.wheel});
        list.Frame();
        EXPECT_NEAR(list.Offset(), s.offset, 1e-3) << s.wheel;
        EXPECT_NEAR(list.scroll->NormalizedPosition().y, s.normalized, 1e-4) << s.wheel;
        EXPECT_EQ(list.content->rect.anchoredPosition.x, 0) << "horizontal scrolling is off";
    }
}

TEST(UiScrollRect, DragScrollsAndCancelsTheRowPressWhileATapClicks) {
    List list;
    list.Frame();
    // Tap the second row (y 500..550 at the start).
    list.events.QueuePointerDown({500, 525});
    list.events.QueuePointerUp({500, 525});
    list.Frame();
    EXPECT_EQ(list.clicked, std::vector<int>{1});

    list.events.QueuePointerDown({500, 450});
    for (float y = 470; y <= 550; y += 20) list.events.QueuePointerMove({505, y});
    list.events.QueuePointerUp({505, 550});
    list.Frame();
    EXPECT_EQ(list.clicked, std::vector<int>{1}) << "a drag is not a click";
    EXPECT_NEAR(list.Offset(), 100, 1e-3) << "the content followed the pointer";

    // The content stands at 100 here, so 250 downwards would give -150 and has to stop at 0.
    list.events.QueuePointerDown({500, 450});
    list.events.QueuePointerMove({500, 200});  // far past the top
    list.events.QueuePointerUp({500, 200});
    list.Frame();
    EXPECT_NEAR(list.Offset(), 0, 1e-3);
}

TEST(UiScrollRect, MaskHidesRowsOutsideTheViewportFromThePointer) {
    List list;
    list.Frame();
    // Rows 4 and 5 meet at y 350, below the viewport: drawn clipped, not hit.
    EXPECT_EQ(list.events.Raycast({500, 350}), nullptr);
    // Takes effect without a frame: the content's bottom lands on y 400, so Row15 covers 400..450.
    list.scroll->SetNormalizedPosition({0, 0});
    EXPECT_NEAR(list.Offset(), 600, 1e-3);
    EXPECT_EQ(list.events.Raycast({500, 420})->Name(), "Row15");
}

TEST(UiScrollRect, ShortContentSitsAtTheTop) {
    List list;
    // 120 of content in a 200 high viewport leaves nothing to scroll, so a frame pulls the -30
    // back to 0 and the wheel cannot move it.
    list.content->rect.sizeDelta = {300, 120};
    list.content->rect.anchoredPosition = {0, -30};
    list.Frame();
    EXPECT_NEAR(list.Offset(), 0, 1e-3);
    EXPECT_FLOAT_EQ(list.scroll->NormalizedPosition().y, 1);
    list.events.QueueScroll({500, 500}, {0, -5});
    list.Frame();
    EXPECT_NEAR(list.Offset(), 0, 1e-3);
}

} // namespace
} // namespace platform
