#include "AccountFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace accounttest {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct LoginScene : AccountFixture {
    explicit LoginScene(bool forKestrel = false) { BuildScene(forKestrel); }

    // Has the code service deliver a code for a phone, as a code request does.
    void ReceiveCode(const std::string& code, const std::string& phoneNumber) {
        OTPManager::OnOTPReceved.Invoke(code, phoneNumber);
    }
    void StoreLogin(const std::string& storedPhone, const std::string& storedPassword) {
        prefs.SetInt(GameAPIs::login_Done, 1);
        prefs.SetString(GameAPIs::user_Phone, storedPhone);
        GameAPIs::SetUserPassword(storedPassword);
        prefs.SetInt(GameAPIs::user_id, 5);
    }
};

TEST(LoginManager, InputChecksRunInTheirFixedOrderAndStopBeforeSending) {
    struct Case {
        const char* what;
        std::function<void(LoginScene&)> act;
        const char* toast;
    };
    const Case cases[] = {
        {"login without phone", [](LoginScene& f) { f.password->SetText("Secret-one-1"); Click(f.loginButton); },
         "Enter Phone Number and Password"},
        {"login without password", [](LoginScene& f) { f.phone->SetText("9811122233"); Click(f.loginButton); },
         "Enter Phone Number and Password"},
        {"register: the password comes before the code",
         [](LoginScene& f) {
             f.registration.phone->SetText("9811122233");
             Click(f.registerButton);
         },
         "Enter Password! "},
        {"register before any code",
         [](LoginScene& f) {
             f.rPassword->SetText("Secret-one-1");
             Click(f.registerButton);
         },
         "phone number and OTP not matched! "},
        {"register with empty phone and code after a reply without a code",
         [](LoginScene& f) {
             f.ReceiveCode("", "");
             f.rPassword->SetText("Secret-one-1");
             Click(f.registerButton);
         },
         "phone number and OTP not matched! "},
        {"reset before any code",
         [](LoginScene& f) {
             f.fPassword->SetText("Secret-two-2");
             Click(f.resetButton);
         },
         "phone number and OTP not matched! "},
        {"bind before any code",
         [](LoginScene& f) {
             f.bPassword->SetText("Secret-one-1");
             Click(f.bindButton);
         },
         "phone number and OTP not matched! "},
        {"register with the code of another phone",
         [](LoginScene& f) {
             f.ReceiveCode("123456", "9811122233");
             f.registration.phone->SetText("9811122244");
             f.rOtp->SetText("123456");
             f.rPassword->SetText("Secret-one-1");
             Click(f.registerButton);
         },
         "phone number and OTP not matched! "},
        {"register with a wrong code",
         [](LoginScene& f) {
             f.ReceiveCode("123456", "9811122233");
             f.registration.phone->SetText("9811122233");
             f.rOtp->SetText("123457");
             f.rPassword->SetText("Secret-one-1");
             Click(f.registerButton);
         },
         "phone number and OTP not matched! "},
        {"reset without password",
         [](LoginScene& f) {
             f.ReceiveCode("123456", "9811122233");
             f.reset.phone->SetText("9811122233");
             f.fOtp->SetText("123456");
             Click(f.resetButton);
         },
         "Enter Password! "},
        {"reset with a wrong code",
         [](LoginScene& f) {
             f.ReceiveCode("123456", "9811122233");
             f.reset.phone->SetText("9811122233");
             f.fOtp->SetText("000000");
             f.fPassword->SetText("Secret-two-2");
             Click(f.resetButton);
         },
         "phone number and OTP not matched! "},
        {"code request without phone", [](LoginScene& f) { Click(f.registration.otpBtn); }, "Enter Phone Number"},
        {"binding code request without phone", [](LoginScene& f) { Click(f.binding.otpBtn); }, "Enter Phone Number"},
        {"bind without password",
         [](LoginScene& f) {
             f.ReceiveCode("123456", "9811122233");
             f.binding.phone->SetText("9811122233");
             f.bOtp->SetText("123456");
             Click(f.bindButton);
         },
         "Enter Password! "},
        {"bind with the code of another phone",
         [](LoginScene& f) {
             f.ReceiveCode("123456", "9811122233");
             f.binding.phone->SetText("9811122299");
             f.bOtp->SetText("123456");
             f.bPassword->SetText("Secret-one-1");
             Click(f.bindButton);
         },
         "phone number and OTP not matched! "},
    };
    for (const Case& c : cases) {
        LoginScene f;
        c.act(f);
        f.RunFor(0.2);
        EXPECT_TRUE(f.ToastShown()) << c.what;
        EXPECT_EQ(f.ToastText(), c.toast) << c.what;
        EXPECT_FALSE(f.ToastIsSuccess()) << c.what;
        EXPECT_TRUE(f.transport->Requests().empty()) << c.what;
        EXPECT_FALSE(OTPManager::startTimer) << c.what;
    }
}

