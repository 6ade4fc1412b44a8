#pragma once
// PlayerProfile: the player's profile screen. It shows the stored name, UPI
// id, bonus and the bank details of this run, and the chosen avatar in four
// places; the editor saves name, UPI id and bank details on the server, the
// avatar choice stays on the device. The form is filled when a login
// succeeds while the screen is active and after every successful update;
// opening the editor alone does not refill it.
//
// Bank account and IFSC live in memory only (the session catalogue's bank
// details) and never reach a log.
//
// Scene-supplied: profileAvatar (the avatar set); profileImg, profileImg1,
// profileImg2, profileImgDT (menu, editor, a further screen, the card
// table); nameTxt, upId, bankName, bankAccount, bankIFSEID (input fields);
// bouns and nameTxt1 (texts); profilePanel (the editor) and avatarPanel (the
// chooser). Buttons: save → UpdateUserProfile, avatar i → SetImage(i).

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/json/JsonRecord.h"

#include <memory>
#include <string>

namespace platform {
class Image;
class InputField;
class Node;
class Text;
}
class Profile;

class PlayerProfile : public platform::Behaviour {
public:
    struct ProfileData {
        std::string status;
        std::string message;
        JSON_FIELDS(ProfileData, status, message)
    };

    std::shared_ptr<const Profile> profileAvatar;
    platform::Handle<platform::Image> profileImg, profileImg1, profileImg2, profileImgDT;
    platform::Handle<platform::InputField> nameTxt, upId, bankName, bankAccount, bankIFSEID;
    platform::Handle<platform::Text> bouns, nameTxt1;
    platform::Handle<platform::Node> profilePanel, avatarPanel;

    void SerUserProfile();
    void SetImage(int val);
    void UpdateUserProfile();
    // Opens the editor. The UPI id reaches the store with the first wallet
    // load, after the login filled the form, so a blank UPI field takes the
    // stored value now (a typed one is kept).
    void ShowProfile();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // What was sent, stored once the server has accepted it.
    struct Sent {
        std::string name, upi, bankAcc, bankName, bankIfsc;
    };
    void OnProfileReply(const std::string& response, const Sent& sent);

    platform::SubscriptionId loginSubscription_ = 0;
};
