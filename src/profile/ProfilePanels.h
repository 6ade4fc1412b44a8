#pragma once
// ProfilePanels: the profile screen as a scene places it, in the client's
// look. Call inside Engine::Build. The scene gives the avatar places it owns
// (the menu header, a further screen, the card table) and, if it has one,
// the name label outside the form; the editor's own avatar is built here.
// Paths below the parent:
//
//   Profile                          container with PlayerProfile (keep it active
//                                    with the menu so a login refills it)
//   Profile/Editor                   the editor popup (profilePanel), hidden:
//     Panel/{Avatar,ChangeAvatar,ShownName,Bonus,Name,Upi,BankName,
//            BankAccount,Ifsc,Save,Close}
//   Profile/Avatars                  the chooser popup (avatarPanel), hidden:
//     Panel/{Avatar0..Avatar9,Close}

#include "platform/Handle.h"
#include "platform/Math.h"
#include "uikit/UiKit.h"

#include <functional>
#include <memory>
#include <string>

namespace art {
class ArtLibrary;
}
namespace platform {
class Button;
class Image;
class Node;
class Text;
}
class PasswordChange;
class PlayerProfile;
class Profile;

namespace profile {

struct Places {
    platform::Handle<platform::Image> menuAvatar, furtherAvatar, tableAvatar;
    platform::Handle<platform::Text> shownName;
};

// A round avatar frame for one of the scene's places, showing the first
// avatar until the profile sets the chosen one.
platform::Image* BuildAvatarImage(platform::Node& parent, const UiKit& kit, std::string name, platform::Vec2 position,
                                  platform::Vec2 size = {100, 100});

PlayerProfile* BuildProfileScreen(platform::Node& parent, const UiKit& kit, std::shared_ptr<const Profile> avatars,
                                  const Places& places = {});
PlayerProfile* BuildProfileScreen(platform::Node& parent, const art::ArtLibrary& art, const Places& places = {});
// `opener` (the menu's avatar) shows the profile; Enter in any of its fields
// saves it.
void WireProfileScreen(PlayerProfile& profile, platform::Button& opener);

// The change-password popup ("ChangePassword" under parent, hidden):
// Panel/{Current, New, Rules, Submit, Close}, and its CHANGE PASSWORD button
// on the settings panel (`settingsPanel`/ChangePassword), which hides
// `settings` while the popup is up; closing it, or a change that succeeded,
// shows `settings` again.
PasswordChange* BuildChangePassword(platform::Node& parent, platform::Node& settingsPanel, const UiKit& kit,
                                    platform::Handle<platform::Node> settings);

} // namespace profile