TEST(LoginManager, RegistrationSendsTheCodeThenLogsTheNewPlayerIn) {
    LoginScene f;
    f.transport->QueueReply(AccountFixture::CodeReply("123456", "9811122233"));
    f.registration.phone->SetText("9811122233");
    Click(f.registration.otpBtn);
    f.RunFor(0.1);
    f.rOtp->SetText("123456");
    f.rPassword->SetText("Secret-one-1");
    f.rName->SetText("Asha");
    f.transport->QueueReply(AccountFixture::Json(R"({"status":"success","message":"Registration successful"})"));
    f.transport->QueueReply(AccountFixture::LoginReply("17", "tok-17", 0));
    Click(f.registerButton);
    f.RunFor(0.1);

    auto registered = f.SentTo(GameAPIs::registerUserAPi);
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(AccountFixture::FieldsOf(*registered[0]), (Fields{{"name", "Asha"},
                                                                {"phone", "9811122233"},
                                                                {"password", "Secret-one-1"},
                                                                {"invite_code", ""},
                                                                {"otp", "123456"}}));
    EXPECT_FALSE(f.registration.panel->ActiveSelf());
    EXPECT_EQ(f.ToastText(), "Registration successful");
    EXPECT_TRUE(f.ToastIsSuccess());

    auto logins = f.SentTo(GameAPIs::loginAPi);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(AccountFixture::FieldsOf(*logins[0]), (Fields{{"phone", "9811122233"}, {"password", "Secret-one-1"}}));
    const std::string* authorization = logins[0]->FindHeader("Authorization");
    ASSERT_NE(authorization, nullptr);
    EXPECT_EQ(*authorization, "Basic Y2xpZW50OmRldnBhc3M=");

    EXPECT_EQ(f.events, (std::vector<std::string>{"loginSuccess"}));
    EXPECT_EQ(f.prefs.GetInt(GameAPIs::login_Done), 1);
    EXPECT_EQ(f.prefs.GetInt(GameAPIs::phoneBinding_Done), 0);
    EXPECT_EQ(GameAPIs::GetUserPhone(), "9811122233");
    EXPECT_EQ(GameAPIs::GetUserPassword(), "Secret-one-1");
    EXPECT_FALSE(f.prefs.HasKey(GameAPIs::user_Password)) << "the password belongs in the credential store";
    EXPECT_EQ(GameAPIs::GetUserID(), 17);
    EXPECT_EQ(GameAPIs::GetUserName(), "Asha");
    EXPECT_EQ(GameAPIs::GetSessionToken(), "tok-17");
    EXPECT_EQ(GameAPIs::bankName, "Bank");
    EXPECT_EQ(GameAPIs::bankAcountNumber, "0042");
    EXPECT_EQ(GameAPIs::bankIFSEID, "IFSC0001");
    EXPECT_EQ(f.idLabel->text, "ID:17");
    EXPECT_EQ(f.shopIdLabel->text, "ID:17");
    EXPECT_FALSE(f.loginUI->ActiveSelf());

    // The session token now goes with the other requests, not with the login.
    Click(f.logoutButton);
    f.engine.Frame(1.0 / 60);
    const std::string* bearer = f.SentTo(GameAPIs::logOutAPi).at(0)->FindHeader("Authorization");
    ASSERT_NE(bearer, nullptr);
    EXPECT_EQ(*bearer, "Bearer tok-17");
}

TEST(LoginManager, ARefusedRegistrationShowsTheMessageAndSendsNoLogin) {
    LoginScene f;
    f.ReceiveCode("123456", "9811122233");
    f.registration.phone->SetText("9811122233");
    f.rOtp->SetText("123456");
    f.rPassword->SetText("Secret-one-1");
    f.transport->QueueReply(AccountFixture::Refusal("This phone number is already registered"));
    Click(f.registerButton);
    f.RunFor(0.1);
    EXPECT_EQ(f.ToastText(), "This phone number is already registered");
    EXPECT_FALSE(f.ToastIsSuccess());
    EXPECT_TRUE(f.registration.panel->ActiveSelf());
    EXPECT_TRUE(f.SentTo(GameAPIs::loginAPi).empty());
}

