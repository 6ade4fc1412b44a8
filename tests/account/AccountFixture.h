#pragma once
// The account screens on a scripted transport: toasts, the code service, the
// login manager with its login, registration, reset and settings panels, the
// two code-request forms and the binding form, wired as the main scene wires
// them (buttons call the behaviours through weak handles).

#include "net/NetFixture.h"

#include "account/LoginManager.h"
#include "account/OTPManager.h"
#include "account/PhoneBinding.h"
#include "account/RequestOTP.h"
#include "platform/host/RecordingHost.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "shell/LoadingScreen.h"
#include "shell/ToastManager.h"

#include <string>
#include <utility>
#include <vector>

namespace accounttest {

using platform::Button;
using platform::HttpResponse;
using platform::InputField;
using platform::Node;
using platform::Text;

inline constexpr const char* kCredential = "client:devpass";

template <class T>
void OnClick(Node* buttonNode, T* behaviour, void (T::*operation)()) {
    buttonNode->AddComponent<Button>()->onClick.Subscribe([target = platform::Handle<T>(behaviour), operation] {
        if (target) (target.Get()->*operation)();
    });
}

// What a click on the button does, also on a hidden button (as a key bound
// to the form would).
inline void Click(Node* buttonNode) { buttonNode->GetComponent<Button>()->onClick.Invoke(); }

// A form with a phone field, a code-request button and its countdown label.
struct CodeForm {
    Node* panel = nullptr;
    InputField* phone = nullptr;
    Node* otpBtn = nullptr;
    Node* timeBtn = nullptr;
    Text* timer = nullptr;
};

struct AccountFixture : nettest::NetFixture {
    platform::RecordingHost host;
    platform::PictureRef red = std::make_shared<platform::Picture>(1, 1, "red");
    platform::PictureRef green = std::make_shared<platform::Picture>(1, 1, "green");
    Node* strip = nullptr;
    platform::Image* stripBackground = nullptr;
    Text* stripText = nullptr;

    OTPManager* otp = nullptr;
    LoginManager* login = nullptr;
    Node* loginUI = nullptr;
    Node* settings = nullptr;
    Node* loginButton = nullptr;
    InputField *phone = nullptr, *password = nullptr, *phone2 = nullptr, *password2 = nullptr;
    CodeForm registration, reset, binding;
    InputField *rOtp = nullptr, *rPassword = nullptr, *rName = nullptr, *rRefral = nullptr;
    InputField *fOtp = nullptr, *fPassword = nullptr;
    InputField *bPassword = nullptr, *bOtp = nullptr;
    Node *registerButton = nullptr, *resetButton = nullptr, *logoutButton = nullptr, *bindButton = nullptr;
    Text *idLabel = nullptr, *shopIdLabel = nullptr;
    RequestOTP *registrationCode = nullptr, *resetCode = nullptr;
    PhoneBinding* phoneBinding = nullptr;
    LoadingScreen* gate = nullptr;

    std::vector<std::string> events;  // "loginSuccess" / "loginOut", in order
    platform::SubscriptionId successId = 0, outId = 0;

    AccountFixture() {
        engine.services().host = &host;
        LoginManager::loginCredential = kCredential;
        successId = LoginManager::loginSuccess.Subscribe([this] { events.push_back("loginSuccess"); });
        outId = LoginManager::loginOut.Subscribe([this] { events.push_back("loginOut"); });
        engine.Build([&] {
            Node* root = engine.CreateRoot("Toasts");
            strip = root->CreateChild("ErrorMessage");
            stripBackground = strip->CreateChild("Background")->AddComponent<platform::Image>();
            stripText = strip->CreateChild("Text")->AddComponent<Text>();
            strip->SetActive(false);
            auto* toasts = root->AddComponent<ToastManager>();
            toasts->errorMessage = strip;
            toasts->errorTxt = stripText;
            toasts->red = red;
            toasts->green = green;
        });
    }
    ~AccountFixture() {
        LoginManager::loginSuccess.Unsubscribe(successId);
        LoginManager::loginOut.Unsubscribe(outId);
        if (Node* account = engine.Find("Account")) engine.DestroyImmediate(account);
        ToastManager::instance.Reset();
        OTPManager::startTimer = false;
        LoginManager::loginCredential.clear();
        GameAPIs::bankName.clear();
        GameAPIs::bankAcountNumber.clear();
        GameAPIs::bankIFSEID.clear();
    }

    static InputField* Field(Node* parent, const char* name, bool password = false) {
        auto* field = parent->CreateChild(name)->AddComponent<InputField>();
        if (password) field->inputType = InputField::InputType::Password;
        return field;
    }

    CodeForm MakeCodeForm(Node* parent, const char* name) {
        CodeForm form;
        form.panel = parent->CreateChild(name);
        form.phone = Field(form.panel, "Phone");
        form.otpBtn = form.panel->CreateChild("OtpButton");
        form.timeBtn = form.panel->CreateChild("Countdown");
        form.timer = form.timeBtn->AddComponent<Text>();
        form.timeBtn->SetActive(false);
        return form;
    }

    template <class T>
    void WireCode(T* behaviour, const CodeForm& form) {
        behaviour->otpBtn = form.otpBtn;
        behaviour->timeBtn = form.timeBtn;
        behaviour->phoneNumber = form.phone;
        behaviour->oTPManager = otp;
        OnClick(form.otpBtn, behaviour, &T::GetOTP);
    }

