#include "account/LoginManager.h"

#include "account/Base64.h"
#include "account/OTPManager.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Utf8.h"
#include "shell/SoundManager.h"
#include "shell/ToastManager.h"

#include <charconv>
#include <vector>

namespace {

constexpr const char* kLoginFailed = "Login failed, please try again";

std::string TextOf(const platform::Handle<platform::InputField>& field) {
    return field ? field->GetText() : std::string();
}

void SetText(const platform::Handle<platform::InputField>& field, std::string_view text) {
    if (field) field->SetText(text);
}

void Show(const platform::Handle<platform::Node>& node, bool active) {
    if (node) node->SetActive(active);
}

void PlayClick() {
    if (SoundManager::instance) SoundManager::instance->PlayClickSound();
}

platform::PreferenceStore* Prefs() { return GameAPIs::Store(); }

} // namespace

void LoginManager::Awake() {
    for (const auto* field : {&user_number, &user_number2})
        if (*field) (*field)->contentType = platform::InputField::ContentType::IntegerNumber;
    platform::PreferenceStore* prefs = Prefs();
    if (!prefs || prefs->GetInt(GameAPIs::login_Done) != 1) return;
    if (GameAPIs::GetUserPassword().empty() && !GameAPIs::GetSessionToken().empty()) {
        StartTask(ResumeSession(this));
        return;
    }
    Form form;
    form.AddField("phone", GameAPIs::GetUserPhone());
    form.AddField("password", GameAPIs::GetUserPassword());
    StartTask(Authenticate(this, GameAPIs::loginAPi, std::move(form)));
}

void LoginManager::OnEnable() {
    platform::Handle<LoginManager> self(this);
    otpSubscription_ = OTPManager::OnOTPReceved.Subscribe([self](std::string otp, std::string phone) {
        if (self) self->SetOTPfromServer(otp, phone);
    });
}

void LoginManager::OnDisable() {
    OTPManager::OnOTPReceved.Unsubscribe(otpSubscription_);
    otpSubscription_ = 0;
}

void LoginManager::SetOTPfromServer(const std::string& Otp, const std::string& phone) {
    userOtp = Otp;
    userphone = phone;
}

void LoginManager::BTN_Login() {
    if (forKestrel) {
        SetText(user_number, TextOf(user_number2));
        SetText(user_password, TextOf(user_password2));
    }
    LoginWithFields();
}

void LoginManager::LoginAfterRegistered(std::string phone, std::string pass) {
    SetText(user_number, phone);
    SetText(user_password, pass);
    LoginWithFields();
}

void LoginManager::LoginWithFields() {
    PlayClick();
    std::string phone = TextOf(user_number);
    std::string password = TextOf(user_password);
    if (phone.empty() || password.empty()) {
        ToastManager::Error("Enter Phone Number and Password");
        return;
    }
    Form form;
    form.AddField("phone", std::move(phone));
    form.AddField("password", std::move(password));
    StartTask(Authenticate(this, GameAPIs::loginAPi, std::move(form)));
}

platform::Task<> LoginManager::Authenticate(LoginManager* self, std::string apiUrl, Form form) {
    // The server ends the session this login replaces (a relaunch logs in
    // again); servers that do not know the field ignore it.
    if (Prefs()) {
        std::string previous = GameAPIs::GetSessionToken();
        if (!previous.empty()) form.AddField("previous_token", std::move(previous));
    }
    std::vector<platform::HttpHeader> headers;
    headers.push_back({"Authorization", BasicAuthorization(loginCredential)});
    std::optional<std::string> body =
        co_await ServerRequest::Post(*self, std::move(apiUrl), std::move(form), std::move(headers));
    if (!body) co_return;
    std::optional<UserData> reply = platform::FromJson<UserData>(*body);
    if (!reply) co_return;
    if (reply->status != "success") {
        ToastManager::Error(reply->message);
        co_return;
    }
    // An id the store cannot hold would leave a session without a player.
    std::optional<int32_t> id = ParseUserId(reply->data.id);
    platform::PreferenceStore* prefs = Prefs();
    if (!id || !prefs) {
        ToastManager::Error(kLoginFailed);
        co_return;
    }
    prefs->SetInt(GameAPIs::login_Done, 1);
    prefs->SetInt(GameAPIs::phoneBinding_Done, reply->data.is_bounded);
    Show(self->loginUI, false);
    std::string phone = TextOf(self->user_number);
    if (!phone.empty()) prefs->SetString(GameAPIs::user_Phone, phone);
    prefs->SetInt(GameAPIs::user_id, *id);
    std::string password = TextOf(self->user_password);
    if (!password.empty()) GameAPIs::SetUserPassword(password);
    if (reply->token.IsString()) GameAPIs::SetSessionToken(reply->token.AsString());
    GameAPIs::SetUserName(reply->data.name);
    GameAPIs::bankName = reply->data.bank_name;
    GameAPIs::bankAcountNumber = reply->data.bank_acc;
    GameAPIs::bankIFSEID = reply->data.bank_ifsc;
    std::string label = "ID:" + reply->data.id;
    if (self->userIdTxt) self->userIdTxt->text = label;
    if (self->userIdTxtinShop) self->userIdTxtinShop->text = label;
    loginSuccess.Invoke();
}

