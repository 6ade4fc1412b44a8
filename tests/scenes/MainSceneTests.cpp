/*
 * Plays through the main scene as a user would: the login gate, the register and reset forms, the
 * loading bar, the menu and logout. Each test starts the app through the fixture, presses and
 * types on widgets named by their path in the scene, and reads back widgets, toasts, stored
 * preferences and static game state. Where a result needs a frame, a timer or a reply, the test
 * waits with Frames, Advance, Settle or Until before it checks. Tests that stop and restart the
 * app look at what is kept between runs.
 */
#include "SceneFixture.h"

#include "platform/prefs/FileCredentialStore.h"

#include <fstream>
#include <iterator>

#include "platform/Engine.h"
#include "platform/prefs/CredentialStore.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"

namespace scenetest {
namespace {

const std::string kLogin = "Main/Loading/LoginPanel/LoginForm/";
const std::string kRegister = "Main/Loading/Register/Panel/";
const std::string kForgot = "Main/Loading/Forgot/Panel/";

float BarFill(const SceneFixture& f) {
    // The bar may be hidden but must exist in the scene: the logout test reads its fill while
    // LoadingBar is inactive, and the lookups are dereferenced directly.
    return f.Find("Main/Loading/LoadingBar/Fill")->GetComponent<platform::Image>()->fillAmount;
}

TEST_F(SceneFixture, FreshInstallShowsTheGateAndSendsNothing) {
    for (int variant : {0, 1}) {
        StartApp(variant);
        for (int i = 0; i < 120; ++i) {
            // Checked after each frame, since a request could start and finish within the 120
            // frames and leave no trace at the end.
            Frames(1);
            ASSERT_EQ(app->Http().InFlight(), 0u) << "variant " << variant << " frame " << i;
        }
        EXPECT_TRUE(Active("Main/Loading"));
        EXPECT_FALSE(Active("Main/Menu"));
        // Variant 0 shows its form at once; variant 1 has another background and keeps its form
        // behind a login button, pressed below.
        EXPECT_EQ(Active(kLogin + "Phone"), variant == 0);
        EXPECT_EQ(Active("Main/Loading/Bg"), variant == 0);
        EXPECT_EQ(Active("Main/Loading/Bg1"), variant == 1);
        EXPECT_EQ(Active("Main/Loading/GateButtons/LoginBtn"), variant == 1);
        EXPECT_FALSE(Active("Main/Loading/LoadingBar"));
        if (variant == 1) {
            Press("Main/Loading/GateButtons/LoginBtn");
            EXPECT_TRUE(Active("Main/Loading/LoginPanel/VariantForm/Phone"));
            EXPECT_FALSE(Active(kLogin + "Phone"));
        }
        EXPECT_EQ(Prefs().GetInt(GameAPIs::login_Done), 0);
        StopApp();
    }
}

TEST_F(SceneFixture, FormChecksShowTheirExactToastsAndSendNothing) {
    StartApp();
    struct Case {
        const char* label;
        std::function<void(SceneFixture&)> act;
        const char* toast;
    };
    // The cases share one running app, so their order matters: the third opens the register form
    // that the fourth and fifth use. The trailing spaces in two of the toasts are part of the
    // expected text.
    const Case cases[] = {
        {"empty login", [](SceneFixture& f) { f.Press(kLogin + "Login"); }, "Enter Phone Number and Password"},
        {"login without password",
         [](SceneFixture& f) {
             f.Type(kLogin + "Phone", "9000000001");
             f.Press(kLogin + "Login");
         },
         "Enter Phone Number and Password"},
        {"code without phone",
         [](SceneFixture& f) {
             f.Press(kLogin + "Register");
             f.Press(kRegister + "GetCode");
         },
         "Enter Phone Number"},
        {"register without password", [](SceneFixture& f) { f.Press(kRegister + "Submit"); }, "Enter Password! "},
        {"register without a code",
         [](SceneFixture& f) {
             f.Type(kRegister + "Phone", "9123456789");
             f.Type(kRegister + "Password", "Pw-12345-x");
             f.Type(kRegister + "Code", "1234");
             f.Press(kRegister + "Submit");
         },
         "phone number and OTP not matched! "},
    };
    for (const Case& c : cases) {
        c.act(*this);
        EXPECT_EQ(Toast(), c.toast) << c.label;
        EXPECT_EQ(app->Http().InFlight(), 0u) << c.label;
        // The toast must be gone before the next case: the first two expect the same words, so a
        // leftover would let the second pass without a toast of its own.
        Advance(2.1);
        EXPECT_EQ(Toast(), "<no toast>") << c.label;
    }
    EXPECT_FALSE(OTPManager::startTimer);
}

TEST_F(SceneFixture, CodeCountdownShowsSixtyCountsDownAndBlocksEveryForm) {
    StartApp();
    Press(kLogin + "Register");
    Type(kRegister + "Phone", "9123456789");
    Press(kRegister + "GetCode");
    Frames(1);
    EXPECT_FALSE(Active(kRegister + "GetCode"));
    EXPECT_TRUE(Active(kRegister + "Timer"));
    EXPECT_EQ(TextOf(kRegister + "Timer/Text"), "60");
    ASSERT_TRUE(Settle());
    Advance(20);
    int shown = std::stoi(TextOf(kRegister + "Timer/Text"));
    // Twenty of the 60 seconds have gone, so about 40 is due; the range leaves room for time spent
    // settling and for rounding.
    EXPECT_GE(shown, 38);
    EXPECT_LE(shown, 41);

    // The reset form shares the countdown.
    Press(kRegister + "Back");
    Press(kLogin + "Forgot");
    Frames(1);
    EXPECT_FALSE(Active(kForgot + "GetCode"));
    EXPECT_TRUE(Active(kForgot + "Timer"));

    // 20 + 38 makes 58 seconds, so the timer must still show; 3 more make 61, past the end. Time
    // used by Settle and the single frames has to fit in the 2 seconds left.
    Advance(38);
    EXPECT_TRUE(Active(kForgot + "Timer"));
    Advance(3);
    EXPECT_TRUE(Active(kForgot + "GetCode")) << "the button returns after 60 s";
    EXPECT_FALSE(Active(kForgot + "Timer"));
}

TEST_F(SceneFixture, RegisterWithTheCodeFillsTheBarOpensTheMenuAndLogoutRestoresTheGate) {
    StartApp();
    const std::string phone = "9123456780";
    Press(kLogin + "Register");
    Type(kRegister + "Name", "Asha");
    Type(kRegister + "Phone", phone);
    Press(kRegister + "GetCode");
    ASSERT_TRUE(Settle());
    auto* login = Find("Main")->GetComponent<LoginManager>();
    ASSERT_EQ(login->userphone, phone);
    EXPECT_EQ(login->userOtp, "") << "the code reaches the phone only";
    std::string code = LastCodeSentTo(phone);
    ASSERT_EQ(code.size(), 6u);
    Type(kRegister + "Code", code);
    // The & and # separate parts of URLs and form data, so this password would be cut short if it
    // were put into either unescaped.
    Type(kRegister + "Password", "s3cret&#pw");
    Press(kRegister + "Submit");

    ASSERT_TRUE(Until([&] { return Active("Main/Loading/LoadingBar"); })) << Toast();
    EXPECT_FALSE(Active("Main/Loading/Register"));
    EXPECT_FALSE(Active("Main/Menu"));
    EXPECT_EQ(Prefs().GetInt(GameAPIs::login_Done), 1);
    EXPECT_EQ(GameAPIs::GetUserPhone(), phone);
    EXPECT_EQ(GameAPIs::GetUserPassword(), "s3cret&#pw");
    EXPECT_FALSE(Prefs().HasKey(GameAPIs::user_Password)) << "the password lives in the credential store";

    // The bar fills in about two seconds: it is near 0.5 after one, with the menu still hidden,
    // and at 1.0 after 2.1.
    Advance(1);
    EXPECT_GT(BarFill(*this), 0.3f);
    EXPECT_LT(BarFill(*this), 0.7f);
    EXPECT_FALSE(Active("Main/Menu"));
    Advance(1.1);
    EXPECT_TRUE(MenuShown());
    EXPECT_EQ(BarFill(*this), 1.0f);
    EXPECT_EQ(TextOf("Main/Menu/Header/PlayerName"), "Asha");
    EXPECT_EQ(TextOf("Main/Menu/Header/PlayerId"), "ID:" + std::to_string(GameAPIs::GetUserID()));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Active("Main/Menu/GameRow/DragonTiger")) << "icons from the server's list";
    EXPECT_TRUE(Active("Main/Menu/GameRow/Rummy"));