TEST(LoginManager, PasswordResetSendsPhonePasswordAndCode) {
    struct Case {
        HttpResponse reply;
        bool success;
        const char* toast;
    };
    const Case cases[] = {
        {AccountFixture::Json(R"({"status":"success","message":"Password changed"})"), true, "Password changed"},
        {AccountFixture::Refusal("Incorrect OTP"), false, "Incorrect OTP"},
    };
    for (const Case& c : cases) {
        LoginScene f;
        f.ReceiveCode("123456", "9811122233");
        f.reset.phone->SetText("9811122233");
        f.fOtp->SetText("123456");
        f.fPassword->SetText("Secret-two-2");
        f.transport->QueueReply(c.reply);
        Click(f.resetButton);
        f.RunFor(0.1);
        auto sent = f.SentTo(GameAPIs::forGetPasswordAPi);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(AccountFixture::FieldsOf(*sent[0]),
                  (Fields{{"phone", "9811122233"}, {"password", "Secret-two-2"}, {"otp", "123456"}}));
        EXPECT_EQ(f.ToastText(), c.toast);
        EXPECT_EQ(f.ToastIsSuccess(), c.success);
        EXPECT_EQ(f.reset.panel->ActiveSelf(), !c.success);
        EXPECT_TRUE(f.events.empty()) << "a reset does not log in";
    }
}

TEST(LoginManager, ARefusedOrUnusableLoginReplyStoresNothing) {
    struct Case {
        const char* what;
        HttpResponse reply;
        const char* toast;
    };
    const Case cases[] = {
        {"refusal", AccountFixture::Refusal("Invalid phone number or password"), "Invalid phone number or password"},
        {"id with letters", AccountFixture::LoginReply("12a"), "Login failed, please try again"},
        {"empty id", AccountFixture::LoginReply(""), "Login failed, please try again"},
        {"id past 32 bits", AccountFixture::LoginReply("99999999999"), "Login failed, please try again"},
        {"id with a sign and blank", AccountFixture::LoginReply("+ 3"), "Login failed, please try again"},
    };
    for (const Case& c : cases) {
        LoginScene f;
        f.prefs.SetString(GameAPIs::user_Phone, "9000000001");
        f.prefs.SetInt(GameAPIs::user_id, 5);
        f.phone->SetText("9811122233");
        f.password->SetText("wrong");
        f.transport->QueueReply(c.reply);
        Click(f.loginButton);
        f.RunFor(0.1);
        EXPECT_EQ(f.SentTo(GameAPIs::loginAPi).size(), 1u) << c.what;
        EXPECT_EQ(f.ToastText(), c.toast) << c.what;
        EXPECT_FALSE(f.ToastIsSuccess()) << c.what;
        EXPECT_TRUE(f.events.empty()) << c.what;
        EXPECT_TRUE(f.loginUI->ActiveSelf()) << c.what;
        EXPECT_FALSE(f.prefs.HasKey(GameAPIs::login_Done)) << c.what;
        EXPECT_EQ(GameAPIs::GetUserPhone(), "9000000001") << c.what;
        EXPECT_EQ(GameAPIs::GetUserID(), 5) << c.what;
        EXPECT_EQ(GameAPIs::GetUserPassword(), "") << c.what;
        EXPECT_EQ(GameAPIs::GetSessionToken(), "") << c.what;
        EXPECT_EQ(f.idLabel->text, "") << c.what;
    }
}

TEST(LoginManager, TheVariantFormIsCopiedIntoTheDefaultFieldsOnLogin) {
    LoginScene f(true);
    f.phone2->SetText("9000000001");
    f.password2->SetText("demo1234");
    Click(f.loginButton);
    f.engine.Frame(1.0 / 60);
    auto sent = f.SentTo(GameAPIs::loginAPi);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(AccountFixture::FieldsOf(*sent[0]), (Fields{{"phone", "9000000001"}, {"password", "demo1234"}}));
    EXPECT_EQ(f.phone->GetText(), "9000000001");
}

