/*
 * Checks automatic betting at two levels: the AutoBet object alone, fed with made-up wins and
 * balances, and the game screen played through whole periods with canned server replies. In the
 * first, the loop asks whether to bet, reports the bet as placed, then reports the round's win and
 * new balance, which is where stop conditions take effect. In the second, Periods::Play drives one
 * period from clock to crash, and the tests count the bet requests sent to see when betting ended.
 */
#include "AviatorFixture.h"

#include "games/aviator/AutoBet.h"

#include <gtest/gtest.h>

namespace aviatortest {
namespace {

// Rounds of a stake of 10 from a balance of 1000; each round is the win it
// brought (0 a loss). The auto-bet stops where the case says.
TEST(AutoBet, EachStopConditionEndsTheBettingAtItsRound) {
    // The stops are listed as rounds, balance below, balance above and win above. A round figure
    // of 0 sets no limit, as the balance cases run past it.
    struct Case {
        const char* what;
        AutoBet::Stops stops;
        std::vector<double> wins;
        int bets;  // how many bets are placed before it stops
        const char* reason;
    };
    // Balance below 975: three losses go 990, 980, 970, so the third round stops it. Balance above
    // 1010: a win of 15 gives 1005 and a win of 25 gives 1020, so it stops after two. Win limits
    // are strict: 20 does not pass a limit of 20.
    const Case cases[] = {
        {"three rounds", {3, {}, {}, {}}, {0, 0, 0, 0, 0}, 3, "3 rounds played"},
        {"balance below 975", {0, 975.0, {}, {}}, {0, 0, 0, 0, 0}, 3, "Balance below 975"},
        {"balance above 1010", {0, {}, 1010.0, {}}, {15, 25, 0, 0}, 2, "Balance above 1010"},
        {"a win above 20", {0, {}, {}, 20.0}, {15, 25, 0}, 2, "A win above 20"},
        {"a win at the figure goes on", {2, {}, {}, 20.0}, {20, 20, 20}, 2, "2 rounds played"},
        {"no condition runs on", {}, {0, 0, 0, 0}, 4, ""},
    };
    for (const Case& c : cases) {
        AutoBet bet;
        bet.Start(10, c.stops);
        double balance = 1000;
        int placed = 0;
        for (double win : c.wins) {
            if (!bet.BetNow(balance)) break;
            bet.Placed();
            ++placed;
            // The win is the gross payout, so the stake comes off every round: a win of 15 raises
            // the balance by 5.
            balance += win - 10;
            bet.RoundEnded(win, balance);
        }
        EXPECT_EQ(placed, c.bets) << c.what;
        EXPECT_EQ(bet.StopReason(), c.reason) << c.what;
        // An empty reason stands for a case that is still running when its wins run out.
        EXPECT_EQ(bet.Running(), std::string(c.reason).empty()) << c.what;
    }
    AutoBet none;
    none.Start(0, {});
    EXPECT_FALSE(none.Running()) << "no stake, no betting";
}

// The screen through whole periods: the auto-bet of panel 2 sends its stake
// at every period as an ordinary bet until its two rounds are played.
struct Periods : AviatorFixture {
    // One period: the clock, the automatic bet answered, the crash at 1.10x.
    void Play(int period, const std::string& betReply) {
        ReceiveClock(Clock("0", std::to_string(period)));
        RunFor(1);
        // Answered only if a bet was sent, so the same method also plays periods in which the
        // panel stays out.
        if (Waiting(GameAPIs::aviatorBetApi)) {
            ASSERT_TRUE(Answer(GameAPIs::aviatorBetApi, Json(betReply)));
        }
        ASSERT_TRUE(Until([&] { return manager->startRocket; }, 60 * 11));
        RunFor(1.3);
        // The crash reply is likewise given only when the screen has asked for it, and carries
        // this period's number.
        if (Waiting(GameAPIs::aviatorcrash_atApi)) {
            ASSERT_TRUE(Answer(GameAPIs::aviatorcrash_atApi, CrashReply(std::to_string(period), "1.10")));
        }
        ASSERT_TRUE(Until([&] { return !manager->startRocket; }, 60 * 8)) << "back to idle";
        Frames(2);
    }
};

TEST(AviatorAutoBet, APanelBetsEveryPeriodUntilItsRoundsArePlayed) {
    Periods f;
    f.prefs.SetFloat(GameAPIs::user_PlayChips, 1000);
    f.Open();
    ASSERT_TRUE(f.Answer(GameAPIs::playchipAPi, AviatorFixture::Chips({10, 50})));
    f.Frames(2);
    ASSERT_EQ(f.screen->Find("Controls/Chips")->ChildCount(), 2);
    f.Click("Controls/Panel2/Amount");
    // Child 1 is the second chip, 50, which is the amount both bets must carry.
    f.screen->Find("Controls/Chips")->GetChild(1)->GetComponent<platform::Button>()->onClick.Invoke();
    f.Click("Controls/Panel2/AutoBet");
    ASSERT_TRUE(f.Shown("AutoBetPopup"));
    f.manager->autoRounds->SetText("2");
    f.Click("AutoBetPopup/Start");
    EXPECT_FALSE(f.Shown("AutoBetPopup"));
    EXPECT_TRUE(f.manager->panels[1].autoBet.Running());
    EXPECT_EQ(f.TextAt("Controls/Panel2/AutoBet/Label")->text, "STOP 0");

    const std::string ok = R"({"status":"success","panel":"2"})";
    // Three periods are played for a limit of two rounds; the third shows that no further bet goes
    // out.
    for (int period = 11; period <= 13; ++period) f.Play(period, ok);
    auto bets = f.SentTo(GameAPIs::aviatorBetApi);
    ASSERT_EQ(bets.size(), 2u) << "two rounds, then it stops";
    for (const auto* bet : bets) {
        EXPECT_EQ(*bet->FindField("panel"), "2");
        EXPECT_EQ(*bet->FindField("amount"), "50");
    }
    EXPECT_EQ(*bets[0]->FindField("period_id"), "11");
    EXPECT_EQ(*bets[1]->FindField("period_id"), "12");
    EXPECT_FALSE(f.manager->panels[1].autoBet.Running());
    EXPECT_EQ(f.manager->panels[1].autoBet.StopReason(), "2 rounds played");
    EXPECT_EQ(f.TextAt("Controls/Panel2/AutoBet/Label")->text, "AUTO");
    EXPECT_FALSE(f.manager->panels[0].autoBet.Running()) << "panel 1 never bet";
}

TEST(AviatorAutoBet, ARefusedBetOrTheTabStopsIt) {
    Periods f;
    f.Open();
    ASSERT_TRUE(f.Answer(GameAPIs::playchipAPi, AviatorFixture::Chips({10})));
    f.Frames(2);
    ASSERT_EQ(f.screen->Find("Controls/Chips")->ChildCount(), 1);
    f.screen->Find("Controls/Chips")->GetChild(0)->GetComponent<platform::Button>()->onClick.Invoke();
    f.manager->StartAutoBet(0, {});
    // The server's refusal message becomes the stop reason, and period 12 then adds no request.
    f.Play(11, R"({"status":"error","message":"Not enough chips"})");
    EXPECT_FALSE(f.manager->panels[0].autoBet.Running());
    EXPECT_EQ(f.manager->panels[0].autoBet.StopReason(), "Not enough chips");
    f.Play(12, R"({"status":"success"})");
    EXPECT_EQ(f.Count(GameAPIs::aviatorBetApi), 1);

    // The stake is set directly before restarting, because an auto-bet without a stake does not
    // run.
    f.manager->panels[0].betAmount = 10;
    f.manager->StartAutoBet(0, {});
    f.Click("Controls/Panel1/AutoBet");
    EXPECT_EQ(f.manager->panels[0].autoBet.StopReason(), "Stopped");
    f.Play(13, R"({"status":"success"})");
    // The count covers the whole test, so the 1 is still the refused bet of period 11; the
    // restarted auto-bet was stopped before it sent any.
    EXPECT_EQ(f.Count(GameAPIs::aviatorBetApi), 1);
}

} // namespace
} // namespace aviatortest
