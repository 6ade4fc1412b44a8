/*
 * Checks where layout groups put their children and when they do so again. Each test builds a
 * small tree, sets the group up, runs a frame in which the layout happens, and compares sizes or
 * offsets taken from the nodes. Expected numbers are worked out by hand from padding, spacing and
 * scaled child sizes. The later tests are about timing: a layout runs again only after something
 * it depends on has changed, so a child moved by other code is left alone until then.
 */
#include "UiScene.h"

#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/LayoutSystem.h"
#include "platform/ui/Text.h"
#include "platform/ui/VerticalLayoutGroup.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using test::Box;
using test::ScreenRoot;

// A child's left edge and top edge measured from the group's top-left corner
// (x to the right, y downwards), from its world bounds.
Vec2 Offset(const Node& group, const Node& child) {
    // World y grows upwards, so the top edges are the max values, and taking the child's from the
    // group's turns the result downwards. A negative y means the child sticks out above the group.
    Rect g = group.WorldBounds(), c = child.WorldBounds();
    return {c.min.x - g.min.x, g.max.y - c.max.y};
}

// Ordered row by row, so index % 3 gives the horizontal part (left, centre, right) and index / 3
// the vertical part (upper, middle, lower). The alignment tests look up their expected values that
// way.
constexpr TextAnchor kAnchors[9] = {
    TextAnchor::UpperLeft,  TextAnchor::UpperCenter,  TextAnchor::UpperRight,
    TextAnchor::MiddleLeft, TextAnchor::MiddleCenter, TextAnchor::MiddleRight,
    TextAnchor::LowerLeft,  TextAnchor::LowerCenter,  TextAnchor::LowerRight,
};

// The node pointers and layout are unset until Make has run. The nodes belong to the engine, and
// layout points to the same group that Make returns, for tests that don't care about its
// direction.
struct Row {
    Engine engine;
    Node* group;
    Node* a;
    Node* b;
    Node* c;
    LayoutGroup* layout;

    // Three children of different sizes, pivots and scales; padding
    // 10/20/5/15, spacing 7. Scaled sizes: a 50x20, b 80x40, c 45x90.
    template <class Group>
    Group* Make(Vec2 groupSize) {
        Node* root = ScreenRoot(engine, "Root");
        // The off-centre pivot, like the differing pivots of the children, makes any placement
        // that assumes a centred pivot miss the expected offsets.
        group = Box(root, "Group", groupSize, {500, 500}, {0.3f, 0.6f});
        a = Box(group, "a", {50, 20}, {}, {0.5f, 0.5f});
        b = Box(group, "b", {80, 40}, {}, {0, 0});
        c = Box(group, "c", {30, 60}, {}, {1, 1});
        // The scale is what turns 30x60 into the 45x90 used in the sums; a layout that ignored it
        // would give c the wrong room.
        c->rect.localScale = {1.5f, 1.5f, 1};
        auto* g = group->AddComponent<Group>();
        // The order is left, right, top, bottom.
        g->padding = {10, 20, 5, 15};
        g->spacing = 7;
        layout = g;
        return g;
    }
};

TEST(LayoutGroup, HorizontalPlacesChildrenForEveryAlignment) {
    // Content width 10 + 50 + 7 + 80 + 7 + 45 + 20 = 219 of 400: the spare
    // 181 goes before the row by the alignment. Height 100, inner 80.
    const float startX[3] = {10, 100.5f, 191};
    // One row per vertical alignment, one column per child. Middle is 5 + (80 - height) / 2: 35
    // for a, 25 for b. c is 90 high, more than the inner 80, so it overflows: 0 in the middle and
    // 5 + 80 - 90 = -5 at the bottom.
    const float tops[3][3] = {{5, 5, 5}, {35, 25, 0}, {65, 45, -5}};
    for (int i = 0; i < 9; ++i) {
        Row row;
        row.Make<HorizontalLayoutGroup>({400, 100})->childAlignment = kAnchors[i];
        row.engine.Frame(0.016);
        SCOPED_TRACE(i);
        float x = startX[i % 3];
        const float* top = tops[i / 3];
        EXPECT_NEAR(Offset(*row.group, *row.a).x, x, 1e-3);
        // b starts after a and one gap, 50 + 7 = 57; c after b and another gap, 57 + 80 + 7 = 144.
        EXPECT_NEAR(Offset(*row.group, *row.b).x, x + 57, 1e-3);
        EXPECT_NEAR(Offset(*row.group, *row.c).x, x + 144, 1e-3);
        EXPECT_NEAR(Offset(*row.group, *row.a).y, top[0], 1e-3);
        EXPECT_NEAR(Offset(*row.group, *row.b).y, top[1], 1e-3);
        EXPECT_NEAR(Offset(*row.group, *row.c).y, top[2], 1e-3);
    }
}