TEST(LoginManager, AStoredLoginIsResumedAtFirstActivationAndAFreshInstallSendsNothing) {
    {
        AccountFixture fresh;
        fresh.BuildScene();
        fresh.RunFor(2);
        EXPECT_TRUE(fresh.transport->Requests().empty());
        EXPECT_EQ(fresh.phone->contentType, InputField::ContentType::IntegerNumber);
        EXPECT_EQ(fresh.phone2->contentType, InputField::ContentType::IntegerNumber);
    }
    struct Case {
        HttpResponse reply;
        bool success;
    };
    const Case cases[] = {
        {AccountFixture::LoginReply("17"), true},
        {AccountFixture::Refusal("Session expired, please log in again"), false},
    };
    for (const Case& c : cases) {
        AccountFixture f;
        f.prefs.SetInt(GameAPIs::login_Done, 1);
        f.prefs.SetString(GameAPIs::user_Phone, "9000000001");
        GameAPIs::SetUserPassword("demo1234");
        GameAPIs::SetSessionToken("token-of-the-last-launch");
        f.transport->QueueReply(c.reply);
        f.BuildScene();
        f.RunFor(0.1);
        auto sent = f.SentTo(GameAPIs::loginAPi);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(AccountFixture::FieldsOf(*sent[0]), (Fields{{"phone", "9000000001"},
                                                              {"password", "demo1234"},
                                                              {"previous_token", "token-of-the-last-launch"}}))
            << "the server ends the session this login replaces";
        EXPECT_EQ(f.events, c.success ? std::vector<std::string>{"loginSuccess"} : std::vector<std::string>{});
        EXPECT_EQ(GameAPIs::GetUserPhone(), "9000000001") << "empty fields keep the stored phone";
        EXPECT_EQ(GameAPIs::GetUserPassword(), "demo1234") << "empty fields keep the stored password";
        EXPECT_EQ(GameAPIs::GetUserID(), c.success ? 17 : 0);
        EXPECT_EQ(f.loginUI->ActiveSelf(), !c.success);
        EXPECT_EQ(f.ToastShown(), !c.success);
        if (!c.success) {
            EXPECT_EQ(f.ToastText(), "Session expired, please log in again");
        }
        EXPECT_EQ(f.phone->GetText(), "");
    }
}

TEST(LoginManager, ASessionResumedByItsTokenLearnsThePhoneBindingAsALoginWould) {
    // No password kept: the start resumes by token on the wallet, and the
    // binding made since the last login is known without one.
    for (int bound : {1, 0}) {
        AccountFixture f;
        f.prefs.SetInt(GameAPIs::login_Done, 1);
        f.prefs.SetInt(GameAPIs::phoneBinding_Done, 1 - bound);
        f.prefs.SetString(GameAPIs::user_Phone, "9000000001");
        GameAPIs::SetSessionToken("token-of-the-last-launch");
        f.transport->QueueReply(AccountFixture::Json(
            R"({"status":"success","message":"Wallet loaded","wallet":"10.00","is_bounded":)" + std::to_string(bound) + "}"));
        f.BuildScene();
        f.RunFor(0.1);
        EXPECT_TRUE(f.SentTo(GameAPIs::loginAPi).empty());
        ASSERT_EQ(f.SentTo(GameAPIs::walatandchipsAPi).size(), 1u);
        EXPECT_EQ(f.events, std::vector<std::string>{"loginSuccess"});
        EXPECT_EQ(f.prefs.GetInt(GameAPIs::phoneBinding_Done), bound);
    }
}

