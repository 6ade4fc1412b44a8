#pragma once
// LoginManager: the account screen behind the login gate. It logs the player
// in with phone and password (and again by itself at start-up when a login is
// stored), registers a new player and resets a forgotten password (both
// confirmed with the one-time code of the last code reply), and logs out.
//
// A successful login stores the session (phone, password in the credential
// store where it may keep one, id, name, binding flag, session token,
// "login_done" 1), fills the id
// labels and raises loginSuccess. A reply whose id is not a decimal integer
// is a refusal and stores nothing. Any answer to the logout request raises
// loginOut, puts the login form back and deletes every stored key. Input
// checks run before anything is sent and stop at the first failing field
// with an error toast.
//
// Passwords and codes never reach a log.
//
// Scene-supplied:
// - forKestrel: the variant login form is in use (same value as the loading
//   screen's settingKestrel); its fields are copied into the default ones
//   when the login button is pressed.
// - user_number, user_password: the default login form's fields;
//   user_number2, user_password2: the variant form's. Both phone fields are
//   made integer fields on first activation.
// - loginUI: the login form container (first child the default form, second
//   the variant form); hidden on a successful login.
// - userIdTxt, userIdTxtinShop: the "ID:<id>" labels of the menu and the shop.
// - phoneNumberTxt, otpTxt, passwordTxt: the password-reset form's fields.
// - r_phoneNumberTxt, r_otpTxt, r_passwordTxt, r_nameTxt, r_refralTxt: the
//   registration form's fields.
// - loginPanel: shown again after logout. Logout shows the variant's form
//   child of loginUI but not loginUI itself, so loginPanel should be loginUI
//   or a node that contains it.
// - settingPanel (hidden after logout), userRegisterPanel (hidden after a
//   registration), forgotPasswordPanel (hidden after a reset).
// - Buttons: login → BTN_Login, register → RegisterUser, reset →
//   ForgetPassword, logout → LogOUT.
// - loginCredential: the "name:secret" credential of the login's Basic
//   header; the app sets it from its config at start-up.
// - The loading screen subscribes to loginSuccess and loginOut through
//   &LoginManager::loginSuccess and &LoginManager::loginOut.

#include "net/Form.h"
#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"
#include "platform/json/JsonValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class InputField;
class Node;
class Text;
}

class LoginManager : public platform::Behaviour {
public:
    // Process-wide events; subscribers run in subscription order.
    static inline platform::Event<> loginSuccess;
    static inline platform::Event<> loginOut;

    // The login credential ("name:secret"), set from the app's config.
    static inline std::string loginCredential;

    // Supplied by the scene.
    bool forKestrel = false;
    platform::Handle<platform::InputField> user_number, user_password;
    platform::Handle<platform::InputField> user_number2, user_password2;
    platform::Handle<platform::Node> loginUI;
    platform::Handle<platform::Text> userIdTxt, userIdTxtinShop;
    platform::Handle<platform::InputField> phoneNumberTxt, otpTxt, passwordTxt;
    platform::Handle<platform::InputField> r_phoneNumberTxt, r_otpTxt, r_passwordTxt, r_nameTxt, r_refralTxt;
    platform::Handle<platform::Node> loginPanel, settingPanel, userRegisterPanel, forgotPasswordPanel;

    // Phone and code of the last code reply; empty until one arrives.
    std::string userphone, userOtp;

    struct Data {
        std::string id;
        std::string name;
        int32_t is_bounded = 0;
        std::string bank_name;
        std::string bank_acc;
        std::string bank_ifsc;
        JSON_FIELDS(Data, id, name, is_bounded, bank_name, bank_acc, bank_ifsc)
    };
    struct UserData {
        std::string status;
        std::string message;
        Data data;
        // The session token of a successful login; only a text token counts.
        platform::JsonValue token;
        JSON_FIELDS(UserData, status, message, data, token)
    };
    // The wallet reply that resumes a session by its token.
    struct ResumeData {
        std::string status;
        std::string message;
        int32_t is_bounded = 0;
        JSON_FIELDS(ResumeData, status, message, is_bounded)
    };

    void SetOTPfromServer(const std::string& Otp, const std::string& phone);
    void BTN_Login();
    void LoginAfterRegistered(std::string phone, std::string pass);
    void RegisterUser();
    void ForgetPassword();
    void LogOUT();

    static platform::Task<> Authenticate(LoginManager* self, std::string apiUrl, Form form);
    // The start-up login without a stored password: the stored token is
    // tried on the wallet; a refusal forgets it and leaves the form, with the
    // phone filled in, for the password.
    static platform::Task<> Resume(LoginManager* self);
    static platform::Task<> RegisterUserOnServer(LoginManager* self, std::string apiUrl, Form form);
    static platform::Task<> GetFromServerForget(LoginManager* self, std::string apiUrl, Form form);
    static platform::Task<> LogoutCall(LoginManager* self, std::string apiURL, Form form);

    // "Basic " and the Base64 of the credential's ISO-8859-1 bytes; a
    // character outside ISO-8859-1 becomes "?".
    static std::string BasicAuthorization(std::string_view credential);
    // The id of a login reply as stored under "User_Id": decimal digits with
    // an optional leading "-", within 32 bits; anything else is no id.
    static std::optional<int32_t> ParseUserId(std::string_view id);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // Steps 2 to 4 of the login button: cue, check, send.
    void LoginWithFields();

    platform::SubscriptionId otpSubscription_ = 0;
};
