#include "account/AccountPanels.h"

#include "account/LoginManager.h"
#include "account/OTPManager.h"
#include "account/PasswordChange.h"
#include "account/PhoneBinding.h"
#include "account/RequestOTP.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "shell/LoadingScreen.h"
#include "shell/ScreenWiring.h"

#include <array>
#include <memory>
#include <utility>

using platform::Button;
using platform::Handle;
using platform::InputField;
using platform::Node;
using platform::Text;
using platform::Vec2;
using shell::Click;
using shell::CloseClick;
using shell::OnClick;
using shell::Show;
using shell::SubmitOnEnter;
using Content = platform::InputField::ContentType;

namespace account {
namespace {

// The code-request button of a form and the countdown shown in its place.
struct CodeRow {
    Node* button;
    Node* timer;
    Text* timerText;
};

CodeRow CodeControls(const UiKit& kit, Node* parent, Vec2 position) {
    Button* button = kit.Button(parent, "GetCode", "GET CODE", position, {240, 78}, "button_blue");
    Node* timer = kit.Panel(parent, "Timer", position, {240, 78}, "button_dark");
    Text* text = UiKit::Label(timer, "Text", "60", {0, 0}, {220, 70}, 36, UiKit::kGold, true);
    timer->SetActive(false);
    return {&button->node(), timer, text};
}

// A form's code row asks for its code through `request`.
RequestOTP* RequestCodes(Node& form, const CodeRow& row, InputField* phone, OTPManager& codes) {
    auto* request = form.AddComponent<RequestOTP>();
    request->otpBtn = row.button;
    request->timeBtn = row.timer;
    request->phoneNumber = phone;
    request->oTPManager = &codes;
    Handle<RequestOTP> requestH(request);
    OnClick(row.button->GetComponent<Button>(), [requestH] {
        if (requestH) requestH->GetOTP();
    });
    return request;
}

} // namespace

void BuildGateForms(Node& gate, Node& loginPanel, Button& newPlayer, const UiKit& kit, bool variant,
                    LoginManager& login, OTPManager& codes, LoadingScreen& screen) {
    Handle<LoginManager> loginH(&login);
    auto buildLoginForm = [&](const char* name) {
        Node* form = kit.Panel(&loginPanel, name, {0, 0}, {820, 700});
        UiKit::Label(form, "Title", "LOG IN", {0, 280}, {700, 70}, 48, UiKit::kGold, true);
        InputField* phone = kit.Field(form, "Phone", "Phone number", "10-digit phone", {0, 140}, 640,
                                      Content::IntegerNumber);
        InputField* pass = kit.Field(form, "Password", "Password", "Your password", {0, 0}, 640, Content::Standard,
                                     true);
        Button* submit = kit.Button(form, "Login", "LOG IN", {0, -130}, {640, 96});
        OnClick(submit, [loginH] {
            if (loginH) loginH->BTN_Login();
        });
        SubmitOnEnter({phone, pass}, [loginH] {
            if (loginH) loginH->BTN_Login();
        });
        return std::array<InputField*, 2>{phone, pass};
    };
    auto defaultFields = buildLoginForm("LoginForm");
    auto variantFields = buildLoginForm("VariantForm");
    Node* loginForm = loginPanel.GetChild(0);
    Node* variantForm = loginPanel.GetChild(1);
    Button* toRegister = kit.Button(loginForm, "Register", "NEW PLAYER", {-165, -260}, {310, 84}, "button_green");
    Button* toForgot = kit.Button(loginForm, "Forgot", "FORGOT PASSWORD", {165, -260}, {310, 84}, "button_dark");
    Button* variantBack = kit.Button(variantForm, "Back", "BACK", {0, -260}, {310, 84}, "button_dark");
    loginForm->SetActive(!variant);
    variantForm->SetActive(false);
    Handle<Node> loginPanelH(&loginPanel);
    OnClick(variantBack, [loginPanelH] {
        CloseClick();
        Show(loginPanelH, false);
    });
    screen.num = defaultFields[0];
    screen.pass = defaultFields[1];
    screen.num2 = variantFields[0];
    screen.pass2 = variantFields[1];

    // Registration.
    Node* reg = kit.Popup(&gate, "Register", {1500, 860}, "CREATE YOUR ACCOUNT");
    Node* regPanel = reg->Find("Panel");
    InputField* rName = kit.Field(regPanel, "Name", "Name", "How others see you", {-360, 220}, 620);
    InputField* rPhone = kit.Field(regPanel, "Phone", "Phone number", "10-digit phone", {-360, 70}, 620,
                                   Content::IntegerNumber);
    InputField* rOtp = kit.Field(regPanel, "Code", "Code", "Code from the SMS", {-460, -80}, 420,
                                 Content::IntegerNumber);
    CodeRow regCode = CodeControls(kit, regPanel, {-110, -80});
    InputField* rPass = kit.Field(regPanel, "Password", "Password", "Choose a password", {360, 220}, 620,
                                  Content::Standard, true);
    UiKit::Label(regPanel, "PasswordRules", PasswordChange::kRules, {360, 148}, {620, 60}, 22, UiKit::kMuted);
    InputField* rInvite = kit.Field(regPanel, "Invite", "Invitation code (optional)", "Friend's code", {360, 20},
                                    620);
    Button* regSubmit = kit.Button(regPanel, "Submit", "REGISTER", {200, -300}, {420, 100});
    Button* regBack = kit.Button(regPanel, "Back", "BACK", {-240, -300}, {300, 100}, "button_dark");
    RequestCodes(*reg, regCode, rPhone, codes);
    codes.timerTxt = regCode.timerText;
    auto registerNow = [loginH] {
        if (loginH) loginH->RegisterUser();
    };
    OnClick(regSubmit, registerNow);
    SubmitOnEnter({rName, rPhone, rOtp, rPass, rInvite}, registerNow);
    reg->SetActive(false);

    // Password reset.
    Node* forgot = kit.Popup(&gate, "Forgot", {1000, 820}, "RESET YOUR PASSWORD");
    Node* forgotPanel = forgot->Find("Panel");
    InputField* fPhone = kit.Field(forgotPanel, "Phone", "Phone number", "10-digit phone", {-130, 190}, 560,
                                   Content::IntegerNumber);
    CodeRow forgotCode = CodeControls(kit, forgotPanel, {310, 190});
    InputField* fOtp = kit.Field(forgotPanel, "Code", "Code", "Code from the SMS", {0, 50}, 820,
                                 Content::IntegerNumber);
    InputField* fPass = kit.Field(forgotPanel, "Password", "New password", "Choose a new password", {0, -90}, 820,
                                  Content::Standard, true);
    UiKit::Label(forgotPanel, "PasswordRules", PasswordChange::kRules, {0, -150}, {860, 32}, 22, UiKit::kMuted);
    Button* forgotSubmit = kit.Button(forgotPanel, "Submit", "RESET", {160, -270}, {320, 96});
    Button* forgotBack = kit.Button(forgotPanel, "Back", "BACK", {-200, -270}, {260, 96}, "button_dark");
    RequestCodes(*forgot, forgotCode, fPhone, codes);
    codes.timerTxt2 = forgotCode.timerText;
    auto resetNow = [loginH] {
        if (loginH) loginH->ForgetPassword();
    };
    OnClick(forgotSubmit, resetNow);
    SubmitOnEnter({fPhone, fOtp, fPass}, resetNow);
    forgot->SetActive(false);

    Handle<Node> regH(reg), forgotH(forgot);
    auto openRegister = [regH] {
        Click();
        Show(regH, true);
    };
    OnClick(toRegister, openRegister);
    OnClick(&newPlayer, openRegister);
    OnClick(regBack, [regH] {
        CloseClick();
        Show(regH, false);
    });
    OnClick(toForgot, [forgotH] {
        Click();
        Show(forgotH, true);
    });
    OnClick(forgotBack, [forgotH] {
        CloseClick();
        Show(forgotH, false);
    });

    login.user_number = defaultFields[0];
    login.user_password = defaultFields[1];
    login.user_number2 = variantFields[0];
    login.user_password2 = variantFields[1];
    login.loginUI = &loginPanel;
    login.loginPanel = &loginPanel;
    login.phoneNumberTxt = fPhone;
    login.otpTxt = fOtp;
    login.passwordTxt = fPass;
    login.r_phoneNumberTxt = rPhone;
    login.r_otpTxt = rOtp;
    login.r_passwordTxt = rPass;
    login.r_nameTxt = rName;
    login.r_refralTxt = rInvite;
    login.userRegisterPanel = reg;
    login.forgotPasswordPanel = forgot;
}

Node* BuildBindPhone(Node& menu, const UiKit& kit, OTPManager& codes, Handle<Node> settings, Button& opener) {
    Node* bind = kit.Popup(&menu, "BindPhone", {1000, 800}, "BIND YOUR PHONE");
    Node* panel = bind->Find("Panel");
    auto* binding = bind->AddComponent<PhoneBinding>();
    InputField* phone = kit.Field(panel, "Phone", "Phone number", "10-digit phone", {-130, 170}, 560,
                                  Content::IntegerNumber);
    CodeRow code = CodeControls(kit, panel, {310, 170});
    InputField* otp = kit.Field(panel, "Code", "Code", "Code from the SMS", {0, 30}, 820, Content::IntegerNumber);
    InputField* pass = kit.Field(panel, "Password", "Password", "Your password", {0, -110}, 820, Content::Standard,
                                 true);
    Button* submit = kit.Button(panel, "Bind", "BIND", {160, -270}, {320, 96});
    Button* close = kit.Button(panel, "Close", "CLOSE", {-200, -270}, {260, 96}, "button_dark");
    binding->otpBtn = code.button;
    binding->timeBtn = code.timer;
    binding->phoneNumber = phone;
    binding->passwardTxt = pass;
    binding->otpTxt = otp;
    binding->oTPManager = &codes;
    codes.timerTxt3 = code.timerText;
    Handle<PhoneBinding> bindingH(binding);
    OnClick(code.button->GetComponent<Button>(), [bindingH] {
        if (bindingH) bindingH->GetOTP();
    });
    auto bindNow = [bindingH] {
        if (bindingH) bindingH->BindingPhone();
    };
    OnClick(submit, bindNow);
    SubmitOnEnter({phone, otp, pass}, bindNow);
    bind->SetActive(false);

    Handle<Node> bindH(bind);
    auto fromSettings = std::make_shared<bool>(false);
    OnClick(&opener, [bindH, settings, fromSettings] {
        *fromSettings = true;
        Click();
        Show(settings, false);
        Show(bindH, true);
    });
    // Closing Bind Phone goes back to the settings when they opened it (a
    // withdrawal opens it too).
    OnClick(close, [bindH, settings, fromSettings] {
        CloseClick();
        Show(bindH, false);
        Show(settings, std::exchange(*fromSettings, false));
    });
    return bind;
}

} // namespace account
