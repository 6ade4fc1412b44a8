/*
 * Plays the promotion screens by hand through the UI driver: the invite code and team, the daily
 * bonus, the tournaments and the bonus wheel. Each test starts the app, logs a player in, opens
 * screens from the Promotions panel and compares the label texts with what the server should have
 * granted. The wallet serves as the cross-check, because a claim, a fee or a prize has to show up
 * in its balances too. Several tests change players within one app run, so they also tell what
 * belongs to an account from what a screen still holds from the last login.
 */
#include "SceneFixture.h"

namespace scenetest {
namespace {

// These node paths end in a slash so that a child's name can be appended directly.
const std::string kLogin = "Main/Loading/LoginPanel/LoginForm/";
const std::string kRegister = "Main/Loading/Register/Panel/";
const std::string kRefer = "Main/Menu/ReferEarn/Panel/";
const std::string kDaily = "Main/Menu/DailyBonus/Panel/";
const std::string kWallet = "Main/Menu/Wallet/Panel/";

// The void helpers use ASSERT macros, which return from the helper alone; the calling test goes on
// with its next line after such a failure. A helper that returns a value has to use EXPECT or hand
// back its result.
class Promotions : public SceneFixture {
public:
    void LogIn(const std::string& phone, const std::string& password) {
        LogInByHand(phone, password);
        ASSERT_TRUE(Until([&] { return MenuShown(); })) << Toast();
        ASSERT_TRUE(Settle());
    }
    // Goes through the menu's header, so the tests close their panels first. The login form's
    // phone field marks the end of the logout, and LogIn or RegisterPlayer can follow.
    void LogOut() {
        Press("Main/Menu/Header/Settings");
        Press("Main/Menu/Settings/Panel/Logout");
        ASSERT_TRUE(Until([&] { return Active(kLogin + "Phone"); }));
    }
    // The name serves twice: "ReferEarn" is the button Main/Menu/Promotions/Panel/ReferEarn and
    // also the screen Main/Menu/ReferEarn. A new promotion can use this helper only if both nodes
    // share its name.
    void OpenPromotion(const std::string& name) {
        Press("Main/Menu/BottomBar/Promotions");
        Press("Main/Menu/Promotions/Panel/" + name);
        ASSERT_TRUE(Active("Main/Menu/" + name));
        ASSERT_TRUE(Settle());
    }
    // Two layers are open, the promotion's screen and the Promotions panel it was opened from, and
    // they are closed in the reverse order.
    void ClosePromotion(const std::string& name) {
        Press("Main/Menu/" + name + "/Panel/Close");
        Press("Main/Menu/Promotions/Panel/Close");
        ASSERT_FALSE(Active("Main/Menu/Promotions"));
    }
    // The invite code in the invitation text the screen shows.
    std::string ShownInviteCode() {
        std::string text = TextOf(kRefer + "Pages/Invite/Preview/Text");
        auto at = text.find("invite code ");
        // This fallback is longer than 8 characters, so the tests' length check fails on it and
        // prints the text that was really shown.
        if (at == std::string::npos) return "<no code in \"" + text + "\">";
        // Skips "invite code ", which is 12 characters long with its trailing space. The code then
        // runs up to the next colon; without a colon, substr takes the rest of the text.
        at += 12;
        return text.substr(at, text.find(':', at) - at);
    }
    // Registers a new player through the register form and leaves them logged in.
    void RegisterPlayer(const std::string& name, const std::string& phone, const std::string& password,
                        const std::string& invite = "") {
        // The register form is reached from the login form, so nobody may be logged in at this
        // point.
        Press(kLogin + "Register");
        Type(kRegister + "Name", name);
        Type(kRegister + "Phone", phone);
        Press(kRegister + "GetCode");
        // The request for the code has to be finished before the sent code can be read back.
        ASSERT_TRUE(Settle());
        const std::string code = LastCodeSentTo(phone);
        ASSERT_FALSE(code.empty());
        Type(kRegister + "Code", code);
        Type(kRegister + "Password", password);
        if (!invite.empty()) Type(kRegister + "Invite", invite);
        Press(kRegister + "Submit");
        ASSERT_TRUE(Until([&] { return MenuShown(); })) << Toast();
        ASSERT_TRUE(Settle());
    }
    // Reads the label once, after half a second and a settle. It suits a value that should already
    // be final; BonusBecomes polls instead.
    std::string BonusShown() {
        Press("Main/Menu/BottomBar/Wallet");
        Advance(0.5);
        EXPECT_TRUE(Settle());
        std::string shown = TextOf(kWallet + "Balances/Bonus/Amount");
        Press(kWallet + "Close");
        return shown;
    }
    // The wallet's bonus label reaches `amount` at one of its reloads.
    bool BonusBecomes(const std::string& amount) {
        Press("Main/Menu/BottomBar/Wallet");
        // The result is kept rather than returned at once, so the wallet is closed on failure as
        // well and does not stay open over the next steps.
        bool shown = Until([&] { return TextOf(kWallet + "Balances/Bonus/Amount") == amount; });
        Press(kWallet + "Close");
        return shown;
    }
};

TEST_F(Promotions, AnInvitedPlayerJoinsTheTeamAndTodaysBonusCreditsOnce) {
    StartApp();
    LogIn(kDemoPhone, kDemoPassword);
    OpenPromotion("ReferEarn");
    const std::string demoCode = ShownInviteCode();
    ASSERT_EQ(demoCode.size(), 8u) << demoCode;
    ClosePromotion("ReferEarn");
    LogOut();

    // A friend registers with the demo player's code and is logged in.
    const std::string phone = "9123400077";
    // These are the steps of RegisterPlayer with an invite given, so a change to the form touches
    // both places.
    Press(kLogin + "Register");
    Type(kRegister + "Name", "Bina");
    Type(kRegister + "Phone", phone);
    Press(kRegister + "GetCode");
    ASSERT_TRUE(Settle());
    const std::string code = LastCodeSentTo(phone);
    ASSERT_FALSE(code.empty());
    Type(kRegister + "Code", code);
    Type(kRegister + "Password", "Bina-plays-1234");
    Type(kRegister + "Invite", demoCode);
    Press(kRegister + "Submit");
    ASSERT_TRUE(Until([&] { return MenuShown(); })) << Toast();
    ASSERT_TRUE(Settle());
    // Read while the friend is logged in, because the team row is compared with it later under the
    // demo player's login.
    const std::string friendId = std::to_string(GameAPIs::GetUserID());

    // The friend's own screen: their own code, nothing from the demo player.
    OpenPromotion("ReferEarn");
    EXPECT_NE(ShownInviteCode(), demoCode);
    EXPECT_EQ(TextOf(kRefer + "Summary/Total/Amount"), "0");
    ClosePromotion("ReferEarn");

    // Today's bonus: day 1 is claimable; one claim credits, a second is refused.
    EXPECT_EQ(BonusShown(), "0");
    OpenPromotion("DailyBonus");
    ASSERT_TRUE(Active(kDaily + "Days/Day1"));
    EXPECT_EQ(TextOf(kDaily + "Days/Day1/Amount"), "Bouns 5");
    EXPECT_FALSE(driver->IsInteractable(kDaily + "Days/Day2").value) << "later days cannot be pressed";
    Press(kDaily + "Days/Day1");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Toast(), "Day 1 bonus of 5 chips added to your bonus balance");
    EXPECT_TRUE(Active(kDaily + "Days/Day1/Claimed"));
    Advance(2.5);
    // The claimed day can still be pressed. The refusal has a different text from the first toast,
    // so the earlier message cannot satisfy the check.
    Press(kDaily + "Days/Day1");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Toast(), "Already claimed today");
    ClosePromotion("DailyBonus");
    EXPECT_EQ(BonusShown(), "5");
    EXPECT_TRUE(Until([&] { return TextOf("Main/Menu/Header/Bonus/Amount") == "5"; }))
        << "the lobby's header shows the bonus too: " << TextOf("Main/Menu/Header/Bonus/Amount");
    for (const char* balance : {"Balance", "Winnings", "Safe"})
        EXPECT_TRUE(Active(std::string("Main/Menu/Header/") + balance + "/Amount")) << balance;
    LogOut();

