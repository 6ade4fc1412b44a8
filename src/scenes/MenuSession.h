#pragma once
// MenuSession: keeps the main menu in step with the player who is logged in.
// The menu stays alive behind the gate across a logout, so it drops the
// colour-game address built from the previous player's credentials when
// the player logs out and asks for a fresh one after the next login, and it
// refreshes the header's name and avatar whenever the menu is shown or a
// login succeeds.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"

#include <functional>
#include <string_view>

#include "platform/Picture.h"

namespace platform {
class Image;
class Text;
}

class MenuSession : public platform::Behaviour {
public:
    // Supplied by the scene.
    platform::Handle<platform::Text> playerName;
    platform::Handle<platform::Image> avatar;
    std::function<platform::PictureRef(std::string_view)> pictures;
    platform::Event<>* loginSuccessEvent = nullptr;
    platform::Event<>* loginOutEvent = nullptr;

    void Refresh();

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    platform::SubscriptionId successId_ = 0, outId_ = 0;
};