    Press("Main/Menu/Header/Settings");
    Press("Main/Menu/Settings/Panel/Logout");
    ASSERT_TRUE(Until([&] { return Active("Main/Loading"); }));
    EXPECT_TRUE(Active(kLogin + "Phone"));
    EXPECT_EQ(TextOf(kLogin + "Phone"), "");
    EXPECT_EQ(TextOf(kLogin + "Password"), "");
    EXPECT_FALSE(Active("Main/Loading/LoadingBar"));
    EXPECT_EQ(BarFill(*this), 0.0f);
    EXPECT_FALSE(Active("Main/Menu/Settings"));
    // HasKey tells a removed key from one merely set back to zero or empty. The music and sound
    // settings must go along with the account's keys.
    for (const char* key : {GameAPIs::login_Done, GameAPIs::user_Phone, GameAPIs::user_id, GameAPIs::user_name,
                            GameAPIs::phoneBinding_Done, "MusicEnabled", "SoundEnabled"})
        EXPECT_FALSE(Prefs().HasKey(key)) << key;
    EXPECT_EQ(GameAPIs::GetUserPassword(), "");
    EXPECT_EQ(GameAPIs::GetSessionToken(), "");
}

TEST_F(SceneFixture, StoredSessionGoesOnAtStartAndNoPasswordIsStored) {
    StartApp();
    LogInByHand(kDemoPhone, kDemoPassword);
    ASSERT_TRUE(Until([&] { return MenuShown(); })) << Toast();
    EXPECT_FALSE(Prefs().Credentials().KeepsPasswords()) << "no keyring in a headless run";
    StopApp();
    std::ifstream file(dir / "client" / platform::FileCredentialStore::FileName);
    std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that could not be opened also reads as empty, and no password is found in an empty
    // string, so the next check means something only if this one holds.
    EXPECT_FALSE(stored.empty()) << "the session token is kept";
    EXPECT_EQ(stored.find(kDemoPassword), std::string::npos) << "the password is not";

    StartApp();
    ASSERT_TRUE(Until([&] { return Active("Main/Loading/LoadingBar"); })) << Toast();
    EXPECT_EQ(TextOf(kLogin + "Phone"), "") << "the automatic login leaves the fields empty";
    ASSERT_TRUE(Until([&] { return MenuShown(); }, 200));
    EXPECT_EQ(GameAPIs::GetUserPhone(), kDemoPhone);
    EXPECT_EQ(GameAPIs::GetUserPassword(), "");
}

TEST_F(SceneFixture, LapsedSessionAsksForThePasswordAgain) {
    StartApp();
    LogInByHand(kDemoPhone, kDemoPassword);
    ASSERT_TRUE(Until([&] { return MenuShown(); })) << Toast();
    const int32_t id = GameAPIs::GetUserID();
    // Replaced after the login and before the stop, so the next start finds the other login data
    // intact and only the token bad.
    GameAPIs::SetSessionToken("a-token-the-server-has-ended");
    StopApp();

    StartApp();
    // Waits for any toast rather than the expected one, so that a wrong text shows up in the
    // comparison below.
    ASSERT_TRUE(Until([&] { return Toast() != "<no toast>"; })) << "the refusal is shown";
    EXPECT_EQ(Toast(), "Session expired, please log in again");
    Settle();
    EXPECT_TRUE(Active("Main/Loading"));
    EXPECT_FALSE(Active("Main/Menu"));
    EXPECT_TRUE(Active(kLogin + "Phone"));
    // The phone is filled in here, unlike after an automatic login that succeeds, so only the
    // password has to be typed again.
    EXPECT_EQ(TextOf(kLogin + "Phone"), kDemoPhone);
    EXPECT_EQ(GameAPIs::GetSessionToken(), "");
    EXPECT_EQ(Prefs().GetInt(GameAPIs::login_Done), 1) << "the other stored keys stay";
    EXPECT_EQ(GameAPIs::GetUserID(), id);
    Type(kLogin + "Password", kDemoPassword);
    Press(kLogin + "Login");
    ASSERT_TRUE(Until([&] { return MenuShown(); })) << Toast();
}

TEST_F(SceneFixture, TabMovesBetweenFieldsAndEnterSubmits) {
    StartApp();
    Type(kLogin + "Phone", kDemoPhone);
    ASSERT_TRUE(driver->SendKey(platform::Key::Tab));
    auto* password = Find(kLogin + "Password")->GetComponent<platform::InputField>();
    EXPECT_EQ(app->Engine().Events().Focused(), password);
    // QueueText names no field, so the text arriving in password shows that Tab moved the focus
    // there. The frame after it lets the text be delivered.
    app->Engine().Events().QueueText(kDemoPassword);
    Frames(1);
    EXPECT_EQ(password->GetText(), kDemoPassword);
    ASSERT_TRUE(driver->SendKey(platform::Key::Enter));
    ASSERT_TRUE(Until([&] { return MenuShown(); })) << Toast();
}

TEST_F(SceneFixture, GameIconsOpenPanelsAndPlaceholderScreensWithAWayBack) {
    StartApp();
    LogInByHand(kDemoPhone, kDemoPassword);
    ASSERT_TRUE(Until([&] { return MenuShown(); })) << Toast();
    ASSERT_TRUE(Settle());
    // The number ends the panel's name: for Aviator, 1 gives "Main/Menu/Game1", whose Play button
    // opens "Games/Aviator". The back path is relative to the screen, and FunTarget has its button
    // elsewhere.
    struct Case {
        const char* icon;
        int panel;
        const char* screen;
        const char* back;
    };
    const Case cases[] = {{"DragonTiger", 0, "Games/DragonTiger", "Back"}, {"Aviator", 1, "Games/Aviator", "Back"},
                          {"FunTarget", 2, "Games/FunTarget", "Header/Home"}};
    for (const Case& c : cases) {
        Press(std::string("Main/Menu/GameRow/") + c.icon);
        const std::string panel = "Main/Menu/Game" + std::to_string(c.panel);
        ASSERT_TRUE(Active(panel)) << c.icon;
        Press(panel + "/Panel/Play");
        Frames(1);
        EXPECT_FALSE(Active(panel));
        ASSERT_TRUE(Active(c.screen)) << c.icon;
        Press(std::string(c.screen) + "/" + c.back);
        Frames(1);
        // Null means that the screen is gone from the scene, not just hidden.
        EXPECT_EQ(Find(c.screen), nullptr) << c.icon;
        // A press that lands on Settings shows that nothing left over from the game covers the
        // menu. The panel is closed again so that the next icon can be pressed.
        EXPECT_TRUE(driver->Press("Main/Menu/Header/Settings")) << "the menu takes the pointer again";
        Press("Main/Menu/Settings/Panel/Close");
    }
    Press("Main/Menu/BottomBar/Shop");
    EXPECT_TRUE(Active("Main/Menu/Shop"));
    EXPECT_EQ(TextOf("Main/Menu/Shop/Panel/PlayerId"), "ID:" + std::to_string(GameAPIs::GetUserID()));
    Press("Main/Menu/Shop/Panel/Close");
    EXPECT_FALSE(Active("Main/Menu/Shop"));
}

TEST_F(SceneFixture, ComingBackFromRummyShowsTheMenuCanvasAtOnceAndClearsTheFlag) {
    // The flag is static and outlives the app, so it can be set before the start; left set, it
    // would carry over into later starts in the same process.
    GameManager::homeFromRummy = true;
    StartApp();
    EXPECT_FALSE(GameManager::homeFromRummy);
    EXPECT_TRUE(Active("Main/Menu"));
    EXPECT_FALSE(Active("Main/Loading"));
}

} // namespace
} // namespace scenetest