TEST(LayoutGroup, VerticalPlacesChildrenForEveryAlignment) {
    // Content height 5 + 20 + 7 + 40 + 7 + 90 + 15 = 184 of 300; width 400,
    // inner 370.
    const float startY[3] = {5, 63, 121};
    // Each child is aligned on its own within the inner width: centred, a is at 10 + (370 - 50) /
    // 2 = 170, and right-aligned at 10 + 370 - 50 = 330. Down the column the spare 116 moves all
    // three together, by 0, 58 or 116.
    const float lefts[3][3] = {{10, 10, 10}, {170, 155, 172.5f}, {330, 300, 335}};
    for (int i = 0; i < 9; ++i) {
        Row column;
        column.Make<VerticalLayoutGroup>({400, 300})->childAlignment = kAnchors[i];
        column.engine.Frame(0.016);
        SCOPED_TRACE(i);
        // The axes swap roles compared with the horizontal test: the vertical part of the anchor
        // now shifts the whole column, and the horizontal part places each child.
        float y = startY[i / 3];
        const float* left = lefts[i % 3];
        EXPECT_NEAR(Offset(*column.group, *column.a).y, y, 1e-3);
        EXPECT_NEAR(Offset(*column.group, *column.b).y, y + 27, 1e-3);
        EXPECT_NEAR(Offset(*column.group, *column.c).y, y + 74, 1e-3);
        EXPECT_NEAR(Offset(*column.group, *column.a).x, left[0], 1e-3);
        EXPECT_NEAR(Offset(*column.group, *column.b).x, left[1], 1e-3);
        EXPECT_NEAR(Offset(*column.group, *column.c).x, left[2], 1e-3);
    }
}

