#include "UiScene.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using test::Box;
using test::Panel;
using test::ScreenRoot;

std::vector<std::string> Names(const std::vector<Handle<Node>>& hits) {
    std::vector<std::string> names;
    for (const auto& h : hits) names.push_back(h ? h->Name() : "<gone>");
    return names;
}

// One scene for every ray:
//  Main (Canvas, order 0): Back (full screen) with A and B overlapping, B
//    later; A has a child Icon; a Label text over A; a rotated Diamond; a
//    Viewport mask with a Row that sticks out of it; a Ghost group that does
//    not block; a Hidden inactive panel.
//  Popup (Canvas, order 5, created before Main): Dialog.
//  Off (disabled Canvas, order 9): Cover over everything.
//  Loose (no Canvas, order 0, created last): Badge.
struct Scene {
    Engine engine;
    Scene() {
        Node* popup = ScreenRoot(engine, "Popup");
        popup->AddComponent<Canvas>()->sortingOrder = 5;
        Panel(popup, "Dialog", {100, 100}, {1500, 500});

        Node* main = ScreenRoot(engine, "Main");
        main->AddComponent<Canvas>();
        Node* back = Panel(main, "Back", {1920, 1080}, {960, 540});
        Node* a = Panel(back, "A", {200, 200}, {400, 400});
        Panel(a, "Icon", {40, 40}, {100, 100});  // centre of A, in A's space
        Panel(back, "B", {200, 200}, {500, 400});
        Node* label = Box(back, "Label", {100, 30}, {350, 400});
        label->AddComponent<Text>()->text = "not a target";
        Node* diamond = Panel(back, "Diamond", {100, 100}, {1000, 800});
        diamond->rect.localRotation = {0, 0, 45};
        Node* viewport = Panel(back, "Viewport", {200, 100}, {1000, 300});
        viewport->AddComponent<RectMask>();
        Panel(viewport, "Row", {400, 50}, {100, 50});  // spans x 800..1200
        Node* ghost = Panel(back, "Ghost", {100, 100}, {1500, 800});
        ghost->AddComponent<CanvasGroup>()->blocksRaycasts = false;
        Panel(back, "Hidden", {100, 100}, {1700, 300})->SetActive(false);
        // Dialog is also over Main's Back; Popup draws above Main.
        Panel(popup, "Dialog2", {100, 100}, {1700, 300});

        Node* off = ScreenRoot(engine, "Off");
        off->AddComponent<Canvas>()->sortingOrder = 9;
        off->GetComponent<Canvas>()->SetEnabled(false);
        Panel(off, "Cover", {1920, 1080}, {960, 540});

        Node* loose = ScreenRoot(engine, "Loose");
        Panel(loose, "Badge", {50, 50}, {100, 1000});
    }
};

TEST(Raycast, ListsEveryTargetFrontToBack) {
    struct Case {
        const char* what;
        Vec2 point;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"overlap: later sibling first", {450, 400}, {"B", "A", "Back"}},
        {"nested child above its parent", {390, 400}, {"Icon", "A", "Back"}},
        {"text is not a target", {330, 400}, {"A", "Back"}},
        {"higher sorting order on top", {1500, 500}, {"Dialog", "Back"}},
        {"sorting order beats sibling order", {1700, 300}, {"Dialog2", "Back"}},
        {"rotated: inside", {1000, 860}, {"Diamond", "Back"}},
        {"rotated: corner of the unrotated box is outside", {1045, 845}, {"Back"}},
        {"mask: inside", {1050, 300}, {"Row", "Viewport", "Back"}},
        {"mask: row outside its mask", {1150, 300}, {"Back"}},
        {"group that does not block", {1500, 800}, {"Back"}},
        {"root without canvas in sibling order", {100, 1000}, {"Badge", "Back"}},
        {"off the screen", {-50, -50}, {}},
    };
    Scene scene;
    for (const Case& c : cases) {
        EXPECT_EQ(Names(scene.engine.Events().RaycastAll(c.point)), c.expected) << c.what;
        Node* front = scene.engine.Events().Raycast(c.point);
        EXPECT_EQ(front ? front->Name() : "", c.expected.empty() ? "" : c.expected.front()) << c.what;
    }
}

TEST(Raycast, FollowsChangesToTheTree) {
    Scene scene;
    EventSystem& events = scene.engine.Events();
    scene.engine.Find("Off")->GetComponent<Canvas>()->SetEnabled(true);
    EXPECT_EQ(Names(events.RaycastAll({450, 400})).front(), "Cover");
    scene.engine.Find("Off")->GetComponent<Canvas>()->SetEnabled(false);

    scene.engine.Find("Main/Back/B")->SetAsFirstSibling();
    EXPECT_EQ(Names(events.RaycastAll({450, 400})), (std::vector<std::string>{"A", "B", "Back"}));

    scene.engine.Find("Main/Back/A")->GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(Names(events.RaycastAll({450, 400})), (std::vector<std::string>{"B", "Back"}));

    scene.engine.Find("Main/Back/B")->GetComponent<Image>()->SetEnabled(false);
    EXPECT_EQ(Names(events.RaycastAll({450, 400})), (std::vector<std::string>{"Back"}));

    scene.engine.Find("Main/Back/Hidden")->SetActive(true);
    EXPECT_EQ(Names(events.RaycastAll({1700, 300})), (std::vector<std::string>{"Dialog2", "Hidden", "Back"}));
}

TEST(Raycast, ScaledNodeCatchesItsScaledRectangle) {
    Engine engine;
    Node* root = ScreenRoot(engine, "R");
    Node* small = Panel(root, "Small", {100, 100}, {500, 500});
    small->rect.localScale = {0.5f, 2, 1};
    EXPECT_NE(engine.Events().Raycast({500, 590}), nullptr);
    EXPECT_EQ(engine.Events().Raycast({530, 500}), nullptr);
}

} // namespace
} // namespace platform