platform::Task<> LoginManager::ResumeSession(LoginManager* self) {
    Form form;
    form.AddField("phone", GameAPIs::GetUserPhone());
    std::optional<std::string> body = co_await ServerRequest::Post(*self, GameAPIs::walatandchipsAPi, std::move(form));
    // No answer: the session is kept for the next start; the form stays.
    if (!body) co_return;
    std::optional<StatusReply> reply = platform::FromJson<StatusReply>(*body);
    platform::PreferenceStore* prefs = Prefs();
    if (!reply || !prefs) co_return;
    if (reply->status != "success") {
        prefs->SetInt(GameAPIs::login_Done, 0);
        GameAPIs::SetSessionToken("");
        ToastManager::Error(reply->message.empty() ? std::string(kLoginFailed) : reply->message);
        co_return;
    }
    Show(self->loginUI, false);
    std::string label = "ID:" + std::to_string(GameAPIs::GetUserID());
    if (self->userIdTxt) self->userIdTxt->text = label;
    if (self->userIdTxtinShop) self->userIdTxtinShop->text = label;
    loginSuccess.Invoke();
}

void LoginManager::RegisterUser() {
    PlayClick();
    std::string password = TextOf(r_passwordTxt);
    std::string phone = TextOf(r_phoneNumberTxt);
    std::string otp = TextOf(r_otpTxt);
    if (const char* refusal = OTPManager::ConfirmationRefusal(password, phone, otp, userphone, userOtp)) {
        ToastManager::Error(refusal);
        return;
    }
    Form form;
    form.AddField("name", TextOf(r_nameTxt));
    form.AddField("phone", std::move(phone));
    form.AddField("password", std::move(password));
    form.AddField("invite_code", TextOf(r_refralTxt));
    form.AddField("otp", std::move(otp));
    StartTask(RegisterUserOnServer(this, GameAPIs::registerUserAPi, std::move(form)));
}

platform::Task<> LoginManager::RegisterUserOnServer(LoginManager* self, std::string apiUrl, Form form) {
    // The new player logs in with what was sent, whatever the fields hold by
    // the time the reply comes.
    std::string phone = form.Find("phone") ? *form.Find("phone") : std::string();
    std::string password = form.Find("password") ? *form.Find("password") : std::string();
    std::optional<std::string> body = co_await ServerRequest::Post(*self, std::move(apiUrl), std::move(form));
    if (!body) co_return;
    std::optional<UserData> reply = platform::FromJson<UserData>(*body);
    if (!reply) co_return;
    if (reply->status != "success") {
        ToastManager::Error(reply->message);
        co_return;
    }
    ToastManager::Error(reply->message, true);
    Show(self->userRegisterPanel, false);
    self->LoginAfterRegistered(std::move(phone), std::move(password));
}

void LoginManager::ForgetPassword() {
    PlayClick();
    std::string password = TextOf(passwordTxt);
    std::string phone = TextOf(phoneNumberTxt);
    std::string otp = TextOf(otpTxt);
    if (const char* refusal = OTPManager::ConfirmationRefusal(password, phone, otp, userphone, userOtp)) {
        ToastManager::Error(refusal);
        return;
    }
    Form form;
    form.AddField("phone", std::move(phone));
    form.AddField("password", std::move(password));
    form.AddField("otp", std::move(otp));
    StartTask(GetFromServerForget(this, GameAPIs::forGetPasswordAPi, std::move(form)));
}

platform::Task<> LoginManager::GetFromServerForget(LoginManager* self, std::string apiUrl, Form form) {
    std::optional<std::string> body = co_await ServerRequest::Post(*self, std::move(apiUrl), std::move(form));
    if (!body) co_return;
    std::optional<UserData> reply = platform::FromJson<UserData>(*body);
    if (!reply) co_return;
    if (reply->status != "success") {
        ToastManager::Error(reply->message);
        co_return;
    }
    Show(self->forgotPasswordPanel, false);
    // The old password typed into the login form is no use any more.
    for (auto* field : {&self->user_password, &self->user_password2})
        if (*field) (*field)->SetText("");
    ToastManager::Error(reply->message, true);
}

void LoginManager::LogOUT() {
    PlayClick();
    Form form;
    form.AddField("phone", Prefs() ? GameAPIs::GetUserPhone() : std::string());
    StartTask(LogoutCall(this, GameAPIs::logOutAPi, std::move(form)));
}

platform::Task<> LoginManager::LogoutCall(LoginManager* self, std::string apiURL, Form form) {
    std::optional<std::string> body = co_await ServerRequest::Post(*self, std::move(apiURL), std::move(form));
    // Whatever the server answered, the player asked to leave: only a
    // transport failure keeps the session.
    if (!body) co_return;
    loginOut.Invoke();
    Show(self->loginPanel, true);
    if (self->loginUI)
        if (platform::Node* formChild = self->loginUI->GetChild(self->forKestrel ? 1 : 0)) formChild->SetActive(true);
    Show(self->settingPanel, false);
    if (platform::PreferenceStore* prefs = Prefs()) {
        prefs->SetInt(GameAPIs::login_Done, 0);
        prefs->DeleteAll();
    }
}

std::string LoginManager::BasicAuthorization(std::string_view credential) {
    std::string latin1;
    latin1.reserve(credential.size());
    size_t i = 0;
    char32_t cp = 0;
    while (platform::utf8::Next(credential, i, cp)) latin1 += cp <= 0xFF ? static_cast<char>(cp) : '?';
    return "Basic " + Base64::Encode(latin1);
}

std::optional<int32_t> LoginManager::ParseUserId(std::string_view id) {
    int32_t value = 0;
    const char* first = id.data();
    const char* last = id.data() + id.size();
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}
