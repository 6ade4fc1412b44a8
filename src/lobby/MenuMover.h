#pragma once
// MenuMover: marks the selected button of the lobby's bottom bar. The
// selected button gets the selected picture and, where asked, a larger
// label; every other button the plain ones. A button's label is its first
// child's Text.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Picture.h"

#include <vector>

namespace platform {
class Button;
}

class MenuMover : public platform::Behaviour {
public:
    // Supplied by the scene.
    std::vector<platform::Handle<platform::Button>> btns;
    platform::PictureRef normalColor, selectedColor;
    bool NeedTextSizeUpdate = false;
    int normalfont = 30;
    int selectedfont = 36;

    // The pressed button is the one that holds the selection.
    void BottomButtonClicked(platform::Button* button);
    void ManualChangeButtonImage(int val);

protected:
    void Start() override;

private:
    void Mark(const platform::Button* selected, bool updateText);
};