    // The demo player sees the friend in the direct team.
    LogIn(kDemoPhone, kDemoPassword);
    OpenPromotion("ReferEarn");
    Press(kRefer + "Tabs/Team");
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Active(kRefer + "Pages/Team/List/Content/Row"));
    EXPECT_EQ(TextOf(kRefer + "Pages/Team/List/Content/Row/Id"), friendId);
    EXPECT_EQ(TextOf(kRefer + "Pages/Team/List/Content/Row/Name"), "Bina");
    EXPECT_EQ(TextOf(kRefer + "Pages/Team/List/Content/Row/TodayB"), "0");
}

TEST_F(Promotions, TheDemoPlayerRegistersForTheSeededTournamentAndSeesTheFeeAndTicket) {
    StartApp();
    LogIn(kDemoPhone, kDemoPassword);
    const std::string chips = kWallet + "Balances/Chips/Amount";
    Press("Main/Menu/BottomBar/Wallet");
    // Fixes the starting balance, so that 900 at the end means exactly one fee: 1000 - 100. A
    // second charge would leave 800.
    ASSERT_TRUE(Until([&] { return TextOf(chips) == "1000"; })) << TextOf(chips);
    Press(kWallet + "Close");

    const std::string tournaments = "Main/Menu/Tournaments/Panel/";
    OpenPromotion("Tournaments");
    ASSERT_TRUE(Until([&] { return Active(tournaments + "Pages/Current/List/Content/Tournament"); }));
    EXPECT_EQ(TextOf(tournaments + "Pages/Current/List/Content/Tournament/Label"), "Dragon Tiger");
    const std::string facts = TextOf(tournaments + "Pages/Current/List/Content/Tournament/Facts");
    for (const char* part : {"Prize ", "Starts ", "Fee 100"}) EXPECT_NE(facts.find(part), std::string::npos) << facts;
    Press(tournaments + "Pages/Current/List/Content/Tournament");
    const std::string details = "Main/Menu/Tournaments/Details/Panel/";
    ASSERT_TRUE(Until([&] { return TextOf(details + "Facts/Fee/Value") == "100 Chips"; }));
    EXPECT_EQ(TextOf(details + "Title"), "Dragon Tiger");
    // Zero players before registering makes the later "1" the effect of this registration.
    EXPECT_EQ(TextOf(details + "Facts/Players/Value"), "0");
    Press(details + "Register");
    EXPECT_TRUE(Until([&] { return Toast() == "You are registered for the Dragon Tiger tournament. Your ticket is TK100001"; }))
        << Toast();
    EXPECT_TRUE(Until([&] { return TextOf(details + "Facts/Players/Value") == "1"; }))
        << "the detail counts the new player: " << TextOf(details + "Facts/Players/Value");
    // The second press must be refused and must cost nothing, which the wallet check at the end
    // confirms.
    Press(details + "Register");
    EXPECT_TRUE(Until([&] { return Toast() == "You are already registered for this tournament"; })) << Toast();
    Press(details + "Close");

    Press(tournaments + "Tabs/Tickets");
    const std::string ticket = tournaments + "Pages/Tickets/List/Content/Row/";
    ASSERT_TRUE(Until([&] { return Active(tournaments + "Pages/Tickets/List/Content/Row"); }));
    EXPECT_EQ(TextOf(ticket + "C0"), "TK100001");
    EXPECT_EQ(TextOf(ticket + "C1"), "Dragon Tiger");
    EXPECT_EQ(TextOf(ticket + "C5"), "Active");
    Press(tournaments + "Close");
    Press("Main/Menu/Promotions/Panel/Close");
    Press("Main/Menu/BottomBar/Wallet");
    EXPECT_TRUE(Until([&] { return TextOf(chips) == "900"; })) << "the fee leaves the balance once: " << TextOf(chips);
    // One more second lets a late second charge show before the balance is read again.
    Advance(1);
    EXPECT_EQ(TextOf(chips), "900");
}

