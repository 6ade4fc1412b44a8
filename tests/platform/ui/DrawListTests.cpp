/*
 * Builds small UI trees, collects them into a DrawList and checks the resulting items: their
 * order, colours, transforms, clips, texts and font sizes. The list is a snapshot, so after
 * changing a component a test calls CollectDrawList again, usually into the same list, and then
 * looks the items up by node name. Image::FillShape is tested on its own with a fixed rectangle
 * and needs no scene.
 */
#include "UiScene.h"

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/LayoutSystem.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using test::Box;
using test::Panel;
using test::ScreenRoot;

// Lists the node names in drawing order. An item without a node still takes a place, so it shows
// up in the comparison instead of vanishing.
std::vector<std::string> Names(const DrawList& list) {
    std::vector<std::string> names;
    for (const DrawItem& item : list.Items()) names.push_back(item.node ? item.node->Name() : "<gone>");
    return names;
}

// Finds the first item with that name, or null if the node is not drawn, so names within one scene
// should be unique. The pointer refers to an item held by the list and has to be looked up again
// after each collection.
const DrawItem* ItemOf(const DrawList& list, const std::string& name) {
    for (const DrawItem& item : list.Items())
        if (item.node && item.node->Name() == name) return &item;
    return nullptr;
}

TEST(UiDrawList, OrdersRootsByCanvasThenSiblingsParentsFirst) {
    Engine engine;
    Node* top = ScreenRoot(engine, "Top");
    // Created first but sorted last, so creation order alone cannot give the expected result.
    top->AddComponent<Canvas>()->sortingOrder = 3;
    Panel(top, "Popup", {10, 10}, {5, 5});
    Node* main = ScreenRoot(engine, "Main");
    main->AddComponent<Canvas>();
    Node* a = Panel(main, "A", {10, 10}, {5, 5});
    Panel(a, "A1", {10, 10}, {5, 5});
    // A node without a graphic adds no item of its own, but its children are still visited.
    Box(a, "NoGraphic", {10, 10})->CreateChild("Deep")->AddComponent<Image>();
    // B is left out because its image is disabled, C because the whole node is inactive.
    Panel(main, "B", {10, 10}, {5, 5})->GetComponent<Image>()->SetEnabled(false);
    Panel(main, "C", {10, 10}, {5, 5})->SetActive(false);
    Node* off = ScreenRoot(engine, "Off");
    off->AddComponent<Canvas>()->sortingOrder = 10;
    // The highest sorting order does not help here: a disabled canvas hides everything below it.
    off->GetComponent<Canvas>()->SetEnabled(false);
    Panel(off, "Hidden", {10, 10}, {5, 5});
    Node* below = ScreenRoot(engine, "Below");
    below->AddComponent<Canvas>()->sortingOrder = -1;
    Panel(below, "Background", {10, 10}, {5, 5});

    DrawList list;
    CollectDrawList(engine, list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Background", "A", "A1", "Deep", "Popup"}));
}

TEST(UiDrawList, FinalColourCombinesAlphasAndTheDisabledLook) {
    Engine engine;
    Node* root = ScreenRoot(engine, "Main");
    Node* faded = Box(root, "Faded", {400, 400}, {500, 500});
    // Applies to the whole subtree: the button, its label and its icon each start from half alpha.
    faded->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Node* play = Panel(faded, "Play", {200, 80}, {200, 200});
    auto* button = play->AddComponent<Button>();
    Node* label = Box(play, "Label", {100, 40}, {100, 40});
    label->AddComponent<Text>()->text = "Play";
    Node* ghost = Panel(root, "Ghost", {10, 10}, {5, 5});
    // The colour's own alpha and the multiplier combine to 0.8 x 0.5 = 0.4. Ghost lies outside the
    // faded group, so it stays the same in each row of the table.
    ghost->GetComponent<Image>()->color = Color::Rgb(0xff0000, 0.8f);
    ghost->GetComponent<Image>()->alphaMultiplier = 0.5f;
    Node* icon = Panel(play, "Icon", {10, 10}, {5, 5});

    struct Case {
        const char* what;
        bool interactable, groupInteractable;
        float play, label, icon;
    };
    // A disabled button halves the alpha of its target graphic only. Play goes from 0.5 to 0.25,
    // while the label and the icon keep the group's 0.5. Switching off the group's interactable
    // has the same effect as switching off the button's own.
    const Case cases[] = {
        {"interactable", true, true, 0.5f, 0.5f, 0.5f},
        {"button off: its graphic at half", false, true, 0.25f, 0.5f, 0.5f},
        {"group off: the same", true, false, 0.25f, 0.5f, 0.5f},
    };
    DrawList list;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        button->interactable = c.interactable;
        faded->GetComponent<CanvasGroup>()->interactable = c.groupInteractable;
        CollectDrawList(engine, list);
        EXPECT_FLOAT_EQ(ItemOf(list, "Play")->color.a, c.play);
        EXPECT_FLOAT_EQ(ItemOf(list, "Label")->color.a, c.label);
        EXPECT_FLOAT_EQ(ItemOf(list, "Icon")->color.a, c.icon);
        EXPECT_FLOAT_EQ(ItemOf(list, "Ghost")->color.a, 0.4f);
        EXPECT_FLOAT_EQ(ItemOf(list, "Ghost")->color.r, 1.f);
    }
    // A target graphic below the button is the one dimmed.
    button->interactable = false;
    // Until now no target was set and the button's own image was dimmed. With the icon as target,
    // Play returns to 0.5 and Icon drops to 0.25.
    button->targetGraphic = Handle<Graphic>(icon->GetComponent<Image>());
    CollectDrawList(engine, list);
    EXPECT_FLOAT_EQ(ItemOf(list, "Play")->color.a, 0.5f);
    EXPECT_FLOAT_EQ(ItemOf(list, "Icon")->color.a, 0.25f);
}

