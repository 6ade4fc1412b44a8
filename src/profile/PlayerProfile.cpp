/*
 * Moves profile data between the GameAPIs store, the input fields and the server. A login or an
 * accepted update fills the form through SerUserProfile. UpdateUserProfile checks the fields,
 * posts them and leaves the reply to OnProfileReply, which writes the sent values to the store and
 * refreshes the form. Scene handles are tested before use, so unset ones are skipped, and
 * callbacks capture a handle to the component because they can outlive it.
 */
#include "profile/PlayerProfile.h"

#include "account/LoginManager.h"
#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequestHelper.h"
#include "platform/Node.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "profile/Profile.h"
#include "shell/ToastManager.h"

#include <array>

namespace {

// An empty string counts as blank, so an unset field, which TextOf reads as empty, fails the check
// in UpdateUserProfile too.
bool IsBlank(const std::string& text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f') return false;
    return true;
}

std::string TextOf(const platform::Handle<platform::InputField>& field) {
    return field ? field->GetText() : std::string();
}

void SetField(const platform::Handle<platform::InputField>& field, const std::string& text) {
    if (field) field->SetText(text);
}

void Hide(const platform::Handle<platform::Node>& node) {
    if (node) node->SetActive(false);
}

} // namespace

void PlayerProfile::OnEnable() {
    platform::Handle<PlayerProfile> self(this);
    loginSubscription_ = LoginManager::loginSuccess.Subscribe([self] {
        if (self) self->SerUserProfile();
    });
}

void PlayerProfile::OnDisable() {
    LoginManager::loginSuccess.Unsubscribe(loginSubscription_);
    loginSubscription_ = 0;
}

void PlayerProfile::SerUserProfile() {
    if (bouns) bouns->text = std::to_string(GameAPIs::GetUserBouns());
    std::string name = GameAPIs::GetUserName();
    SetField(nameTxt, name);
    if (nameTxt1) nameTxt1->text = name;
    SetField(upId, GameAPIs::GetUserUPID());
    SetField(bankName, GameAPIs::bankName);
    SetField(bankAccount, GameAPIs::bankAcountNumber);
    SetField(bankIFSEID, GameAPIs::bankIFSEID);
    // Goes through SetImage to redraw the pictures, which also stores the same id again and hides
    // the avatar panel.
    SetImage(GameAPIs::GetAvatarID());
}

void PlayerProfile::ShowProfile() {
    if (upId && upId->GetText().find_first_not_of(" \t") == std::string::npos) SetField(upId, GameAPIs::GetUserUPID());
    if (profilePanel) profilePanel->SetActive(true);
}

void PlayerProfile::SetImage(int val) {
    // Stored first and read back for the lookup, so the picture follows what the store holds.
    GameAPIs::SetAvatarID(val);
    // An id from outside the set (a store written by another version)
    // leaves the pictures as they are rather than reading past the list.
    platform::PictureRef picture = profileAvatar ? profileAvatar->At(GameAPIs::GetAvatarID()) : nullptr;
    if (picture) {
        for (auto* image : {&profileImg, &profileImg1, &profileImg2, &profileImgDT})
            if (*image) (*image)->sprite = picture;
    }
    Hide(avatarPanel);
}

void PlayerProfile::UpdateUserProfile() {
    struct Check {
        const platform::Handle<platform::InputField>* field;
        const char* toast;
    };
    const std::array<Check, 5> checks = {{{&nameTxt, "Enter Name "},
                                          {&upId, "Enter UPI ID "},
                                          {&bankName, "Enter Bank Name "},
                                          {&bankAccount, "Enter Account Number "},
                                          {&bankIFSEID, "Enter IFSC code "}}};
    // The first blank field in list order shows its toast and ends the attempt, so nothing is
    // sent.
    for (const auto& check : checks) {
        if (IsBlank(TextOf(*check.field))) {
            ToastManager::Error(check.toast, false);
            return;
        }
    }
    // A snapshot of the form: the player may go on typing while the request is under way, and the
    // store must get the values that were sent.
    Sent sent{TextOf(nameTxt), TextOf(upId), TextOf(bankAccount), TextOf(bankName), TextOf(bankIFSEID)};
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    form.AddField("name", sent.name);
    form.AddField("upi_id", sent.upi);
    form.AddField("bank_acc", sent.bankAcc);
    form.AddField("bank_name", sent.bankName);
    form.AddField("bank_ifsc", sent.bankIfsc);
    auto channel = ServerRequestHelper::Create();
    platform::Handle<PlayerProfile> self(this);
    channel->OnRequestComplete.Subscribe([self, sent](std::string response, ServerRequestHelper::Tag) {
        if (self) self->OnProfileReply(response, sent);
    });
    channel->SendRequestToServer(std::move(form), GameAPIs::updateProfileAPi, this);
}

void PlayerProfile::OnProfileReply(const std::string& response, const Sent& sent) {
    // A reply that starts with "Error:" or does not parse changes nothing: the panels stay as they
    // are and the store keeps its values.
    if (response.rfind("Error:", 0) == 0) return;
    auto reply = platform::FromJson<ProfileData>(response);
    if (!reply) return;
    if (reply->status != "success") {
        ToastManager::Error(reply->message, false);
        Hide(profilePanel);
        Hide(avatarPanel);
        return;
    }
    Hide(profilePanel);
    Hide(avatarPanel);
    // The same call serves for success: the flag is true here, while the failure toasts pass
    // false.
    ToastManager::Error(reply->message, true);
    GameAPIs::SetUserName(sent.name);
    GameAPIs::SetUserUPId(sent.upi);
    GameAPIs::bankName = sent.bankName;
    GameAPIs::bankAcountNumber = sent.bankAcc;
    GameAPIs::bankIFSEID = sent.bankIfsc;
    // Must follow the setters, since it fills the form from the store.
    SerUserProfile();
}
