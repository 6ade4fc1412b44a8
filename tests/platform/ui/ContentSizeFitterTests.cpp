/*
 * Builds small node trees, runs frames and checks the sizes that ContentSizeFitter gives its node.
 * Within a frame the wanted size comes from a layout group, a text or a LayoutElement, the fitter
 * applies it to the node, and the group places its children inside the new size. Changes to
 * components take effect at the next Frame, so each test changes first, runs a frame and then
 * measures.
 */
#include "UiScene.h"

#include "platform/ui/ContentSizeFitter.h"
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

using Fit = ContentSizeFitter::FitMode;

// A hand row as the card table builds it: a horizontal group with a size
// fitter, cards 60x90, padding 5 each side, spacing 4.
struct Hand {
    // The pointers below refer to objects of this engine and are valid only as long as it lives.
    Engine engine;
    Node* row;
    HorizontalLayoutGroup* group;
    ContentSizeFitter* fitter;

    explicit Hand(int cards) {
        row = Box(ScreenRoot(engine, "Root"), "Row", {10, 90}, {960, 200}, {0.5f, 0.5f});
        group = row->AddComponent<HorizontalLayoutGroup>();
        group->padding = {5, 5, 0, 0};
        group->spacing = 4;
        fitter = row->AddComponent<ContentSizeFitter>();
        // Only the width is fitted; the vertical fit keeps its default.
        fitter->horizontalFit = Fit::PreferredSize;
        for (int i = 0; i < cards; ++i) Box(row, "Card " + std::to_string(i + 1), {60, 90});
    }
    Node* Card(int i) const { return row->GetChild(i); }
};

TEST(LayoutFitter, RowFitsItsCardsAndLaysThemOutTheSameFrame) {
    struct Case {
        int cards;
        float width;
    };
    // There is one gap fewer than there are cards: 13 cards need 10 + 780 + 48 = 838. An empty row
    // keeps just its padding of 10.
    const Case cases[] = {{0, 10}, {1, 70}, {13, 10 + 13 * 60 + 12 * 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cards);
        Hand hand(c.cards);
        hand.engine.Frame(0.016);
        EXPECT_NEAR(hand.row->Size().x, c.width, 1e-3);
        if (c.cards > 0) {
            Rect row = hand.row->WorldBounds();
            // The outer cards have to sit 5 inside both edges, which holds only if they were
            // placed with the fitted width and not with the initial one.
            EXPECT_NEAR(hand.Card(0)->WorldBounds().min.x, row.min.x + 5, 1e-3);
            EXPECT_NEAR(hand.Card(c.cards - 1)->WorldBounds().max.x, row.max.x - 5, 1e-3);
        }
    }
}

TEST(LayoutFitter, LayoutElementPreferredWidthGrowsByFiveHundredTwice) {
    Hand hand(4);
    auto* element = hand.row->AddComponent<LayoutElement>();
    // The four cards alone would ask for 10 + 240 + 12 = 262.
    element->preferredWidth = 600;
    hand.engine.Frame(0.016);
    EXPECT_NEAR(hand.row->Size().x, 600, 1e-3) << "the element's value overrides the children's sum";

    // Widening the row: group off, two widenings, group on, in one frame.
    hand.group->SetEnabled(false);
    // Both additions happen before the next layout and both have to count: 600 + 500 + 500 = 1600.
    element->preferredWidth += 500;
    element->preferredWidth += 500;
    hand.group->SetEnabled(true);
    hand.engine.Frame(0.016);
    EXPECT_NEAR(hand.row->Size().x, 1600, 1e-3);
    // The wider row was laid out again: the first card sits at the padding.
    EXPECT_NEAR(hand.Card(0)->WorldBounds().min.x, hand.row->WorldBounds().min.x + 5, 1e-3);
    // Resizing keeps the pivot in place.
    EXPECT_NEAR(hand.row->Position().x, 960, 1e-3);
}

TEST(LayoutFitter, DisabledFitterLeavesTheSizeAndEnablingItFitsAgain) {
    Hand hand(3);
    hand.engine.Frame(0.016);
    float fitted = hand.row->Size().x;
    hand.fitter->SetEnabled(false);
    // Added while the fitter is off, so the row keeps its old width. Once the fitter is on again
    // the row grows by one card and one gap, 60 + 4 = 64.
    Box(hand.row, "Card 4", {60, 90});
    hand.engine.Frame(0.016);
    EXPECT_NEAR(hand.row->Size().x, fitted, 1e-3);
    hand.fitter->SetEnabled(true);
    hand.engine.Frame(0.016);
    EXPECT_NEAR(hand.row->Size().x, fitted + 64, 1e-3);
}

