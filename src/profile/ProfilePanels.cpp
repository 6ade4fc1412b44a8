#include "profile/ProfilePanels.h"

#include "account/PasswordChange.h"
#include "art/ArtLibrary.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "profile/PlayerProfile.h"
#include "profile/Profile.h"
#include "shell/ScreenWiring.h"
#include "shell/SoundManager.h"

using platform::Handle;
using platform::Node;
using platform::Vec2;

namespace profile {

platform::Image* BuildAvatarImage(Node& parent, const UiKit& kit, std::string name, Vec2 position, Vec2 size) {
    // The frame is 8 units larger than the picture in each direction, so a 220 by 220 picture gets
    // a 228 by 228 frame and gold shows round it.
    Node* frame = kit.Panel(&parent, std::move(name), position, {size.x + 8, size.y + 8}, "circle");
    frame->GetComponent<platform::Image>()->color = UiKit::kGold;
    auto* image = kit.Icon(frame, "Picture", "avatar_0", {0, 0}, size);
    image->raycastTarget = false;
    return image;
}

PlayerProfile* BuildProfileScreen(Node& parent, const UiKit& kit, std::shared_ptr<const Profile> avatars,
                                  const Places& places) {
    Node* root = UiKit::Fill(&parent, "Profile");
    auto* profile = root->AddComponent<PlayerProfile>();
    profile->profileAvatar = avatars;

    Node* editor = kit.Popup(root, "Editor", {1300, 900}, "PROFILE");
    Node* panel = editor->Find("Panel");
    platform::Image* ownAvatar = BuildAvatarImage(*panel, kit, "Avatar", {-400, 170}, {220, 220});
    platform::Button* change = kit.Button(panel, "ChangeAvatar", "CHANGE AVATAR", {-400, 0}, {320, 76}, "button_blue");
    // A label supplied by the scene is used instead of one in the editor, which then has no
    // ShownName node.
    platform::Text* shownName = places.shownName.Get();
    if (!shownName) shownName = UiKit::Label(panel, "ShownName", "", {-400, -90}, {380, 56}, 36, UiKit::kPale, true);
    UiKit::Label(panel, "BonusCaption", "BONUS", {-470, -170}, {160, 44}, 26, UiKit::kMuted);
    platform::Text* bonus = UiKit::Label(panel, "Bonus", "0", {-330, -170}, {180, 56}, 36, UiKit::kGold, true);

    const float x = 190, width = 700;
    profile->nameTxt = kit.Field(panel, "Name", "Display name", "Your name", {x, 260}, width);
    profile->upId = kit.Field(panel, "Upi", "UPI id", "name@bank", {x, 130}, width);
    profile->bankName = kit.Field(panel, "BankName", "Bank name", "Bank", {x, 0}, width);
    profile->bankAccount = kit.Field(panel, "BankAccount", "Account number", "Account number", {x, -130}, width);
    profile->bankIFSEID = kit.Field(panel, "Ifsc", "IFSC code", "IFSC", {x, -260}, width);
    platform::Button* save = kit.Button(panel, "Save", "SAVE", {250, -370}, {360, 90});
    platform::Button* close = kit.Button(panel, "Close", "CLOSE", {-250, -370}, {300, 90}, "button_dark");

    Node* chooser = kit.Popup(root, "Avatars", {1200, 700}, "CHOOSE AVATAR");
    Node* grid = chooser->Find("Panel");
    Handle<PlayerProfile> target(profile);
    for (int i = 0; i < Profile::kAvatarCount; ++i) {
        // Five to a row, 220 apart: i = 7 is column 2 of row 1, so x = -440 + 440 = 0 and y = 150
        // - 220 = -70.
        Vec2 at{-440.f + 220.f * static_cast<float>(i % 5), 150.f - 220.f * static_cast<float>(i / 5)};
        Node* cell = UiKit::Place(grid, "Avatar" + std::to_string(i), at, {180, 180});
        auto* picture = kit.Picture(cell, "circle", UiKit::kSlate);
        picture->color = UiKit::kGold;
        auto* face = kit.Icon(cell, "Picture", "avatar_" + std::to_string(i), {0, 0}, {168, 168});
        // The face lies over the cell, so it must let the pointer through for the cell's button to
        // get the click.
        face->raycastTarget = false;
        // The set's picture replaces the kit's icon, so the chooser shows what SetImage will
        // apply; an empty entry leaves the icon.
        if (avatars && avatars->At(i)) face->sprite = avatars->At(i);
        // The index is captured by value, so each button passes its own avatar id.
        cell->AddComponent<platform::Button>()->onClick.Subscribe([target, i] {
            if (target) target->SetImage(i);
        });
    }
    platform::Button* chooserClose = kit.Button(grid, "Close", "CLOSE", {0, -290}, {300, 84}, "button_dark");

    profile->profileImg = places.menuAvatar;
    profile->profileImg1 = ownAvatar;
    profile->profileImg2 = places.furtherAvatar;
    profile->profileImgDT = places.tableAvatar;
    profile->bouns = bonus;
    profile->nameTxt1 = shownName;
    profile->profilePanel = editor;
    profile->avatarPanel = chooser;

    Handle<Node> editorH(editor), chooserH(chooser);
    change->onClick.Subscribe([chooserH] {
        if (chooserH) chooserH->SetActive(true);
    });
    save->onClick.Subscribe([target] {
        if (target) target->UpdateUserProfile();
    });
    close->onClick.Subscribe([editorH] {
        if (editorH) editorH->SetActive(false);
    });
    chooserClose->onClick.Subscribe([chooserH] {
        if (chooserH) chooserH->SetActive(false);
    });
    // Both popups start hidden once they are wired; ShowProfile opens the editor, and the change
    // button opens the chooser.
    editor->SetActive(false);
    chooser->SetActive(false);
    return profile;
}

// One lookup feeds both the kit and the avatar set, so their pictures come from the same library.
PlayerProfile* BuildProfileScreen(Node& parent, const art::ArtLibrary& art, const Places& places) {
    auto pictures = [&art](std::string_view name) { return art.Get(name); };
    const UiKit kit(pictures);
    return BuildProfileScreen(parent, kit, Profile::FromPictures(pictures), places);
}

PasswordChange* BuildChangePassword(Node& parent, Node& settingsPanel, const UiKit& kit, Handle<Node> settings) {
    using Content = platform::InputField::ContentType;
    Node* popup = kit.Popup(&parent, "ChangePassword", {1000, 760}, "CHANGE PASSWORD");
    Node* panel = popup->Find("Panel");
    auto* change = popup->AddComponent<PasswordChange>();
    change->currentPassword =
        kit.Field(panel, "Current", "Current password", "Your password", {0, 170}, 820, Content::Standard, true);
    change->newPassword =
        kit.Field(panel, "New", "New password", "The new password", {0, 10}, 820, Content::Standard, true);
    UiKit::Label(panel, "Rules", PasswordChange::kRules, {0, -75}, {860, 40}, 24, UiKit::kMuted);
    platform::Button* submit = kit.Button(panel, "Submit", "CHANGE", {160, -230}, {320, 96});
    platform::Button* close = kit.Button(panel, "Close", "CLOSE", {-200, -230}, {260, 96}, "button_dark");
    popup->SetActive(false);

    Handle<Node> popupH(popup);
    Handle<PasswordChange> changeH(change);
    auto leave = [popupH, settings] {
        if (popupH) popupH->SetActive(false);
        if (settings) settings->SetActive(true);
    };
    platform::Button* open =
        kit.Button(&settingsPanel, "ChangePassword", "CHANGE PASSWORD", {215, 25}, {400, 92}, "button_blue");
    open->onClick.Subscribe([popupH, settings] {
        if (SoundManager::instance) SoundManager::instance->PlayClickSound();
        if (settings) settings->SetActive(false);
        if (popupH) popupH->SetActive(true);
    });
    auto send = [changeH] {
        if (changeH) changeH->Submit();
    };
    submit->onClick.Subscribe(send);
    for (platform::InputField* field : {change->currentPassword.Get(), change->newPassword.Get()})
        field->onSubmit.Subscribe([send](const std::string&) { send(); });
    change->changed.Subscribe(leave);
    close->onClick.Subscribe([leave] {
        if (SoundManager::instance) SoundManager::instance->PlayClickSound();
        leave();
    });
    return change;
}

void WireProfileScreen(PlayerProfile& profile, platform::Button& opener) {
    Handle<PlayerProfile> profileH(&profile);
    shell::OnClick(&opener, [profileH] {
        shell::Click();
        if (profileH) profileH->ShowProfile();
    });
    shell::SubmitOnEnter({profile.nameTxt.Get(), profile.upId.Get(), profile.bankName.Get(), profile.bankAccount.Get(),
                          profile.bankIFSEID.Get()},
                         [profileH] {
                             if (profileH) profileH->UpdateUserProfile();
                         });
}

} // namespace profile