TEST_F(Promotions, TheWheelTurnsToTheServersDrawAndAReinstallSeesTheCountdown) {
    StartApp();
    LogIn(kDemoPhone, kDemoPassword);
    const std::string wheel = "Main/Menu/BonusWheel/Panel/Side/";
    OpenPromotion("BonusWheel");
    // The button is looked at for interactability only once it is active, as the && stops at the
    // first false.
    ASSERT_TRUE(Until([&] { return Active(wheel + "FreeSpin") && driver->IsInteractable(wheel + "FreeSpin").value; }));
    Press(wheel + "FreeSpin");
    ASSERT_TRUE(Until([&] { return TextOf(wheel + "Delta").starts_with("+"); })) << TextOf(wheel + "Delta");
    // The draw is not known beforehand, so the shown delta becomes the expected value: "+20" would
    // give "20". Comparing it with the whole bonus balance works because nothing else in this test
    // grants a bonus.
    const std::string prize = TextOf(wheel + "Delta").substr(1);
    ASSERT_TRUE(Settle());
    // Matches 02:59:59 down to 02:59:00, the first minute of a three-hour countdown. The check
    // after the second login uses the same prefix, so both must fall within that minute.
    EXPECT_TRUE(TextOf(wheel + "Timer/Text").starts_with("02:59:")) << TextOf(wheel + "Timer/Text");
    ClosePromotion("BonusWheel");
    EXPECT_TRUE(BonusBecomes(prize)) << "the bonus is the prize the server drew";

    // A reinstall keeps nothing on the device; the server still says when.
    LogOut();
    LogIn(kDemoPhone, kDemoPassword);
    OpenPromotion("BonusWheel");
    ASSERT_TRUE(Until([&] { return TextOf(wheel + "Timer/Text").starts_with("02:59:"); }))
        << TextOf(wheel + "Timer/Text");
    // Either a hidden button or one that cannot be pressed is accepted.
    EXPECT_FALSE(Active(wheel + "FreeSpin") && driver->IsInteractable(wheel + "FreeSpin").value);
    Advance(1);
    EXPECT_FALSE(Active(wheel + "Delta")) << "no prize is shown for a spin the server did not draw";
    ClosePromotion("BonusWheel");
    // The same amount as before, so logging in again credited nothing more.
    EXPECT_TRUE(BonusBecomes(prize));
}

