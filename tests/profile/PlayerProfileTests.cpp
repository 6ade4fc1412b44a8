/*
 * Runs the profile screen against a transport with queued replies and checks the save, the refill
 * after a login and the choice of an avatar. ProfileFixture builds the screen with three avatar
 * images outside it; the tests then type into the fields, invoke the buttons' onClick and call
 * Settle to let a reply arrive. Results are read back from the form, the toast strip, the recorded
 * requests and the GameAPIs values. A reply has to be queued before Save, and the bank details in
 * GameAPIs are static, so the fixture clears them on its way out.
 */
#include "net/NetFixture.h"
#include "wallet/ToastStrip.h"

#include "account/LoginManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "profile/PlayerProfile.h"
#include "profile/Profile.h"
#include "profile/ProfilePanels.h"
#include "uikit/UiKit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace profiletest {
namespace {

using platform::HttpResponse;
using platform::Image;
using platform::Node;

// Tiny named pictures stand in for the art library.
struct Pictures {
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::string, platform::PictureRef, std::less<>> byName;
    platform::PictureRef operator()(std::string_view name) {
        // One picture per name: a repeated lookup returns the stored one, which lets the tests
        // compare a sprite with the picture they look up themselves.
        auto it = byName.find(name);
        if (it == byName.end())
            it = byName.emplace(std::string(name), std::make_shared<platform::Picture>(1, 1, std::string(name))).first;
        return it->second;
    }
};

struct ProfileFixture : nettest::NetFixture {
    wallettest::ToastStrip toasts{engine};
    Pictures pictures;
    PlayerProfile* profile = nullptr;
    Image *menuAvatar = nullptr, *tableAvatar = nullptr, *furtherAvatar = nullptr;
    Node* panel = nullptr;

    ProfileFixture() {
        // Comes back as the userid field of the update request.
        prefs.SetInt(GameAPIs::user_id, 17);
        engine.Build([&] {
            const UiKit kit([this](std::string_view name) { return pictures(name); });
            Node* menu = engine.CreateRoot("Menu");
            // The scene's places start on some other picture, so a test sees
            // the profile set them.
            menuAvatar = profile::BuildAvatarImage(*menu, kit, "MenuAvatar", {0, 0});
            tableAvatar = profile::BuildAvatarImage(*menu, kit, "TableAvatar", {0, 0});
            furtherAvatar = profile::BuildAvatarImage(*menu, kit, "FurtherAvatar", {0, 0});
            for (Image* image : {menuAvatar, tableAvatar, furtherAvatar}) image->sprite = pictures("placeholder");
            // The further avatar goes before the table avatar here, unlike in the declarations
            // above.
            profile::Places places{menuAvatar, furtherAvatar, tableAvatar, {}};
            profile = profile::BuildProfileScreen(
                *menu, kit, Profile::FromPictures([this](std::string_view n) { return pictures(n); }), places);
        });
        // Made by BuildProfileScreen, so it can get its placeholder only after the build.
        profile->profileImg1->sprite = pictures("placeholder");
        panel = profile->profilePanel->Find("Panel");
    }
    // Static strings outlive the fixture; a bank name left by one test would break the check that
    // a failed update stored none.
    ~ProfileFixture() {
        GameAPIs::bankName.clear();
        GameAPIs::bankAcountNumber.clear();
        GameAPIs::bankIFSEID.clear();
    }

