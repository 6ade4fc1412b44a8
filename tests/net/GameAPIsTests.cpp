/*
 * Checks the endpoint catalogue and the per-user values kept behind it. Constructing a NetFixture
 * points GameAPIs at a fake base address and an in-memory store, so it has to exist before an
 * endpoint or accessor is used. Values are then written through the static accessors and read back
 * through them or straight from the fixture's stores.
 */
#include "NetFixture.h"

#include <gtest/gtest.h>

namespace nettest {
namespace {

TEST(GameAPIs, EndpointsAreTheBaseFollowedByTheirExactPaths) {
    NetFixture f;
    EXPECT_EQ(GameAPIs::loginAPi, "https://api.test/auth/login");
    EXPECT_EQ(GameAPIs::timerApi, "https://api.test/Dragon_tiger/timer");
    EXPECT_EQ(GameAPIs::placeBettingAPi, "https://api.test/dragon_tiger/place_bet");
    EXPECT_EQ(GameAPIs::withDrawAPi, "https://api.test/Wallet/withdraw");
    EXPECT_EQ(GameAPIs::depositeHistoryAPi, "https://api.test/wallet/deposits");
    // The catalogue entry has no trailing slash, so the caller adds one before the id:
    // "tournament/details" + "/" + "7".
    EXPECT_EQ(GameAPIs::turnamentDetailesAPi + "/" + std::to_string(7), "https://api.test/tournament/details/7");
}

TEST(GameAPIs, FreshInstallReadsDefaultsAndAddAccessorsOverwrite) {
    NetFixture f;
    EXPECT_EQ(GameAPIs::GetUserID(), 0);
    EXPECT_EQ(GameAPIs::GetUserPhone(), "");
    EXPECT_EQ(GameAPIs::GetUserPassword(), "");
    EXPECT_EQ(GameAPIs::GetUserChips(), 0.0f);
    EXPECT_EQ(f.prefs.GetInt(GameAPIs::login_Done), 0);
    GameAPIs::AddUserChips(12.5f);
    EXPECT_EQ(GameAPIs::GetUserChips(), 12.5f);
    // Storing 10 twice after 12.5 must leave 10, not 32.5: the Add accessors replace the value and
    // do not sum.
    GameAPIs::AddUserChips(10);
    GameAPIs::AddUserChips(10);
    EXPECT_EQ(GameAPIs::GetUserChips(), 10.0f);
    GameAPIs::AddUserWinningChips(3);
    GameAPIs::AddUserWinningChips(3);
    EXPECT_EQ(GameAPIs::GetUserWinChips(), 3);
}

TEST(GameAPIs, PasswordAndTokenLiveInTheCredentialStoreAndDeleteAllClearsEverything) {
    NetFixture f;
    GameAPIs::SetUserPassword("s3cret");
    GameAPIs::SetSessionToken("tok");
    GameAPIs::SetUserName("Asha");
    f.prefs.SetInt("MusicEnabled", 1);
    f.prefs.SetInt("SoundEnabled", 1);
    EXPECT_FALSE(f.prefs.HasKey(GameAPIs::user_Password));
    EXPECT_EQ(f.credentials->Get(GameAPIs::user_Password), "s3cret");
    // Clearing the preferences also empties the credential store, which the fixture passed to them
    // at construction.
    f.prefs.DeleteAll();
    EXPECT_EQ(GameAPIs::GetUserPassword(), "");
    EXPECT_EQ(GameAPIs::GetSessionToken(), "");
    EXPECT_EQ(GameAPIs::GetUserName(), "");
    EXPECT_EQ(f.prefs.GetInt("MusicEnabled"), 0);
    EXPECT_EQ(f.prefs.GetInt("SoundEnabled"), 0);
}

} // namespace
} // namespace nettest