TEST(LoginManager, AHostThatKeepsOnlyTheTokenResumesWithItOrAsksForALogin) {
    struct Case {
        const char* what;
        HttpResponse reply;
        bool resumed, sessionKept;
    };
    const Case cases[] = {
        {"the token is good", HttpResponse::Success(R"({"status":"success","message":"Wallet loaded","wallet":"5"})"), true, true},
        {"the token has ended", AccountFixture::Refusal("Session expired, please log in again"), false, false},
        {"no answer", HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "Could not connect to server"), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AccountFixture f;
        f.prefs.SetInt(GameAPIs::login_Done, 1);
        f.prefs.SetString(GameAPIs::user_Phone, "9000000001");
        f.prefs.SetInt(GameAPIs::user_id, 17);
        GameAPIs::SetSessionToken("token-of-the-last-visit");
        f.transport->QueueReply(c.reply);
        f.BuildScene();
        f.RunFor(0.1);
        EXPECT_TRUE(f.SentTo(GameAPIs::loginAPi).empty()) << "no password to log in with";
        auto sent = f.SentTo(GameAPIs::walatandchipsAPi);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(AccountFixture::FieldsOf(*sent[0]), (Fields{{"phone", "9000000001"}}));
        EXPECT_EQ(f.events, c.resumed ? std::vector<std::string>{"loginSuccess"} : std::vector<std::string>{});
        EXPECT_EQ(f.loginUI->ActiveSelf(), !c.resumed);
        EXPECT_EQ(GameAPIs::GetSessionToken(), c.sessionKept ? "token-of-the-last-visit" : "");
        if (!c.sessionKept) {
            EXPECT_EQ(f.ToastText(), "Session expired, please log in again");
            EXPECT_EQ(f.phone->GetText(), "9000000001") << "the form waits for the password";
        }
    }
}

TEST(LoginManager, AnyLogoutReplyLogsOutAndDeletesEveryKey) {
    struct Case {
        const char* what;
        HttpResponse reply;
    };
    const Case cases[] = {
        {"accepted", AccountFixture::Json(R"({"status":"success","message":"Logged out"})")},
        {"refused", AccountFixture::Refusal("Session expired, please log in again")},
        {"not JSON", AccountFixture::Json("<html>gateway</html>")},
    };
    for (const Case& c : cases) {
        LoginScene f;
        f.phone->SetText("9000000001");
        f.password->SetText("demo1234");
        f.transport->QueueReply(AccountFixture::LoginReply("17"));
        Click(f.loginButton);
        f.RunFor(0.1);
        ASSERT_EQ(f.prefs.GetInt(GameAPIs::login_Done), 1) << c.what;
        f.prefs.SetInt("MusicEnabled", 1);
        f.prefs.SetInt("SoundEnabled", 1);
        f.settings->SetActive(true);

        f.transport->QueueReply(c.reply);
        Click(f.logoutButton);
        f.RunFor(0.1);
        auto sent = f.SentTo(GameAPIs::logOutAPi);
        ASSERT_EQ(sent.size(), 1u) << c.what;
        EXPECT_EQ(AccountFixture::FieldsOf(*sent[0]), (Fields{{"phone", "9000000001"}})) << c.what;
        EXPECT_EQ(f.events, (std::vector<std::string>{"loginSuccess", "loginOut"})) << c.what;
        EXPECT_TRUE(f.loginUI->ActiveSelf()) << c.what;
        EXPECT_TRUE(f.loginUI->GetChild(0)->ActiveSelf()) << c.what;
        EXPECT_FALSE(f.settings->ActiveSelf()) << c.what;
        EXPECT_EQ(f.phone->GetText(), "") << c.what;
        EXPECT_EQ(f.password->GetText(), "") << c.what;
        for (const char* key : {GameAPIs::login_Done, GameAPIs::user_Phone, GameAPIs::user_id, GameAPIs::user_name,
                                GameAPIs::phoneBinding_Done, "MusicEnabled", "SoundEnabled"})
            EXPECT_FALSE(f.prefs.HasKey(key)) << c.what << ": " << key;
        EXPECT_EQ(GameAPIs::GetUserPassword(), "") << c.what;
        EXPECT_EQ(GameAPIs::GetSessionToken(), "") << c.what;
    }
}

TEST(LoginManager, ALogoutThatGetsNoReplyKeepsTheSession) {
    const HttpResponse failures[] = {
        platform::HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused"),
        platform::HttpResponse::HttpError(500, R"({"status":"success"})"),
    };
    for (const HttpResponse& failure : failures) {
        LoginScene f;
        f.StoreLogin("9000000001", "demo1234");
        f.settings->SetActive(true);
        f.transport->QueueReply(failure);
        Click(f.logoutButton);
        f.RunFor(0.1);
        EXPECT_EQ(f.SentTo(GameAPIs::logOutAPi).size(), 1u);
        EXPECT_TRUE(f.events.empty());
        EXPECT_EQ(f.prefs.GetInt(GameAPIs::login_Done), 1);
        EXPECT_EQ(GameAPIs::GetUserPassword(), "demo1234");
        EXPECT_TRUE(f.settings->ActiveSelf());
    }
}

} // namespace
} // namespace accounttest