    // Activates the panel directly and so bypasses ShowProfile, which has a test of its own.
    void OpenEditor() { profile->profilePanel->SetActive(true); }
    void Fill(const char* name, const char* upi, const char* bank, const char* account, const char* ifsc) {
        profile->nameTxt->SetText(name);
        profile->upId->SetText(upi);
        profile->bankName->SetText(bank);
        profile->bankAccount->SetText(account);
        profile->bankIFSEID->SetText(ifsc);
    }
    // Invokes the listeners without a pointer event or a frame; the reply to a request needs a
    // Settle afterwards.
    void Save() { panel->Find("Save")->GetComponent<platform::Button>()->onClick.Invoke(); }
    // Holds the sprites of this moment, so call it again after a change.
    std::vector<platform::PictureRef> AvatarPlaces() const {
        return {menuAvatar->sprite, profile->profileImg1->sprite, furtherAvatar->sprite, tableAvatar->sprite};
    }
};

TEST(PlayerProfile, FirstBlankFieldStopsTheSaveWithItsToast) {
    struct Case {
        const char *name, *upi, *bank, *account, *ifsc, *toast;
    };
    // The first row leaves every field blank yet expects just the name toast, which fixes where
    // the checks begin; the others blank one field each. Spaces and a tab count as blank, and the
    // expected texts keep their trailing space.
    const Case cases[] = {
        {"   ", "", "", "", "", "Enter Name "},
        {"Asha", " ", "SBI", "0042", "SBIN0001", "Enter UPI ID "},
        {"Asha", "asha@upi", "", "0042", "SBIN0001", "Enter Bank Name "},
        {"Asha", "asha@upi", "SBI", "\t", "SBIN0001", "Enter Account Number "},
        {"Asha", "asha@upi", "SBI", "0042", "  ", "Enter IFSC code "},
    };
    for (const auto& c : cases) {
        ProfileFixture f;
        f.OpenEditor();
        f.Fill(c.name, c.upi, c.bank, c.account, c.ifsc);
        f.Save();
        f.Settle();
        EXPECT_TRUE(f.transport->Requests().empty()) << c.toast;
        EXPECT_TRUE(f.toasts.Shown());
        EXPECT_EQ(f.toasts.Text(), c.toast);
        EXPECT_FALSE(f.toasts.IsSuccess());
        EXPECT_TRUE(f.profile->profilePanel->ActiveSelf());
    }
}

TEST(PlayerProfile, SuccessfulUpdateStoresWhatWasSentAndRefillsTheForm) {
    ProfileFixture f;
    // Added after the screen was built, so the 7 read further down must come from a later refill.
    GameAPIs::AddUserbouns(7);
    f.OpenEditor();
    f.Fill("Ravi K", "ravi@upi", "Canara", "000123", "CNRB0001");
    // The reply carries no profile data, so the values stored below have to come from what was
    // sent.
    f.transport->QueueReply(HttpResponse::Success(R"({"status":"success","message":"Profile updated"})"));
    f.Save();
    f.Settle();

    ASSERT_EQ(f.transport->Requests().size(), 1u);
    const auto& request = f.transport->Requests()[0].request;
    EXPECT_EQ(request.url, GameAPIs::updateProfileAPi);
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& field : request.fields) fields.emplace_back(field.name, field.value);
    // Compared as an ordered list: the account goes before the bank name here, though Fill takes
    // them the other way round. Values are text, so 000123 keeps its zeros.
    const std::vector<std::pair<std::string, std::string>> want = {
        {"userid", "17"},      {"name", "Ravi K"},        {"upi_id", "ravi@upi"},
        {"bank_acc", "000123"}, {"bank_name", "Canara"}, {"bank_ifsc", "CNRB0001"}};
    EXPECT_EQ(fields, want);

    EXPECT_FALSE(f.profile->profilePanel->ActiveSelf());
    EXPECT_FALSE(f.profile->avatarPanel->ActiveSelf());
    EXPECT_EQ(f.toasts.Text(), "Profile updated");
    EXPECT_TRUE(f.toasts.IsSuccess());
    EXPECT_EQ(GameAPIs::GetUserName(), "Ravi K");
    EXPECT_EQ(GameAPIs::GetUserUPID(), "ravi@upi");
    EXPECT_EQ(GameAPIs::bankName, "Canara");
    EXPECT_EQ(GameAPIs::bankAcountNumber, "000123");
    EXPECT_EQ(GameAPIs::bankIFSEID, "CNRB0001");
    EXPECT_EQ(f.profile->nameTxt1->text, "Ravi K");
    EXPECT_EQ(f.profile->bouns->text, "7");

    // Reopened, the form shows the new details.
    f.OpenEditor();
    EXPECT_EQ(f.profile->nameTxt->GetText(), "Ravi K");
    EXPECT_EQ(f.profile->upId->GetText(), "ravi@upi");
    EXPECT_EQ(f.profile->bankName->GetText(), "Canara");
    EXPECT_EQ(f.profile->bankAccount->GetText(), "000123");
    EXPECT_EQ(f.profile->bankIFSEID->GetText(), "CNRB0001");
}