TEST(LayoutFitter, TextFitsItsMeasuredSize) {
    Engine engine;
    Node* label = Box(ScreenRoot(engine, "Root"), "Label", {1, 1}, {100, 100}, {0, 1});
    auto* text = label->AddComponent<Text>();
    text->text = "Hello";
    text->fontSize = 20;
    auto* fitter = label->AddComponent<ContentSizeFitter>();
    fitter->horizontalFit = Fit::PreferredSize;
    fitter->verticalFit = Fit::PreferredSize;
    engine.Frame(0.016);
    // With no measurer set, the size is estimated from the character count: 0.55 x 20 x 5 = 55
    // wide and 1.2 x 20 = 24 high.
    EXPECT_NEAR(label->Size().x, 0.55f * 20 * 5, 1e-3);
    EXPECT_NEAR(label->Size().y, 1.2f * 20, 1e-3);

    // The renderer's metrics replace the estimate.
    engine.Layout().SetTextMeasurer([](std::string_view s, float size, bool) {
        // Each character is as wide as the font size, so "Hello" at 20 measures 100 by 20, clearly
        // different from the estimate.
        return Vec2{static_cast<float>(s.size()) * size, size};
    });
    // Nothing in the scene has changed since the last frame; the new measurer alone has to lead to
    // new sizes.
    engine.Frame(0.016);
    EXPECT_NEAR(label->Size().x, 100, 1e-3);
    EXPECT_NEAR(label->Size().y, 20, 1e-3);
}

TEST(LayoutFitter, NestedFittersSizeInnerRowsBeforeTheOuterList) {
    Engine engine;
    // The pivot is the top left corner, so the list grows to the right and downwards while its top
    // edge stays at 900.
    Node* list = Box(ScreenRoot(engine, "Root"), "List", {10, 10}, {500, 900}, {0, 1});
    auto* column = list->AddComponent<VerticalLayoutGroup>();
    column->spacing = 10;
    auto* listFit = list->AddComponent<ContentSizeFitter>();
    listFit->horizontalFit = listFit->verticalFit = Fit::PreferredSize;
    const int counts[] = {2, 5, 3};
    for (int r = 0; r < 3; ++r) {
        Node* row = Box(list, "Row" + std::to_string(r), {1, 1});
        row->AddComponent<HorizontalLayoutGroup>()->spacing = 2;
        auto* f = row->AddComponent<ContentSizeFitter>();
        f->horizontalFit = f->verticalFit = Fit::PreferredSize;
        // The rows get 2, 5 and 3 cells with heights 30, 40 and 50, so the middle row decides the
        // list's width while each row adds to its height.
        for (int i = 0; i < counts[r]; ++i) Box(row, "c", {20, 30 + 10.f * static_cast<float>(r)});
    }
    engine.Frame(0.016);
    EXPECT_NEAR(list->Size().x, 5 * 20 + 4 * 2, 1e-3) << "widest row";
    EXPECT_NEAR(list->Size().y, 30 + 40 + 50 + 2 * 10, 1e-3);
    // The third row starts below two rows and two gaps: 900 - 30 - 10 - 40 - 10 = 810. This fails
    // if the list was laid out before its rows had their final heights.
    EXPECT_NEAR(list->GetChild(2)->WorldBounds().max.y, 900 - 30 - 10 - 40 - 10, 1e-3);
}

TEST(LayoutFitter, MinSizeTakesTheMinimum) {
    Engine engine;
    Node* n = Box(ScreenRoot(engine, "Root"), "N", {300, 300}, {500, 500});
    auto* e = n->AddComponent<LayoutElement>();
    // The minimum and the preferred width differ, and both differ from the initial 300, so the
    // result tells which one the fitter used.
    e->minWidth = 40;
    e->preferredWidth = 120;
    auto* f = n->AddComponent<ContentSizeFitter>();
    f->horizontalFit = Fit::MinSize;
    engine.Frame(0.016);
    EXPECT_NEAR(n->Size().x, 40, 1e-3);
    EXPECT_NEAR(n->Size().y, 300, 1e-3) << "an unconstrained axis keeps its size";
}

} // namespace
} // namespace platform
