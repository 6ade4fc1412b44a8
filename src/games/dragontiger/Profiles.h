#pragma once
// Profiles: one decorative seat at the table. At every round start it shows
// a random picture, chip count (4000 to 14999) and name; the last picture and
// the last name of the lists are never drawn.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Picture.h"

#include <string>
#include <vector>

namespace platform {
class Image;
class Text;
}

class Profiles : public platform::Behaviour {
public:
    platform::Handle<platform::Image> pic;
    platform::Handle<platform::Text> chips, nameTxt;
    std::vector<platform::PictureRef> allDummyPics;
    std::vector<std::string> allDummyNames;
    bool UpdateChipTxt = true;
    bool UpdateNameTxt = true;

    void UpdateProfile();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    platform::SubscriptionId startSubscription_ = 0;
};
