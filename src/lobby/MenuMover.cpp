/*
 * Each change of selection repaints every live button in btns, so no previous selection is stored
 * and pressing the same button twice changes nothing. Start paints just the first entry and leaves
 * the others as the scene drew them.
 */
#include "lobby/MenuMover.h"

#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {

// Null when there is no first child or it carries no Text; callers then leave the font size alone.
platform::Text* Label(platform::Button& button) {
    platform::Node* first = button.node().GetChild(0);
    return first ? first->GetComponent<platform::Text>() : nullptr;
}

void SetPicture(platform::Button& button, const platform::PictureRef& picture) {
    if (auto* image = button.node().GetComponent<platform::Image>()) image->sprite = picture;
}

} // namespace

void MenuMover::Start() {
    if (btns.empty() || !btns[0]) return;
    SetPicture(*btns[0], selectedColor);
    if (NeedTextSizeUpdate)
        if (auto* label = Label(*btns[0])) label->fontSizeMax = selectedfont;
}

void MenuMover::BottomButtonClicked(platform::Button* button) { Mark(button, NeedTextSizeUpdate); }

void MenuMover::ManualChangeButtonImage(int val) {
    // An index outside btns, such as -1, becomes null, which matches no button, so Mark paints
    // them all plain.
    const platform::Button* selected = val >= 0 && static_cast<size_t>(val) < btns.size() ? btns[val].Get() : nullptr;
    Mark(selected, true);
}

void MenuMover::Mark(const platform::Button* selected, bool updateText) {
    for (auto& handle : btns) {
        platform::Button* button = handle.Get();
        if (!button) continue;
        bool isSelected = button == selected;
        SetPicture(*button, isSelected ? selectedColor : normalColor);
        if (updateText)
            if (auto* label = Label(*button)) label->fontSizeMax = isSelected ? selectedfont : normalfont;
    }
}
