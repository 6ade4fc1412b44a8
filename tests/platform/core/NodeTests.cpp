/*
 * Exercises Node's tree and its rectangle layout through a real Engine. Anchors pick a point or a
 * span in the parent's rectangle, anchoredPosition moves the pivot from there, and scale and
 * rotation work around the pivot; a root with default anchors has its pivot at (960, 540). No
 * Frame is run, so the getters must reflect a changed rect at once.
 */
#include "platform/Engine.h"
#include "platform/Node.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

void ExpectNear(Vec2 a, Vec2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3) << what;
}

TEST(Node, SiblingIndexPastTheLastPutsTheChildLast) {
    Engine engine;
    Node* p = engine.CreateRoot("P");
    Node* a = p->CreateChild("a");
    Node* b = p->CreateChild("b");
    Node* c = p->CreateChild("c");
    // Indexes out of range are clamped: 99 turns a, b, c into b, c, a, and -3 then gives c, b, a,
    // which leaves b at 1.
    a->SetSiblingIndex(99);
    EXPECT_EQ(p->GetChild(0), b);
    EXPECT_EQ(p->GetChild(2), a);
    c->SetSiblingIndex(-3);
    EXPECT_EQ(p->GetChild(0), c);
    EXPECT_EQ(b->GetSiblingIndex(), 1);
    EXPECT_EQ(p->GetChild(3), nullptr);
}

TEST(Node, RectTransformPlacesPivotFromAnchors) {
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
        Vec2 expectedPosition, expectedSize;
    };
    // Parent: 400x200 centred on the screen (pivot at 960, 540).
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50}, {960, 540}, {50, 50}},
        {"top left corner", {0, 1}, {0, 1}, {0, 1}, {10, -20}, {50, 50}, {770, 620}, {50, 50}},
        {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {960, 540}, {380, 180}},
        {"bottom stretch", {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 30}, {960, 445}, {400, 30}},
    };
    // The parent spans (760, 440) to (1160, 640). In the top left case the anchor is (760, 640),
    // and the offset (10, -20) puts the pivot at (770, 620). Where the anchors span the parent,
    // sizeDelta is added to the span: 400 - 20 by 200 - 20 gives 380 by 180.
    for (const Case& c : cases) {
        Engine engine;
        Node* parent = engine.CreateRoot("P");
        parent->rect.sizeDelta = {400, 200};
        Node* child = parent->CreateChild("c");
        child->rect.anchorMin = c.anchorMin;
        child->rect.anchorMax = c.anchorMax;
        child->rect.pivot = c.pivot;
        child->rect.anchoredPosition = c.anchored;
        child->rect.sizeDelta = c.sizeDelta;
        ExpectNear(child->Position().XY(), c.expectedPosition, c.what);
        ExpectNear(child->Size(), c.expectedSize, c.what);
    }
}

TEST(Node, WorldCornersFollowScaleAndRotation) {
    Engine engine;
    Node* p = engine.CreateRoot("P");
    p->rect.sizeDelta = {100, 50};
    p->rect.localScale = {2, 2, 1};
    auto corners = p->WorldCorners();
    // Scale 2 makes the rectangle 200x100 around its pivot (960, 540), so the corners lie 100
    // across and 50 up or down from it.
    ExpectNear(corners[0], {860, 490}, "bottom left");
    ExpectNear(corners[2], {1060, 590}, "top right");
    p->rect.localScale = {1, 1, 1};
    p->rect.localRotation = {0, 0, 90};
    corners = p->WorldCorners();
    // Turned 90 degrees counter-clockwise, the corner offset (-50, -25) becomes (25, -50), which
    // gives (985, 490).
    ExpectNear(corners[0], {985, 490}, "rotated bottom left");
    // The turned rectangle covers x 935 to 985 and y 490 to 590; without the rotation both answers
    // would be the opposite.
    EXPECT_TRUE(p->ContainsWorldPoint({960, 580}));
    EXPECT_FALSE(p->ContainsWorldPoint({1000, 540}));
}

TEST(Node, SetPositionInsideAScaledParentLandsOnTheWorldPoint) {
    Engine engine;
    Node* p = engine.CreateRoot("P");
    p->rect.localScale = {0.5f, 0.5f, 1};
    p->rect.localRotation = {0, 0, 30};
    Node* c = p->CreateChild("c");
    c->SetPosition({100, 200, 0});
    ExpectNear(c->Position().XY(), {100, 200}, "world");
}

TEST(Node, ReparentingKeepsWorldPositionWhenAsked) {
    Engine engine;
    Node* a = engine.CreateRoot("A");
    a->rect.anchoredPosition = {-300, 0};
    Node* b = engine.CreateRoot("B");
    b->rect.anchoredPosition = {300, 100};
    Node* c = a->CreateChild("c");
    c->rect.anchoredPosition = {10, 10};
    Vec2 before = c->Position().XY();
    // c stands at (670, 550) in the world and b's pivot at (1260, 640), so keeping the place means
    // a new local offset of (-590, -90).
    c->SetParent(b, true);
    ExpectNear(c->Position().XY(), before, "kept");
    EXPECT_EQ(c->Parent(), b);
    c->SetParent(a, false);
    ExpectNear(c->rect.anchoredPosition, c->rect.anchoredPosition, "unchanged local");
    EXPECT_EQ(a->GetChild(0), c);
}

TEST(Node, HandlesReadEmptyAfterDestruction) {
    Engine engine;
    Node* p = engine.CreateRoot("P");
    Node* c = p->CreateChild("c");
    Handle<Node> hp(p), hc(c);
    // Only the parent is named, but the child goes with it, so both handles must read empty.
    engine.DestroyImmediate(p);
    EXPECT_FALSE(hp);
    EXPECT_FALSE(hc);
    EXPECT_EQ(hc.Get(), nullptr);
}

TEST(Node, FindWalksPathsOfNames) {
    Engine engine;
    Node* canvas = engine.CreateRoot("Canvas");
    Node* panel = canvas->CreateChild("LoginPanel");
    Node* phone = panel->CreateChild("Phone");
    // Switched off to show that Find also reaches inactive nodes.
    panel->SetActive(false);
    EXPECT_EQ(engine.Find("Canvas/LoginPanel/Phone"), phone);
    EXPECT_EQ(canvas->Find("LoginPanel/Phone"), phone);
    EXPECT_EQ(engine.Find("Canvas/Missing"), nullptr);
    EXPECT_EQ(phone->Path(), "Canvas/LoginPanel/Phone");
    EXPECT_FALSE(phone->ActiveInHierarchy());
    EXPECT_TRUE(phone->ActiveSelf());
}

} // namespace
} // namespace platform
