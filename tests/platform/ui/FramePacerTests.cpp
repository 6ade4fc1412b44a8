#include "platform/ui/FramePacer.h"

#include "UiScene.h"
#include "backend/headless/HeadlessPlatform.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using test::Panel;
using test::ScreenRoot;

// Frames on the manual clock, each collected as the window would draw it;
// the answers say which frames the window would present.
struct PacedScreen {
    HeadlessPlatform headless;
    DrawList list;
    FramePacer pacer;

    std::vector<bool> Run(int frames) {
        std::vector<bool> presented;
        for (int i = 0; i < frames; ++i) {
            headless.Frame();
            CollectDrawList(headless.engine(), list);
            presented.push_back(pacer.NeedsPresent(list));
        }
        return presented;
    }
};

TEST(FramePacer, PresentsOnlyFramesThatChangedSomething) {
    PacedScreen screen;
    Engine& engine = screen.headless.engine();
    Node* root = ScreenRoot(engine, "Root");
    Node* box = Panel(root, "Box", {100, 100}, {200, 200});
    Node* label = test::Box(root, "Label", {300, 60}, {600, 600});
    label->AddComponent<Text>()->text = "CHIPS 1000";
    Node* icon = Panel(root, "Icon", {64, 64}, {900, 600});

    // The first frame always goes out; an idle screen presents nothing new.
    EXPECT_EQ(screen.Run(3), (std::vector<bool>{true, false, false}));

    // A tween of six frames changes six frames, then the screen is idle again.
    engine.Tweens().MoveAnchored(*box, {260, 200}, 0.1f);
    auto moving = screen.Run(10);
    EXPECT_EQ(std::count(moving.begin(), moving.end(), true), 6);
    EXPECT_FALSE(moving.back());

    // A new text, a colour, a hidden node and a redrawn picture each count.
    label->GetComponent<Text>()->text = "CHIPS 990";
    EXPECT_EQ(screen.Run(2), (std::vector<bool>{true, false}));
    box->GetComponent<Image>()->color.a = 0.5f;
    EXPECT_EQ(screen.Run(1), (std::vector<bool>{true}));
    box->SetActive(false);
    EXPECT_EQ(screen.Run(1), (std::vector<bool>{true}));
    auto picture = std::make_shared<Picture>(4, 4, "p");
    icon->GetComponent<Image>()->sprite = picture;
    EXPECT_EQ(screen.Run(2), (std::vector<bool>{true, false}));
    picture->Touch();
    EXPECT_EQ(screen.Run(1), (std::vector<bool>{true}));

    // An exposed or resized window forces one frame out.
    screen.pacer.ForceNext();
    EXPECT_EQ(screen.Run(2), (std::vector<bool>{true, false}));
}

TEST(FramePacer, SleepsToTheFrameDeadlineUnlessTheDisplayPaces) {
    FramePacer pacer(60);
    const double period = 1.0 / 60;
    EXPECT_NEAR(pacer.SleepAfter(10.0, 10.004, true, false), period - 0.004, 1e-9);
    EXPECT_NEAR(pacer.SleepAfter(10.0, 10.004, false, true), period - 0.004, 1e-9);
    // A presented frame on a display that waits for its refresh sleeps no more.
    EXPECT_EQ(pacer.SleepAfter(10.0, 10.004, true, true), 0);
    // A late frame does not sleep at all.
    EXPECT_EQ(pacer.SleepAfter(10.0, 10.030, false, false), 0);
}

} // namespace
} // namespace platform