TEST(UiDrawList, CarriesTransformsTextsAndClips) {
    Engine engine;
    // An empty measurer leaves the built-in estimate in use, and the font sizes expected below
    // depend on its factors 0.55 and 1.2.
    engine.Layout().SetTextMeasurer({});
    Node* root = ScreenRoot(engine, "Main");
    // Positions count from the parent's lower left corner. Outer covers 300..700 on both axes, so
    // Inner is centred on 600, 500 and covers y 450..550.
    Node* outer = Panel(root, "Outer", {400, 400}, {500, 500});
    outer->AddComponent<RectMask>();
    Node* inner = Panel(outer, "Inner", {400, 100}, {300, 200});  // x 400..800
    inner->AddComponent<RectMask>();
    Node* card = Panel(inner, "Card", {60, 90}, {30, 50});
    // The rotation and the uneven scale make the order of the transforms matter, so a wrong order
    // would move the corner compared below.
    card->rect.localRotation = {0, 0, 30};
    card->rect.localScale = {2, 1, 1};
    card->GetComponent<Image>()->fillMethod = Image::FillMethod::Radial360;
    // Above the full amount on purpose; the item has to carry it limited to 1.
    card->GetComponent<Image>()->fillAmount = 1.5f;
    Node* title = Box(root, "Title", {100, 30}, {1000, 1000});
    auto* text = title->AddComponent<Text>();
    text->text = "Hello";
    text->autoSize = true;
    text->alignment = TextAnchor::MiddleCenter;
    Node* other = Box(root, "Other", {100, 30}, {1000, 900});
    other->AddComponent<Text>()->text = "World";

    DrawList list;
    CollectDrawList(engine, list);
    const DrawItem* c = ItemOf(list, "Card");
    ASSERT_NE(c, nullptr);
    auto corners = card->WorldCorners();
    Vec2 fromItem = c->world.Apply(c->local.max);
    EXPECT_NEAR(fromItem.x, corners[2].x, 1e-3);
    EXPECT_NEAR(fromItem.y, corners[2].y, 1e-3);
    EXPECT_TRUE(c->clipped);
    EXPECT_EQ(c->clip, (Rect{{400, 450}, {700, 550}})) << "outer x 300..700 meets inner x 400..800";
    EXPECT_FLOAT_EQ(c->fillAmount, 1.f);
    EXPECT_EQ(c->fillMethod, Image::FillMethod::Radial360);
    // Title is a sibling of the masked panel, not a descendant, so the clip must not carry over to
    // it.
    EXPECT_FALSE(ItemOf(list, "Title")->clipped);

    const DrawItem* t = ItemOf(list, "Title");
    EXPECT_EQ(t->kind, DrawItem::Kind::Text);
    // Two texts are in the list, so each item has to lead to its own string.
    EXPECT_EQ(list.TextOf(*t), "Hello");
    EXPECT_EQ(list.TextOf(*ItemOf(list, "Other")), "World");
    EXPECT_EQ(t->alignment, TextAnchor::MiddleCenter);
    EXPECT_FALSE(t->raycastTarget);

    struct Case {
        int min, max;
        int expected;
    };
    // "Hello" in 100x30 fits up to 25 (the height limits it: 1.2 x 25 = 30).
    const Case cases[] = {{10, 40, 25}, {10, 20, 20}, {30, 40, 30}, {25, 25, 25}};
    // The result is the largest whole size that fits, held between the two limits. With 10..20 the
    // maximum holds it at 20; with 30..40 the minimum gives 30 although only 25 would fit.
    for (const Case& k : cases) {
        text->fontSizeMin = k.min;
        text->fontSizeMax = k.max;
        CollectDrawList(engine, list);
        EXPECT_EQ(ItemOf(list, "Title")->fontSize, k.expected) << k.min << ".." << k.max;
    }
    // Now the width is the limit. The minimum is still 25 from the last row above; once it drops
    // to 5, 9.57 is rounded down to 9.
    text->text = "Hello, world, hello";  // 19 characters: 100 / (0.55 x 19) = 9.6
    CollectDrawList(engine, list);
    EXPECT_EQ(ItemOf(list, "Title")->fontSize, 25) << "cannot fit: the minimum";
    text->fontSizeMin = 5;
    CollectDrawList(engine, list);
    EXPECT_EQ(ItemOf(list, "Title")->fontSize, 9);
}

