/*
 * Drives the menu of the running app through scene paths and checks which panels are active and
 * what their labels and pictures show. Each test logs in first with LogInAsDemo, then presses and
 * types as a player would. A panel switch made by the app alone is checked right after the press,
 * while anything that needs a server reply is awaited with Until or Settle. State carries on
 * inside a test, so later steps rely on the panels, password or balances that earlier ones left
 * behind.
 */
#include "SceneFixture.h"

#include "account/PasswordChange.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"

#include <cmath>

namespace scenetest {
namespace {

// These prefixes end with a slash, so a child's name can be appended as it is.
const std::string kHeader = "Main/Menu/Header/";
const std::string kWallet = "Main/Menu/Wallet/Panel/";
const std::string kSafe = "Main/Menu/Safe/Panel/";
const std::string kEditor = "Main/Profile/Editor/Panel/";
const std::string kBoard = "Main/Menu/Notices/Panel/";

class MenuPanels : public SceneFixture {
public:
    // ASSERT_TRUE returns from the function it stands in, so this helper has to return void, and a
    // failed login ends the helper without by itself ending the test that called it.
    void LogInAsDemo() {
        StartApp();
        LogInByHand(kDemoPhone, kDemoPassword);
        ASSERT_TRUE(Until([&] { return MenuShown(); })) << Toast();
        ASSERT_TRUE(Settle());
    }
    // Null stands for three cases: no such node, a node without an Image, or an Image without a
    // sprite. Two missing pictures therefore compare equal, so check one side for null before
    // comparing.
    platform::PictureRef SpriteOf(const std::string& path) const {
        platform::Node* node = Find(path);
        auto* image = node ? node->GetComponent<platform::Image>() : nullptr;
        return image ? image->sprite : nullptr;
    }
    // std::stod reads up to the first character that cannot belong to the number and throws when
    // there is none at the start: "60.00" gives 60, but "1,250" would give 1. The labels read here
    // must be plain numbers.
    static double Number(const std::string& text) { return std::stod(text); }
};

TEST_F(MenuPanels, SettingsChangeThePasswordAndEndTheOtherSessions) {
    LogInAsDemo();
    const std::string settings = "Main/Menu/Settings/Panel/";
    const std::string form = "Main/Menu/ChangePassword/Panel/";
    Press(kHeader + "Settings");
    Press(settings + "ChangePassword");
    ASSERT_TRUE(Active("Main/Menu/ChangePassword"));
    EXPECT_FALSE(Active("Main/Menu/Settings"));
    EXPECT_EQ(TextOf(form + "Rules"), PasswordChange::kRules) << "the rules show before any refusal";

    Type(form + "Current", "not-my-password");
    Type(form + "New", "Fresh-pass-2027");
    Press(form + "Submit");
    ASSERT_TRUE(Until([&] { return Toast() == "The current password is not right"; })) << Toast();

    // Only the current password is replaced. The New field is not typed again, so the second
    // submit also relies on the refusal having left the form open with its text in place.
    Find(form + "Current")->GetComponent<platform::InputField>()->SetText("");
    Type(form + "Current", kDemoPassword);
    Press(form + "Submit");
    ASSERT_TRUE(Until([&] { return Toast() == "Password changed"; })) << Toast();
    EXPECT_FALSE(Active("Main/Menu/ChangePassword"));
    EXPECT_TRUE(Active("Main/Menu/Settings")) << "back to the settings";

    // This session goes on; the password is the new one from now.
    Press(settings + "Logout");
    ASSERT_TRUE(Until([&] { return Active("Main/Loading/LoginPanel/LoginForm/Phone"); }));
    // Logging in with the new password shows that the server stored it, which the toast alone
    // would not prove.
    LogInByHand(kDemoPhone, "Fresh-pass-2027");
    ASSERT_TRUE(Until([&] { return MenuShown(); })) << Toast();
}

TEST_F(MenuPanels, ClosingBindPhoneGoesBackToTheSettingsOnlyWhenTheyOpenedIt) {
    LogInAsDemo();
    // With this flag at 0 the withdrawal leads to BindPhone. Setting it here keeps the test
    // independent of what the login stored.
    Prefs().SetInt(GameAPIs::phoneBinding_Done, 0);
    Press("Main/Menu/BottomBar/Wallet");
    Press(kWallet + "Withdraw");
    ASSERT_TRUE(Active("Main/Menu/BindPhone"));
    Press("Main/Menu/BindPhone/Panel/Close");
    EXPECT_FALSE(Active("Main/Menu/BindPhone"));
    EXPECT_FALSE(Active("Main/Menu/Settings")) << "the withdrawal opened it, not the settings";
    EXPECT_TRUE(Active("Main/Menu/Wallet"));

    // The same panel, now opened from the settings. Running this after the withdrawal also shows
    // that the way back is decided anew at each opening and not kept from the first one.
    Press(kWallet + "Close");
    Press(kHeader + "Settings");
    Press("Main/Menu/Settings/Panel/BindPhone");
    Press("Main/Menu/BindPhone/Panel/Close");
    EXPECT_TRUE(Active("Main/Menu/Settings"));
}

TEST_F(MenuPanels, SafeTransfersBothWaysChangeTheHeaderChipsAndTheSafeLabel) {
    LogInAsDemo();
    // The amounts read below become the base for exact comparisons, so the header gets time to
    // reach its final value first.
    Advance(0.5);
    ASSERT_TRUE(Settle());
    const double chips = Number(TextOf(kHeader + "Balance/Amount"));
    ASSERT_GE(chips, 100) << "the demo player starts with chips";

    Press("Main/Menu/BottomBar/Wallet");
    ASSERT_TRUE(Active("Main/Menu/Wallet"));
    Advance(0.5);
    const double safe = Number(TextOf(kWallet + "Balances/Safe/Amount"));
    EXPECT_EQ(Number(TextOf(kWallet + "Balances/Chips/Amount")), chips);

    struct Case {
        const char* direction;
        double chipsAfter, safeAfter;
    };
    // The order matters, as the second row starts from the result of the first. With 1000 chips
    // and 0 in the safe, "Into" expects 960 and 40, and "Out" then expects 1000 and 0 again.
    const Case cases[] = {{"Into", chips - 40, safe + 40}, {"Out", chips, safe}};
    for (const Case& c : cases) {
        Press(kWallet + "Safe");
        ASSERT_TRUE(Active("Main/Menu/Safe")) << c.direction;
        Press(kSafe + c.direction);
        Type(kSafe + "Amount", "40");
        Press(kSafe + "Save");
        // The safe panel closing is taken as the sign that the transfer went through; if it stays
        // open, the toast in the message tells why.
        ASSERT_TRUE(Until([&] { return !Active("Main/Menu/Safe"); })) << c.direction << ": " << Toast();
        // Both labels are tested in one condition because they need not change in the same frame;
        // the wait ends once they agree with the case together.
        ASSERT_TRUE(Until([&] {
            return Number(TextOf(kHeader + "Balance/Amount")) == c.chipsAfter &&
                   Number(TextOf(kWallet + "Balances/Safe/Amount")) == c.safeAfter;
        })) << c.direction << ": header " << TextOf(kHeader + "Balance/Amount") << ", safe "
            << TextOf(kWallet + "Balances/Safe/Amount");
        EXPECT_TRUE(Active("Main/Menu/Wallet")) << "the wallet stays open under the safe";
    }
}

TEST_F(MenuPanels, HeaderAvatarOpensTheProfileAndAChosenAvatarReachesTheHeader) {
    LogInAsDemo();
    Press(kHeader + "Avatar");
    ASSERT_TRUE(Active("Main/Profile/Editor"));
    EXPECT_EQ(TextOf(kEditor + "Name"), GameAPIs::GetUserName());
    EXPECT_FALSE(GameAPIs::GetUserName().empty());

    Press(kEditor + "ChangeAvatar");
    ASSERT_TRUE(Active("Main/Profile/Avatars"));
    Press("Main/Profile/Avatars/Panel/Avatar3");
    EXPECT_FALSE(Active("Main/Profile/Avatars"));
    // The avatar list is closed by now, so this relies on Find reaching nodes under an inactive
    // panel. The null check keeps the comparisons below from passing on two missing pictures.
    const auto chosen = SpriteOf("Main/Profile/Avatars/Panel/Avatar3/Picture");
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(SpriteOf(kHeader + "Avatar/Picture"), chosen);
    EXPECT_EQ(SpriteOf(kEditor + "Avatar/Picture"), chosen);
    EXPECT_EQ(GameAPIs::GetAvatarID(), 3);

    Press(kEditor + "Close");
    EXPECT_FALSE(Active("Main/Profile/Editor"));
    EXPECT_TRUE(driver->Press(kHeader + "Settings")) << "the menu takes the pointer again";
}

TEST_F(MenuPanels, NoticesOpenTheBoardWithFetchedPicturesAndSupportListsItsChannels) {
    LogInAsDemo();
    // Taken before the board is opened, so that a fetched picture can be told from the one the
    // slot starts with. It comes from the Hots page but serves as the reference for both tabs.
    const auto placeholder = SpriteOf(kBoard + "HotsPage/Slot0/Picture");
    Press(kHeader + "Notices");
    ASSERT_TRUE(Active("Main/Menu/Notices"));
    ASSERT_TRUE(Settle());
    struct Case {
        const char* tab;
        const char* page;
    };
    // Notice comes last on purpose: the check after the loop expects the Hots page to be hidden by
    // then.
    const Case cases[] = {{"Hots", "HotsPage"}, {"Notice", "NoticePage"}};
    for (const Case& c : cases) {
        Press(kBoard + "Tabs/" + c.tab);
        const std::string slot = kBoard + c.page + "/Slot0/";
        ASSERT_TRUE(Active(slot + "Title")) << c.tab;
        EXPECT_NE(TextOf(slot + "Title"), "") << c.tab;
        EXPECT_NE(SpriteOf(slot + "Picture"), nullptr) << c.tab;
        EXPECT_NE(SpriteOf(slot + "Picture"), placeholder) << c.tab << ": the picture was fetched";
    }
    EXPECT_FALSE(Active(kBoard + "HotsPage")) << "one page at a time";
    Press(kBoard + "Close");
    EXPECT_FALSE(Active("Main/Menu/Notices"));

    Press(kHeader + "Settings");
    Press("Main/Menu/Settings/Panel/Support");
    EXPECT_FALSE(Active("Main/Menu/Settings"));
    ASSERT_TRUE(Active("Main/Menu/Support"));
    platform::Node* list = Find("Main/Menu/Support/Panel/List");
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->ChildCount(), 0) << "the support channels were loaded";
    EXPECT_NE(TextOf(list->GetChild(0)->Path() + "/Label"), "");
    Press("Main/Menu/Support/Panel/Close");
    Press("Main/Menu/BottomBar/Shop");
    // The support panel is closed here but its list is still read, so closing must hide the nodes
    // and not destroy them. Both lists have to offer the same number of channels.
    EXPECT_EQ(Find("Main/Menu/Shop/Panel/SupportList")->ChildCount(), list->ChildCount());
}

} // namespace
} // namespace scenetest
