/*
 * Checks small interface components by building them on bare nodes and stepping the engine by
 * hand. Each test creates its own Engine, but the active screen tags are shared between tests, so
 * the layout test clears them at both ends. Some effects must show at once and others after a
 * frame, and the places where Frame is called mark the difference.
 */
#include "shell/PopupAnimtion.h"
#include "shell/RandomSiblingOrder.h"
#include "shell/SetAsAnchorTarget.h"
#include "shell/ToggleAccessibilityMode.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/responsive/ScreenTags.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace platform;

TEST(PopupAnimtion, ScalesFromZeroToTheTargetWithOvershoot) {
    Engine engine;
    Node* panel = nullptr;
    Node* picture = nullptr;
    engine.Build([&] {
        panel = engine.CreateRoot("Popup");
        // Inactive until its fields are set, so that activation below starts the animation with
        // the target in place.
        panel->SetActive(false);
        picture = panel->CreateChild("Picture");
        auto* pop = panel->AddComponent<PopupAnimtion>();
        pop->imageRectTransform = picture;
        pop->targetScale = {2, 2, 2};
        pop->animationDuration = 0.5f;
    });
    panel->SetActive(true);
    EXPECT_EQ(picture->rect.localScale, Vec3(0, 0, 0));
    float peak = 0;
    // Forty frames of 1/60 s make about 0.67 s, past the 0.5 s duration, so the scale has settled
    // exactly on the target, while peak keeps the overshoot from in between.
    for (int i = 0; i < 40; ++i) {
        engine.Frame(1.0 / 60);
        peak = std::max(peak, picture->rect.localScale.x);
    }
    EXPECT_GT(peak, 2.0f);
    EXPECT_EQ(picture->rect.localScale, Vec3(2, 2, 2));
}

TEST(PopupAnimtion, WithoutATargetNothingHappens) {
    Engine engine;
    Node* n = engine.CreateRoot("Popup");
    n->AddComponent<PopupAnimtion>();
    engine.Frame(0.1);
    EXPECT_EQ(n->rect.localScale, Vec3(1, 1, 1));
}

TEST(RandomSiblingOrder, ShufflesChildrenAndLeavesAnEmptyParentAlone) {
    Engine engine;
    Node* parent = engine.CreateRoot("P");
    auto* shuffler = parent->AddComponent<RandomSiblingOrder>();
    shuffler->RandomizeSiblingOrder();
    EXPECT_EQ(parent->ChildCount(), 0);
    std::vector<Node*> original;
    for (int i = 0; i < 8; ++i) original.push_back(parent->CreateChild("c" + std::to_string(i)));
    bool changed = false;
    // Eight children have 40320 orders, so a fair shuffle seldom returns the original, and five
    // attempts make a false failure very unlikely.
    for (int attempt = 0; attempt < 5 && !changed; ++attempt) {
        shuffler->RandomizeSiblingOrder();
        for (int i = 0; i < 8; ++i) changed |= parent->GetChild(i) != original[i];
    }
    EXPECT_TRUE(changed);
    // Compared as sets, since the order may differ but no child may be lost or replaced.
    std::set<Node*> after;
    for (int i = 0; i < parent->ChildCount(); ++i) after.insert(parent->GetChild(i));
    EXPECT_EQ(after, std::set<Node*>(original.begin(), original.end()));
}

TEST(ResponsiveLayout, AccessibilityTagSwitchesTaggedLayoutsAndAnchorsRetarget) {
    Engine engine;
    ScreenTags::Active().Clear();
    Node* panel = engine.CreateRoot("Panel");
    auto* layout = panel->AddComponent<TaggedLayout>();
    layout->tag = ToggleAccessibilityMode::kTag;
    layout->normal.sizeDelta = {100, 50};
    layout->whenTagged.sizeDelta = {200, 100};
    layout->Apply();
    auto* toggle = panel->AddComponent<ToggleAccessibilityMode>();
    // No frame or Apply call follows, so the switch itself must refresh the layout.
    toggle->SetAccessibilityMode(true);
    EXPECT_EQ(panel->rect.sizeDelta, Vec2(200, 100));
    toggle->SetAccessibilityMode(false);
    EXPECT_EQ(panel->rect.sizeDelta, Vec2(100, 50));

    Node* a = engine.CreateRoot("A");
    a->rect.anchoredPosition = {-200, 0};
    Node* b = engine.CreateRoot("B");
    b->rect.anchoredPosition = {300, 100};
    Node* follower = engine.CreateRoot("Follower");
    auto* anchors = follower->AddComponent<AnchorSet>();
    auto* retarget = follower->AddComponent<SetAsAnchorTarget>();
    retarget->affectedObject = anchors;
    // With no anchor entry there is nothing to retarget and SetTarget returns false; after the
    // push_back the same call succeeds.
    EXPECT_FALSE(retarget->SetTarget(b));
    anchors->anchors.push_back({a, {0, 0}});
    engine.Frame(0.01);
    EXPECT_NEAR(follower->Position().x, a->Position().x, 1e-3);
    EXPECT_NEAR(follower->Position().y, a->Position().y, 1e-3);
    EXPECT_TRUE(retarget->SetTarget(b));
    engine.Frame(0.01);
    EXPECT_NEAR(follower->Position().x, b->Position().x, 1e-3);
    EXPECT_NEAR(follower->Position().y, b->Position().y, 1e-3);
    ScreenTags::Active().Clear();
}

} // namespace
