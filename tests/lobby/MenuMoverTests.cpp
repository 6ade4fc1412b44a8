/*
 * Checks that a menu bar marks one button as selected through its picture and, depending on a
 * flag, its label size. Each case builds a fresh Bar with three buttons and runs one frame, then
 * selects by click or by index. The bar's state is read back as a short string of pictures and a
 * list of font sizes, which the tests compare with the expected values.
 */
#include "lobby/MenuMover.h"

#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

struct Bar {
    Engine engine;
    MenuMover* mover = nullptr;
    std::vector<Button*> buttons;
    // The two pictures are separate objects, so comparing a button's sprite with one of them tells
    // which was assigned.
    PictureRef plain = std::make_shared<Picture>(1, 1, "plain");
    PictureRef selected = std::make_shared<Picture>(1, 1, "selected");

    explicit Bar(bool needTextSizeUpdate) {
        engine.Build([&] {
            Node* root = engine.CreateRoot("Bar");
            for (int i = 0; i < 3; ++i) {
                Node* b = root->CreateChild("B" + std::to_string(i));
                b->AddComponent<Image>()->sprite = plain;
                // The starting size of 20 differs from both the normal 28 and the selected 34, so
                // a label nobody has touched can be told apart from one that was reset.
                b->CreateChild("Label")->AddComponent<Text>()->fontSizeMax = 20;
                buttons.push_back(b->AddComponent<Button>());
            }
            mover = root->AddComponent<MenuMover>();
            for (auto* b : buttons) mover->btns.push_back(b);
            mover->normalColor = plain;
            mover->selectedColor = selected;
            mover->NeedTextSizeUpdate = needTextSizeUpdate;
            mover->normalfont = 28;
            mover->selectedfont = 34;
        });
        // Runs a frame so that the mover has made its first selection before a test looks.
        engine.Frame(1.0 / 60);
    }
    std::string Pictures() const {
        std::string s;
        for (auto* b : buttons) s += b->node().GetComponent<Image>()->sprite == selected ? 'S' : 'n';
        return s;
    }
    std::vector<int> Sizes() const {
        std::vector<int> sizes;
        // The label is the button's first child, so nothing may be created under the button before
        // it.
        for (auto* b : buttons) sizes.push_back(b->node().GetChild(0)->GetComponent<Text>()->fontSizeMax);
        return sizes;
    }
};

TEST(MenuMover, FirstButtonStartsSelected) {
    for (bool update : {false, true}) {
        Bar bar(update);
        EXPECT_EQ(bar.Pictures(), "Snn");
        // At the start just the selected label is resized, and only with the flag set. The others
        // keep 20 and do not go to the normal 28 until a later change.
        EXPECT_EQ(bar.Sizes(), (std::vector<int>{update ? 34 : 20, 20, 20}));
    }
}

TEST(MenuMover, ClickedButtonAndManualChangeMarkOneButton) {
    struct Case {
        bool needTextSizeUpdate;
        bool manual;
        int index;
        const char* pictures;
        std::vector<int> sizes;
    };
    // A click follows the flag: with it the sizes become 28 and 34, without it they stay at 20.
    // Index 7 is past the three buttons, so no button is marked and all labels get the normal
    // size.
    const Case cases[] = {
        {true, false, 2, "nnS", {28, 28, 34}},
        {false, false, 1, "nSn", {20, 20, 20}},
        // A manual change always updates the label sizes.
        {false, true, 1, "nSn", {28, 34, 28}},
        {true, true, 0, "Snn", {34, 28, 28}},
        {false, true, 7, "nnn", {28, 28, 28}},
    };
    for (const Case& c : cases) {
        Bar bar(c.needTextSizeUpdate);
        if (c.manual) bar.mover->ManualChangeButtonImage(c.index);
        else bar.mover->BottomButtonClicked(bar.buttons[c.index]);
        EXPECT_EQ(bar.Pictures(), c.pictures) << "index " << c.index << (c.manual ? " manual" : " clicked");
        EXPECT_EQ(bar.Sizes(), c.sizes) << "index " << c.index;
    }
}

} // namespace
