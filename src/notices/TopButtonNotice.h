#pragma once
// TopButtonNotice: marks the selected tab of the notice board by putting
// that tab's picture on the tab bar's background.
//
// Scene-supplied: bg (the background image), clickSprites (one picture per
// tab). Tabs call ClickButton(index).

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Picture.h"

#include <vector>

namespace platform {
class Image;
}

class TopButtonNotice : public platform::Behaviour {
public:
    platform::Handle<platform::Image> bg;
    std::vector<platform::PictureRef> clickSprites;

    // An index without a picture changes nothing.
    void ClickButton(int id);
};