TEST_F(Promotions, TheNextPlayerSeesNothingOfThePreviousOnesScreens) {
    StartApp();
    // The second account is made first and without an invite; its later login then follows
    // directly on the demo player's in the same app run.
    RegisterPlayer("Bina", "9123400078", "Bina-plays-1234");
    LogOut();

    LogIn(kDemoPhone, kDemoPassword);
    OpenPromotion("ReferEarn");
    const std::string demoCode = ShownInviteCode();
    ASSERT_EQ(demoCode.size(), 8u) << demoCode;
    ClosePromotion("ReferEarn");
    OpenPromotion("DailyBonus");
    ASSERT_TRUE(Active(kDaily + "Days/Day1"));
    Press(kDaily + "Days/Day1");
    ASSERT_TRUE(Settle());
    // Proves that the mark was on screen for the demo player; without this, its absence for the
    // next player would show nothing.
    ASSERT_TRUE(Active(kDaily + "Days/Day1/Claimed"));
    ClosePromotion("DailyBonus");
    const std::string tournaments = "Main/Menu/Tournaments/Panel/";
    OpenPromotion("Tournaments");
    ASSERT_TRUE(Until([&] { return Active(tournaments + "Pages/Current/List/Content/Tournament"); }));
    Press(tournaments + "Pages/Current/List/Content/Tournament");
    Press("Main/Menu/Tournaments/Details/Panel/Register");
    ASSERT_TRUE(Settle());
    Press("Main/Menu/Tournaments/Details/Panel/Close");
    Press(tournaments + "Tabs/Tickets");
    ASSERT_TRUE(Until([&] { return Active(tournaments + "Pages/Tickets/List/Content/Row"); }));
    Press(tournaments + "Close");
    Press("Main/Menu/Promotions/Panel/Close");
    // The label read next should be 1000 + 5 - 100 = 905, so it counts the claimed bonus chips
    // along with the others.
    Press("Main/Menu/BottomBar/Wallet");
    // The 100-chip fee took its bonus share from the day's 5 bonus chips.
    ASSERT_TRUE(Until([&] { return TextOf(kWallet + "Balances/Chips/Amount") == "905"; }))
        << TextOf(kWallet + "Balances/Chips/Amount");
    Press(kWallet + "Close");
    LogOut();

    LogIn("9123400078", "Bina-plays-1234");
    Press("Main/Menu/BottomBar/Wallet");
    EXPECT_TRUE(Until([&] { return TextOf(kWallet + "Balances/Chips/Amount") == "0"; }))
        << "the wallet shows the next player's chips: " << TextOf(kWallet + "Balances/Chips/Amount");
    Press(kWallet + "Close");
    OpenPromotion("Tournaments");
    Press(tournaments + "Tabs/Tickets");
    // The tab's loading must be over before a missing row means anything, since a list still
    // waiting for its answer would be empty too.
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(Active(tournaments + "Pages/Tickets/List/Content/Row")) << "the previous player's ticket is gone";
    Press(tournaments + "Close");
    Press("Main/Menu/Promotions/Panel/Close");
    OpenPromotion("ReferEarn");
    const std::string binaCode = ShownInviteCode();
    EXPECT_EQ(binaCode.size(), 8u) << binaCode;
    EXPECT_NE(binaCode, demoCode);
    // The copy button is tried as well as the label, because the clipboard text could still carry
    // the earlier player's code when the screen does not.
    Press(kRefer + "Pages/Invite/Copy");
    EXPECT_EQ(app->Headless()->clipboard().GetText().find(demoCode), std::string::npos);
    ClosePromotion("ReferEarn");
    OpenPromotion("DailyBonus");
    // The day itself must be active first, or the missing Claimed mark could merely mean that the
    // screen is not showing.
    ASSERT_TRUE(Active(kDaily + "Days/Day1"));
    EXPECT_FALSE(Active(kDaily + "Days/Day1/Claimed")) << "the demo player's claim is not the next player's";
}

}  // namespace
}  // namespace scenetest