    // Builds the account screens; the login manager's first activation runs
    // here, so store what it should find before.
    void BuildScene(bool forKestrel = false) {
        engine.Build([&] {
            Node* root = engine.CreateRoot("Account");
            otp = root->AddComponent<OTPManager>();
            loginUI = root->CreateChild("LoginUI");
            Node* defaultForm = loginUI->CreateChild("Default");
            phone = Field(defaultForm, "Phone");
            password = Field(defaultForm, "Password", true);
            loginButton = defaultForm->CreateChild("Login");
            Node* variantForm = loginUI->CreateChild("Variant");
            phone2 = Field(variantForm, "Phone");
            password2 = Field(variantForm, "Password", true);
            variantForm->SetActive(false);

            registration = MakeCodeForm(root, "Register");
            rOtp = Field(registration.panel, "Otp");
            rPassword = Field(registration.panel, "Password", true);
            rName = Field(registration.panel, "Name");
            rRefral = Field(registration.panel, "Invite");
            registerButton = registration.panel->CreateChild("Submit");

            reset = MakeCodeForm(root, "Reset");
            fOtp = Field(reset.panel, "Otp");
            fPassword = Field(reset.panel, "Password", true);
            resetButton = reset.panel->CreateChild("Submit");

            binding = MakeCodeForm(root, "Binding");
            bPassword = Field(binding.panel, "Password", true);
            bOtp = Field(binding.panel, "Otp");
            bindButton = binding.panel->CreateChild("Bind");

            settings = root->CreateChild("Settings");
            logoutButton = settings->CreateChild("Logout");
            idLabel = root->CreateChild("Id")->AddComponent<Text>();
            shopIdLabel = root->CreateChild("ShopId")->AddComponent<Text>();

            login = root->AddComponent<LoginManager>();
            login->forKestrel = forKestrel;
            login->user_number = phone;
            login->user_password = password;
            login->user_number2 = phone2;
            login->user_password2 = password2;
            login->loginUI = loginUI;
            login->loginPanel = loginUI;
            login->userIdTxt = idLabel;
            login->userIdTxtinShop = shopIdLabel;
            login->r_phoneNumberTxt = registration.phone;
            login->r_otpTxt = rOtp;
            login->r_passwordTxt = rPassword;
            login->r_nameTxt = rName;
            login->r_refralTxt = rRefral;
            login->phoneNumberTxt = reset.phone;
            login->otpTxt = fOtp;
            login->passwordTxt = fPassword;
            login->settingPanel = settings;
            login->userRegisterPanel = registration.panel;
            login->forgotPasswordPanel = reset.panel;
            OnClick(loginButton, login, &LoginManager::BTN_Login);
            OnClick(registerButton, login, &LoginManager::RegisterUser);
            OnClick(resetButton, login, &LoginManager::ForgetPassword);
            OnClick(logoutButton, login, &LoginManager::LogOUT);

            otp->timerTxt = registration.timer;
            otp->timerTxt2 = reset.timer;
            otp->timerTxt3 = binding.timer;
            registrationCode = registration.panel->AddComponent<RequestOTP>();
            WireCode(registrationCode, registration);
            resetCode = reset.panel->AddComponent<RequestOTP>();
            WireCode(resetCode, reset);
            phoneBinding = binding.panel->AddComponent<PhoneBinding>();
            WireCode(phoneBinding, binding);
            phoneBinding->passwardTxt = bPassword;
            phoneBinding->otpTxt = bOtp;
            OnClick(bindButton, phoneBinding, &PhoneBinding::BindingPhone);

            gate = root->AddComponent<LoadingScreen>();
            gate->loginPanel = loginUI;
            gate->num = phone;
            gate->pass = password;
            gate->num2 = phone2;
            gate->pass2 = password2;
            gate->settingKestrel = forKestrel;
            gate->loadingTime = 0;
            gate->loginSuccessEvent = &LoginManager::loginSuccess;
            gate->loginOutEvent = &LoginManager::loginOut;
        });
    }

    // Frames of 1/60 s up to `seconds` of game time.
    void RunFor(double seconds) {
        int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) engine.Frame(1.0 / 60);
    }

    // The requests sent so far to one address.
    std::vector<const platform::HttpRequest*> SentTo(const std::string& url) const {
        std::vector<const platform::HttpRequest*> out;
        for (const auto& s : transport->Requests())
            if (s.request.url == url) out.push_back(&s.request);
        return out;
    }
    static std::vector<std::pair<std::string, std::string>> FieldsOf(const platform::HttpRequest& request) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& f : request.fields) out.emplace_back(f.name, f.value);
        return out;
    }

    // What the toast strip shows: its text, and whether it is green.
    bool ToastShown() const { return strip->ActiveSelf(); }
    std::string ToastText() const { return stripText->text; }
    bool ToastIsSuccess() const { return stripBackground->sprite == green; }

    static HttpResponse Json(const std::string& body) { return HttpResponse::Success(body); }
    static HttpResponse LoginReply(const std::string& id = "17", const std::string& token = "tok-17",
                                   int bounded = 1) {
        return Json(R"({"status":"success","message":"Login successful","token":")" + token +
                    R"(","data":{"id":")" + id + R"(","name":"Asha","is_bounded":)" + std::to_string(bounded) +
                    R"(,"bank_name":"Bank","bank_acc":"0042","bank_ifsc":"IFSC0001"}})");
    }
    static HttpResponse CodeReply(const std::string& code, const std::string& phone) {
        return Json(R"({"status":"success","message":"OTP sent","OTP":")" + code + R"(","phone":")" + phone + R"("})");
    }
    static HttpResponse Refusal(const std::string& message) {
        return Json(R"({"status":"error","message":")" + message + R"("})");
    }
};

} // namespace accounttest