TEST(PlayerProfile, RefusalClosesWithTheMessageAndTransportFailureChangesNothing) {
    struct Case {
        const char* label;
        HttpResponse reply;
        bool toast, editorOpen;
    };
    // An HTTP success with status "error" is an answer from the server: its message is shown and
    // the editor closes. For the 503 the body does not count, even though it says success; like a
    // lost connection it gives no toast and leaves the editor open with the typed values.
    const Case cases[] = {
        {"refusal", HttpResponse::Success(R"({"status":"error","message":"Enter a valid UPI id"})"), true, false},
        {"server error", HttpResponse::HttpError(503, R"({"status":"success","message":"x"})"), false, true},
        {"no connection", HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused"), false, true},
    };
    for (const auto& c : cases) {
        ProfileFixture f;
        GameAPIs::SetUserName("Asha");
        f.OpenEditor();
        f.Fill("Ravi", "bad", "Canara", "000123", "CNRB0001");
        f.transport->QueueReply(c.reply);
        f.Save();
        f.Settle();
        EXPECT_EQ(f.toasts.Shown(), c.toast) << c.label;
        if (c.toast) {
            EXPECT_EQ(f.toasts.Text(), "Enter a valid UPI id");
            EXPECT_FALSE(f.toasts.IsSuccess());
        }
        EXPECT_EQ(f.profile->profilePanel->ActiveSelf(), c.editorOpen) << c.label;
        // The form says Ravi, but none of these cases may store it.
        EXPECT_EQ(GameAPIs::GetUserName(), "Asha") << c.label;
        EXPECT_TRUE(GameAPIs::bankName.empty()) << c.label;
    }
}

TEST(PlayerProfile, LoginFillsTheFormAndAFreshInstallShowsTheFirstAvatarEverywhere) {
    ProfileFixture f;
    GameAPIs::SetUserName("Asha");
    GameAPIs::SetUserUPId("asha@upi");
    GameAPIs::AddUserbouns(12);
    GameAPIs::bankName = "SBI";
    GameAPIs::bankAcountNumber = "0042";
    GameAPIs::bankIFSEID = "SBIN0001";
    // The form is filled within this call, so no Settle follows.
    LoginManager::loginSuccess.Invoke();

    // No avatar was chosen in this test, so the picture for id 0 is expected.
    auto first = f.pictures("avatar_0");
    for (const auto& picture : f.AvatarPlaces()) EXPECT_EQ(picture, first);
    EXPECT_EQ(f.profile->nameTxt->GetText(), "Asha");
    EXPECT_EQ(f.profile->nameTxt1->text, "Asha");
    EXPECT_EQ(f.profile->upId->GetText(), "asha@upi");
    EXPECT_EQ(f.profile->bouns->text, "12");
    EXPECT_EQ(f.profile->bankAccount->GetText(), "0042");
    EXPECT_EQ(f.profile->bankIFSEID->GetText(), "SBIN0001");
}

TEST(PlayerProfile, ChosenAvatarIsStoredAndShownInAllFourPlaces) {
    ProfileFixture f;
    f.profile->avatarPanel->SetActive(true);
    // Pressing the panel's own button covers the whole path: the id is stored, the panel closes
    // and the pictures change.
    f.profile->avatarPanel->Find("Panel/Avatar3")->GetComponent<platform::Button>()->onClick.Invoke();
    EXPECT_EQ(GameAPIs::GetAvatarID(), 3);
    EXPECT_FALSE(f.profile->avatarPanel->ActiveSelf());
    for (const auto& picture : f.AvatarPlaces()) EXPECT_EQ(picture, f.pictures("avatar_3"));

    // An id outside the set leaves the pictures as they were.
    f.profile->SetImage(42);
    for (const auto& picture : f.AvatarPlaces()) EXPECT_EQ(picture, f.pictures("avatar_3"));
}

TEST(PlayerProfile, AnInactiveProfileIsNotRefilledByALogin) {
    ProfileFixture f;
    GameAPIs::SetUserName("Asha");
    // A login raised while the node is inactive is missed, not kept for later: the name is stored,
    // yet the field stays empty after the node is active again.
    f.profile->node().SetActive(false);
    LoginManager::loginSuccess.Invoke();
    f.profile->node().SetActive(true);
    EXPECT_EQ(f.profile->nameTxt->GetText(), "");
    EXPECT_EQ(f.menuAvatar->sprite, f.pictures("placeholder"));
}

// The login fills the form before the first wallet load has stored the UPI
// id; opening the editor afterwards shows it, without overwriting a typed one.
TEST(PlayerProfile, OpeningTheEditorShowsTheUpiIdOfTheLatestWalletLoad) {
    ProfileFixture f;
    GameAPIs::SetUserName("Asha");
    LoginManager::loginSuccess.Invoke();
    EXPECT_EQ(f.profile->upId->GetText(), "");
    GameAPIs::SetUserUPId("asha@bank");  // as the wallet load stores it
    f.profile->ShowProfile();
    EXPECT_TRUE(f.profile->profilePanel->ActiveSelf());
    EXPECT_EQ(f.profile->upId->GetText(), "asha@bank");
    EXPECT_EQ(f.profile->nameTxt->GetText(), "Asha");

    // The panel is still open for the second ShowProfile, and a field that holds text wins over
    // the stored id.
    f.profile->upId->SetText("typed@upi");
    GameAPIs::SetUserUPId("other@bank");
    f.profile->ShowProfile();
    EXPECT_EQ(f.profile->upId->GetText(), "typed@upi");
}

} // namespace
} // namespace profiletest