TEST(UiDrawList, FillShapeCutsThePicture) {
    // Centred on the origin with sides of 100, so the expected points are easy to work out: a
    // quarter of the width is 25.
    const Rect r{{-50, -50}, {50, 50}};
    using M = Image::FillMethod;
    struct Case {
        const char* what;
        M method;
        int origin;
        bool clockwise;
        float amount;
        std::vector<Vec2> expected;
    };
    // Plain and straight fills list four corners clockwise from the lower left. Radial fills begin
    // with the centre, then the point on the edge where the fill starts, the corners it passes and
    // the point where it ends. A full turn therefore names its starting point twice and has seven
    // points. Without a fill method the amount of 0.3 has no effect.
    const Case cases[] = {
        {"plain", M::None, 0, true, 0.3f, {{-50, -50}, {-50, 50}, {50, 50}, {50, -50}}},
        {"from the left", M::Horizontal, Image::kOriginLeft, true, 0.25f, {{-50, -50}, {-50, 50}, {-25, 50}, {-25, -50}}},
        {"from the right", M::Horizontal, Image::kOriginRight, true, 0.25f, {{25, -50}, {25, 50}, {50, 50}, {50, -50}}},
        {"from the top", M::Vertical, Image::kOriginTop, true, 0.5f, {{-50, 0}, {-50, 50}, {50, 50}, {50, 0}}},
        {"empty", M::Horizontal, 0, true, 0, {}},
        {"quarter from the top, clockwise", M::Radial360, Image::kRadialTop, true, 0.25f,
         {{0, 0}, {0, 50}, {50, 50}, {50, 0}}},
        {"half from the bottom, anticlockwise", M::Radial360, Image::kRadialBottom, false, 0.5f,
         {{0, 0}, {0, -50}, {50, -50}, {50, 50}, {0, 50}}},
        {"full from the left", M::Radial360, Image::kRadialLeft, true, 1,
         {{0, 0}, {-50, 0}, {-50, 50}, {50, 50}, {50, -50}, {-50, -50}, {-50, 0}}},
    };
    // Reused for each case, so FillShape has to replace the old points: the empty case follows one
    // that left four.
    std::vector<Vec2> shape;
    for (const Case& c : cases) {
        Image::FillShape(r, c.method, c.origin, c.clockwise, c.amount, shape);
        // Stops the test on a mismatch, because the loop below uses the size of shape to index the
        // expected points.
        ASSERT_EQ(shape.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < shape.size(); ++i) {
            EXPECT_NEAR(shape[i].x, c.expected[i].x, 1e-3) << c.what << " point " << i;
            EXPECT_NEAR(shape[i].y, c.expected[i].y, 1e-3) << c.what << " point " << i;
        }
    }
}

} // namespace
} // namespace platform
