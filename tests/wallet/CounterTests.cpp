/*
 * Checks which stored balance a wallet label shows, how the number is written, and how many wallet
 * loads the visible labels start. Each test makes its own fixture, stores balances through
 * GameAPIs where it needs them, adds labels and reads their text or the requests sent. Loads need
 * a wallet manager in the scene, so the tests that count requests to walatandchipsAPi call
 * BuildManager first. Engine time is simulated, which makes those counts exact.
 */
#include "wallet/WalletFixture.h"

#include <gtest/gtest.h>

namespace wallettest {
namespace {

struct LabelCase {
    const char* label;
    bool winning, bonus, safe;
    float chips;
    const char* want;
};

// The flags are tried in the order bonus, safe, winning, with chips when none is set. With winning
// and bonus both on and 20 and 7 stored, the label reads 7.
TEST(Counter, ShowsTheFirstChosenBalanceInItsTextForm) {
    const LabelCase cases[] = {
        {"no flag: chips, whole", false, false, false, 100.f, "100"},
        {"no flag: chips with a fraction", false, false, false, 125.5f, "125.5"},
        {"chips keep seven digits", false, false, false, 1234567.9f, "1234568"},
        {"bonus before winning", true, true, false, 0.f, "7"},
        {"bonus before safe", false, true, true, 0.f, "7"},
        {"safe before winning", true, false, true, 0.f, "4"},
        {"winning alone", true, false, false, 0.f, "20"},
    };
    for (const auto& c : cases) {
        WalletFixture f;
        GameAPIs::AddUserChips(c.chips);
        GameAPIs::AddUserWinningChips(20);
        GameAPIs::AddUserbouns(7);
        GameAPIs::AddUserFreezChips(4);
        Counter* counter = f.AddLabel("Label", wallet::Balance::Chips);
        counter->showWinningBalanece = c.winning;
        counter->showbounsBalanece = c.bonus;
        counter->showfreeChipalanece = c.safe;
        // The flags are set by hand after AddLabel, so the label has to refresh once more. Its
        // first refresh comes at 0.25 s, inside this 0.3 s.
        f.RunFor(0.3);
        ASSERT_TRUE(counter->text) << c.label;
        EXPECT_EQ(counter->text->text, c.want) << c.label;
        // No wallet manager yet: the stored value shows and nothing is sent.
        EXPECT_TRUE(f.transport->Requests().empty()) << c.label;
    }
}

TEST(Counter, BuilderFlagsPickTheirBalance) {
    const std::pair<wallet::Balance, const char*> cases[] = {
        {wallet::Balance::Chips, "10.25"}, {wallet::Balance::Winning, "20"}, {wallet::Balance::Bonus, "7"},
        {wallet::Balance::Safe, "4"}};
    WalletFixture f;
    GameAPIs::AddUserChips(10.25f);
    GameAPIs::AddUserWinningChips(20);
    GameAPIs::AddUserbouns(7);
    GameAPIs::AddUserFreezChips(4);
    // BalanceText is read directly, without running a frame. The four stored values differ, so a
    // label reading the wrong store would fail.
    for (const auto& [balance, want] : cases) EXPECT_EQ(f.AddLabel("L", balance)->BalanceText(), want);
}

TEST(Counter, ALabelShownAgainWritesTheStoredBalanceAtOnceWithoutALoad) {
    WalletFixture f;
    f.BuildManager();
    Counter* safe = f.AddLabel("Safe", wallet::Balance::Safe);
    safe->node().SetActive(false);
    GameAPIs::AddUserFreezChips(250);
    // No frame runs between this and the check, so the text has to be written during the
    // activation itself.
    safe->node().SetActive(true);
    ASSERT_TRUE(safe->text);
    EXPECT_EQ(safe->text->text, "250");
    EXPECT_TRUE(f.SentTo(GameAPIs::walatandchipsAPi).empty()) << "showing a label starts no load";
}

TEST(Counter, TwoVisibleLabelsStartEightLoadsASecondWithAPromptServer) {
    WalletFixture f;
    f.BuildManager();
    Counter* chips = f.AddLabel("Chips", wallet::Balance::Chips);
    Counter* safe = f.AddLabel("Safe", wallet::Balance::Safe);
    for (int i = 0; i < 40; ++i) f.transport->QueueReply(WalletFixture::WalletReply(std::to_string(100 + i), "0", "0", "9"));
    // 2.1 s: refreshes at 0.25, 0.5, ... 2.0 for each label.
    f.RunFor(2.1);
    EXPECT_EQ(f.SentTo(GameAPIs::walatandchipsAPi).size(), 16u);
    EXPECT_EQ(safe->text->text, "9");
    EXPECT_NE(chips->text->text, "0");

    // A hidden label stops loading; the other keeps its four a second.
    safe->node().Parent()->SetActive(false);
    // From 2.1 s to 3.1 s the remaining label refreshes at 2.25, 2.5, 2.75 and 3.0: four more
    // loads, 16 + 4 = 20.
    f.RunFor(1.0);
    EXPECT_EQ(f.SentTo(GameAPIs::walatandchipsAPi).size(), 20u);
}

TEST(Counter, ASlowServerNeverHasMoreThanTwoLoadsWaiting) {
    WalletFixture f;
    GameAPIs::AddUserChips(50);
    f.BuildManager();
    Counter* chips = f.AddLabel("Chips", wallet::Balance::Chips);
    f.AddLabel("Safe", wallet::Balance::Safe);
    // Each reply comes 3 s (180 frames) after its request.
    for (int i = 0; i < 20; ++i) f.transport->QueueReply(WalletFixture::WalletReply("75", "0", "0", "0"), 180);
    size_t mostWaiting = 0;
    for (int frame = 0; frame < 180; ++frame) {
        f.engine.Frame(1.0 / 60);
        mostWaiting = std::max(mostWaiting, f.transport->InFlight());
    }
    // The first loads leave after about 0.25 s, so their replies are due just after 3 s. Refreshes
    // that fall due meanwhile add no third request, and the stored 50 still shows.
    EXPECT_EQ(f.SentTo(GameAPIs::walatandchipsAPi).size(), 2u);
    EXPECT_EQ(chips->text->text, "50");

    for (int frame = 0; frame < 240; ++frame) {
        f.engine.Frame(1.0 / 60);
        mostWaiting = std::max(mostWaiting, f.transport->InFlight());
    }
    EXPECT_EQ(mostWaiting, 2u);
    EXPECT_EQ(chips->text->text, "75");
    EXPECT_GT(f.SentTo(GameAPIs::walatandchipsAPi).size(), 2u);
}

} // namespace
} // namespace wallettest

namespace wallettest {
namespace {

// The manager exists here, so the silence comes from the cleared preferences: in 2 s a visible
// label would otherwise start about eight loads.
TEST(Counter, AfterLogoutAVisibleLabelAsksForNothing) {
    WalletFixture f;
    f.BuildManager();
    Counter* chips = f.AddLabel("Chips", wallet::Balance::Chips);
    f.prefs.DeleteAll();  // what logout does
    f.RunFor(2.0);
    EXPECT_TRUE(f.SentTo(GameAPIs::walatandchipsAPi).empty());
    EXPECT_EQ(chips->text->text, "0");
}

} // namespace
} // namespace wallettest