TEST(LayoutGroup, SkipsInactiveAndIgnoredChildrenAndReverses) {
    struct Case {
        const char* what;
        bool hideB, ignoreB, reverse;
        float ax, bx, cx;  // left edges; -1: b is skipped
    };
    // Without b, c closes up to 10 + 50 + 7 = 67, with only one gap left. Reversed, c comes first
    // at 10, b follows at 10 + 45 + 7 = 62 and a at 62 + 80 + 7 = 149.
    const Case cases[] = {
        {"all", false, false, false, 10, 67, 154},
        {"inactive b", true, false, false, 10, -1, 67},
        {"ignored b", false, true, false, 10, -1, 67},
        {"reversed", false, false, true, 149, 62, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Row row;
        auto* g = row.Make<HorizontalLayoutGroup>({400, 100});
        g->reverseArrangement = c.reverse;
        // Taken before the first frame, so that the exact comparison below shows the layout never
        // wrote to the skipped child.
        Vec2 bBefore = row.b->Position().XY();
        if (c.hideB) row.b->SetActive(false);
        if (c.ignoreB) row.b->AddComponent<LayoutElement>()->ignoreLayout = true;
        row.engine.Frame(0.016);
        EXPECT_NEAR(Offset(*row.group, *row.a).x, c.ax, 1e-3);
        EXPECT_NEAR(Offset(*row.group, *row.c).x, c.cx, 1e-3);
        if (c.bx >= 0) {
            EXPECT_NEAR(Offset(*row.group, *row.b).x, c.bx, 1e-3);
        } else {
            EXPECT_EQ(row.b->Position().XY(), bBefore) << "a skipped child is not moved";
        }
    }
}

// The preferred widths use 160 of 400, leaving 240 spare. A flexible width of 1 on a alone gives
// it everything, 100 + 240 = 340; force expand splits it evenly, so 220 and 180.
TEST(LayoutGroup, ChildControlSizesFromLayoutElementsAndFlexibleShares) {
    struct Case {
        const char* what;
        bool forceExpand;
        float flexibleA;
        float widthA, widthB, heightA;
    };
    // Width 400, no padding or spacing; preferred widths 100 and 60.
    const Case cases[] = {
        {"preferred only", false, -1, 100, 60, 30},
        {"flexible a takes the spare room", false, 1, 340, 60, 30},
        {"force expand shares it", true, -1, 220, 180, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        Node* group = Box(ScreenRoot(engine, "R"), "G", {400, 50}, {500, 500});
        Node* a = Box(group, "a", {10, 10});
        Node* b = Box(group, "b", {10, 10});
        auto* ea = a->AddComponent<LayoutElement>();
        ea->preferredWidth = 100;
        ea->preferredHeight = 30;
        // A value of -1 gives a no flexible share, which is why it keeps its preferred 100 in the
        // first case.
        ea->flexibleWidth = c.flexibleA;
        b->AddComponent<LayoutElement>()->preferredWidth = 60;
        auto* g = group->AddComponent<HorizontalLayoutGroup>();
        g->childControlWidth = g->childControlHeight = true;
        g->childForceExpandWidth = c.forceExpand;
        engine.Frame(0.016);
        EXPECT_NEAR(a->Size().x, c.widthA, 1e-3);
        EXPECT_NEAR(b->Size().x, c.widthB, 1e-3);
        EXPECT_NEAR(a->Size().y, c.heightA, 1e-3);
        EXPECT_NEAR(Offset(*group, *b).x, c.widthA, 1e-3);
    }
}

TEST(LayoutGroup, ControlledTextChildTakesItsMeasuredWidth) {
    Engine engine;
    Node* group = Box(ScreenRoot(engine, "R"), "G", {600, 50}, {500, 500});
    Node* label = Box(group, "label", {10, 10});
    auto* text = label->AddComponent<Text>();
    text->text = "Sequence 1";
    text->fontSize = 20;
    auto* g = group->AddComponent<HorizontalLayoutGroup>();
    g->childControlWidth = true;
    engine.Frame(0.016);
    // The expected measure is 0.55 of the font size per character: ten characters at size 20 make
    // 110, and the five of "Set 1" make 55.
    EXPECT_NEAR(label->Size().x, 0.55f * 20 * 10, 1e-3);
    text->text = "Set 1";
    engine.Frame(0.016);
    EXPECT_NEAR(label->Size().x, 0.55f * 20 * 5, 1e-3) << "a text change is a size change";
}

TEST(LayoutGroup, AMovedChildStaysUntilSomethingChanges) {
    struct Change {
        const char* what;
        std::function<void(Row&)> apply;
    };
    // Each change gets a fresh row and must bring the layout back on its own, with nothing else
    // altered in that frame.
    const Change changes[] = {
        {"sibling added", [](Row& r) { Box(r.group, "d", {10, 10}); }},
        {"sibling deactivated", [](Row& r) { r.c->SetActive(false); }},
        {"sibling reordered", [](Row& r) { r.c->SetSiblingIndex(0); }},
        {"sibling resized", [](Row& r) { r.b->rect.sizeDelta = {90, 40}; }},
        {"group resized", [](Row& r) { r.group->rect.sizeDelta = {420, 100}; }},
        {"spacing changed", [](Row& r) { r.layout->spacing = 8; }},
        {"group re-enabled", [](Row& r) {
             // No frame runs between the two calls, so the group must notice the toggle even
             // though it ends up enabled as before.
             r.layout->SetEnabled(false);
             r.layout->SetEnabled(true);
         }},
        {"child rescaled", [](Row& r) { r.a->rect.localScale = {1.2f, 1.2f, 1}; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        Row row;
        row.Make<HorizontalLayoutGroup>({400, 100});
        row.engine.Frame(0.016);
        Vec2 slot = row.a->rect.anchoredPosition;
        // What a tween does: move the child, frame after frame.
        for (int i = 1; i <= 3; ++i) {
            // The child's position is a result of the layout and not an input to it. If writing it
            // triggered a new layout, the child would snap back to its slot each frame and the
            // tween would have no visible effect.
            row.a->rect.anchoredPosition = slot + Vec2{0, 10.f * static_cast<float>(i)};
            row.engine.Frame(0.016);
            EXPECT_EQ(row.a->rect.anchoredPosition, slot + Vec2(0, 10.f * static_cast<float>(i)));
        }
        row.b->SetName("renamed");  // not something the layout depends on
        row.engine.Frame(0.016);
        EXPECT_EQ(row.a->rect.anchoredPosition, slot + Vec2(0, 30));
        change.apply(row);
        row.engine.Frame(0.016);
        // Only y is compared, since some changes rightly give a new x: with c moved to the front,
        // a starts at 62. The top edge returns to the top padding of 5 in every case.
        EXPECT_NEAR(Offset(*row.group, *row.a).y, 5, 1e-3) << "laid out again";
    }
}

TEST(LayoutGroup, DisabledGroupLeavesChildrenWhereTheyAre) {
    Row row;
    row.Make<HorizontalLayoutGroup>({400, 100});
    row.engine.Frame(0.016);
    Vec2 a = row.a->Position().XY(), c = row.c->Position().XY();
    // The new spacing and the hidden b are both made while the group is off, so neither may move a
    // child until it is enabled again. Then both apply at once: c lands after a and one gap of 30.
    row.layout->SetEnabled(false);
    row.layout->spacing = 30;
    row.b->SetActive(false);
    row.engine.Frame(0.016);
    EXPECT_EQ(row.a->Position().XY(), a);
    EXPECT_EQ(row.c->Position().XY(), c);
    row.layout->SetEnabled(true);
    row.engine.Frame(0.016);
    EXPECT_NEAR(Offset(*row.group, *row.c).x, 10 + 50 + 30, 1e-3);
}

TEST(LayoutGroup, DestroyedChildKeepsItsPlaceUntilTheEndOfTheFrame) {
    Row row;
    row.Make<HorizontalLayoutGroup>({400, 100});
    row.engine.Frame(0.016);
    row.engine.Destroy(row.b);
    // The layout of this frame still counts b, so c stays at 10 + 50 + 7 + 80 + 7 = 154 and closes
    // up to 67 one frame later.
    row.engine.Frame(0.016);  // b is removed at the end of this frame
    EXPECT_NEAR(Offset(*row.group, *row.c).x, 154, 1e-3);
    row.engine.Frame(0.016);
    EXPECT_NEAR(Offset(*row.group, *row.c).x, 67, 1e-3);
}

TEST(LayoutGroup, StretchedChildIsReanchoredKeepingItsSize) {
    Engine engine;
    Node* group = Box(ScreenRoot(engine, "R"), "G", {400, 100}, {500, 500});
    Node* child = group->CreateChild("stretched");
    child->rect.anchorMin = {0, 0};
    child->rect.anchorMax = {0.5f, 1};
    // With stretched anchors the size delta is added to the anchored span: 0.5 * 400 - 20 = 180
    // and 100 - 40 = 60. Once the anchors move to the top-left corner that span is gone, so the
    // delta has to be rewritten or the size would turn negative.
    child->rect.sizeDelta = {-20, -40};  // 180 x 60
    group->AddComponent<HorizontalLayoutGroup>();
    engine.Frame(0.016);
    EXPECT_NEAR(child->Size().x, 180, 1e-3);
    EXPECT_NEAR(child->Size().y, 60, 1e-3);
    EXPECT_EQ(child->rect.anchorMin, Vec2(0, 1));
    EXPECT_NEAR(Offset(*group, *child).x, 0, 1e-3);
    EXPECT_NEAR(Offset(*group, *child).y, 0, 1e-3);
}

} // namespace
} // namespace platform
