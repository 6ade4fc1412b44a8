// The Aviator round as the player sees it: the waiting time from the server's
// clock, stacked chip bets, the automatic cash-out field, the bet and
// cash-out requests with the win panels, the crash notice and the strip of
// previous crash points.

#include "AviatorFixture.h"
#include "net/CommitmentStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace aviatortest {
namespace {

// Betting takes the first ten seconds of a period, so the wait is 10 - time: 3 gives 7, and -5
// gives 15. Past that point fly_at decides. Zero means there is no flight to join and the wait
// runs to second 20, so 17 gives 3; a nonzero value joins the flight at that multiplier.
TEST(AviatorClock, TheClockReplyDecidesTheWaitOrJoinsTheFlight) {
    struct Case {
        const char* time;
        const char* flyAt;
        bool joins;
        float wait;          // seconds until take-off, when not joining
        const char* shown;   // the multiplier just after joining
    };
    // Two rows are easy to misread. At second 4 a fly_at of 0.45 is ignored, because betting is
    // still open. At second 14 both 1.8 and 0.8 join at 1.80x: a value below 1 is taken as the
    // part above 1.
    const Case cases[] = {
        {"3", "0", false, 7, nullptr},
        {"17", "0", false, 3, nullptr},
        {"0", "0", false, 10, nullptr},
        // During the pause the server names the next period with the
        // seconds until it begins.
        {"-5", "0", false, 15, nullptr},
        {"4", "0.45", false, 6, nullptr},
        {"14", "1.8", true, 0, "1.80x"},
        {"14", "0.8", true, 0, "1.80x"},
        {"21", "2.5", true, 0, "2.50x"},
    };
    for (const Case& c : cases) {
        // Each case needs its own screen, since a started round would carry over into the next
        // one.
        AviatorFixture g;
        g.Open();
        g.ReceiveClock(AviatorFixture::Clock(c.time, "9", c.flyAt));
        EXPECT_TRUE(g.manager->isGameStart) << c.time;
        EXPECT_EQ(g.manager->peridId, 9);
        if (c.joins) {
            // Two frames add less than 0.003x, so the text still shows the multiplier joined at.
            g.Frames(2);
            EXPECT_TRUE(g.manager->startRocket) << c.time << " " << c.flyAt;
            EXPECT_TRUE(g.rocket->node().ActiveSelf());
            EXPECT_EQ(g.Multiplier(), c.shown);
        } else {
            // ReceiveClock has already run two frames of the wait; the extra half frame covers
            // rounding.
            EXPECT_NEAR(g.manager->remiangTime, c.wait, 2.5 / 60) << c.time;
            EXPECT_FALSE(g.manager->startRocket);
            // The checks bracket take-off, about a tenth of a second on either side of it.
            g.RunFor(c.wait - 0.1);
            EXPECT_FALSE(g.manager->startRocket) << c.time;
            EXPECT_TRUE(g.Shown("Flight/Waiting/Timer"));
            g.RunFor(0.2);
            EXPECT_TRUE(g.manager->startRocket) << c.time;
            EXPECT_FALSE(g.Shown("Flight/Waiting/Timer"));
            EXPECT_TRUE(g.rocket->node().ActiveSelf());
        }
    }
}

// When time_ms is present it overrides the whole seconds in time and the multiplier in fly_at,
// both of which are too coarse to place the round.
TEST(AviatorClock, TheMillisecondsPlaceTheWaitAndTheFlightAndBetsCloseAQuarterSecondEarly) {
    {
        // 9.6 s into the period: 0.4 s of betting left, not 1 s.
        AviatorFixture g;
        g.Open();
        g.ReceiveClock(AviatorFixture::Clock("9", "9", "0", "9600"));
        EXPECT_NEAR(g.manager->remiangTime, 0.4, 2.5 / 60);
        EXPECT_TRUE(g.screen->Find("Controls/Panel1/Bet")->GetComponent<platform::Button>()->interactable);
        // About 0.37 s was left after the clock reply; 0.2 s later it is 0.17 s, inside the closed
        // quarter second but still before take-off.
        g.RunFor(0.2);
        EXPECT_FALSE(g.manager->startRocket);
        EXPECT_FALSE(g.screen->Find("Controls/Panel1/Bet")->GetComponent<platform::Button>()->interactable)
            << "bets close a quarter second before take-off";
        g.RunFor(0.2);
        EXPECT_TRUE(g.manager->startRocket);
    }
    {
        // 14.96 s: 4.96 s of flight is 1.41x, though the text says 1.33.
        AviatorFixture g;
        g.Open();
        g.ReceiveClock(AviatorFixture::Clock("14", "9", "1.33", "14960"));
        g.Frames(1);
        ASSERT_TRUE(g.manager->startRocket);
        // The flight began at second 10, so the multiplier is 1 + 4.96 / 12 = 1.413. The 1.33 in
        // the text is what four whole seconds would give.
        EXPECT_EQ(g.Multiplier(), "1.41x");
    }
}

// A reply is taken whole or not at all: one missing, malformed or non-finite field, or a status
// other than success, leaves the round unstarted. A time sent as a bare number instead of a string
// is refused as well.
TEST(AviatorClock, ABrokenClockReplyStartsNothing) {
    const char* replies[] = {
        R"({"status":"success","time":"abc","period_id":"9","fly_at":"0"})",
        R"({"status":"success","period_id":"9","fly_at":"0"})",
        R"({"status":"success","time":"3","fly_at":"0"})",
        R"({"status":"success","time":"3","period_id":"9","fly_at":"fast"})",
        R"({"status":"success","time":"3","period_id":"9","fly_at":"NaN"})",
        R"({"status":"error","time":"3","period_id":"9","fly_at":"0"})",
        R"({"status":"success","time":3,"period_id":"9","fly_at":"0"})",
        "not json",
    };
    for (const char* reply : replies) {
        AviatorFixture f;
        f.Open();
        f.ReceiveClock(AviatorFixture::Json(reply));
        // Longer than the seven seconds a time of 3 would leave, so a reply accepted by mistake
        // would have taken off by now.
        f.RunFor(12);
        EXPECT_FALSE(f.manager->isGameStart) << reply;
        EXPECT_FALSE(f.manager->startRocket) << reply;
        EXPECT_EQ(f.Count(GameAPIs::aviatorcrash_atApi), 0) << "no period, no crash poll: " << reply;
    }
}

// No reply is scripted for the bet, so its request stays open past take-off. A bet counts once the
// server accepts it, not when it is sent.
TEST(AviatorBets, ChipsStackUntilTakeOffAndTheBetSendsTheTotal) {
    AviatorFixture f;
    // Queued before Open, because the chips request leaves as soon as the screen is activated.
    f.transport->QueueReplyFor(GameAPIs::playchipAPi, AviatorFixture::Chips({10, 50, 100}));
    f.Open();
    f.Frames(3);
    Node* chips = f.screen->Find("Controls/Chips");
    ASSERT_EQ(chips->ChildCount(), 3);
    EXPECT_EQ(chips->GetChild(1)->Find("Value")->GetComponent<platform::Text>()->text, "50");
    // The amount is shown by the Value text alone; the label in the button's first child stays
    // blank.
    EXPECT_EQ(chips->GetChild(1)->GetChild(0)->GetComponent<platform::Text>()->text, "");
    f.ReceiveClock(AviatorFixture::Clock("2", "31"));

    // The handler is called directly, so the press after take-off shows that the manager itself
    // refuses the chip, whatever state the button is in.
    auto press = [&](int i) { chips->GetChild(i)->GetComponent<platform::Button>()->onClick.Invoke(); };
    press(0);
    press(0);
    press(1);
    // 10 + 10 + 50.
    EXPECT_EQ(f.manager->panels[0].betTxt->text, "70");
    EXPECT_TRUE(f.Shown("Controls/Panel1/Bet/Highlight"));
    f.Click("Controls/Panel1/Bet");
    f.Frames(1);
    auto bets = f.SentTo(GameAPIs::aviatorBetApi);
    ASSERT_EQ(bets.size(), 1u);
    EXPECT_EQ(*bets[0]->FindField("userid"), "42");
    EXPECT_EQ(*bets[0]->FindField("amount"), "70");
    EXPECT_EQ(*bets[0]->FindField("period_id"), "31");
    // An empty automatic cash-out field is sent as "0", meaning off.
    EXPECT_EQ(*bets[0]->FindField("flee_condition"), "0");
    // The highlight goes when the bet is sent, without waiting for the answer.
    EXPECT_FALSE(f.Shown("Controls/Panel1/Bet/Highlight"));

    // The clock said 2, which leaves eight seconds of betting.
    f.RunFor(8.1);
    ASSERT_TRUE(f.manager->startRocket);
    press(2);
    EXPECT_EQ(f.manager->panels[0].betTxt->text, "70") << "a chip after take-off changes nothing";
    EXPECT_FALSE(chips->GetChild(0)->GetComponent<platform::Button>()->interactable);
    EXPECT_FALSE(f.screen->Find("Controls/Panel1/Bet")->GetComponent<platform::Button>()->interactable);
    EXPECT_FALSE(f.Shown("Controls/Panel1/CashOut")) << "the bet was never accepted";
}

TEST(AviatorBets, ARefusedBetShowsTheServersMessageAndNoCashOut) {
    AviatorFixture f;
    f.transport->QueueReplyFor(GameAPIs::playchipAPi, AviatorFixture::Chips({10, 50, 100}));
    f.Open();
    f.Frames(3);
    f.ReceiveClock(AviatorFixture::Clock("2", "31"));
    f.screen->Find("Controls/Chips")->GetChild(1)->GetComponent<platform::Button>()->onClick.Invoke();
    // Queued ahead of the click, which sends the bet.
    f.transport->QueueReplyFor(GameAPIs::aviatorBetApi,
                               AviatorFixture::Json(R"({"status":"error","message":"Not enough chips"})"));
    f.Click("Controls/Panel1/Bet");
    f.Frames(3);
    EXPECT_TRUE(f.toasts.Shown());
    EXPECT_EQ(f.toasts.Text(), "Not enough chips");
    EXPECT_FALSE(f.toasts.IsSuccess());
    // The refusal leaves the panel without a bet, so no cash-out button may appear when the flight
    // starts below.
    EXPECT_FALSE(f.manager->panels[0].isBetPlaced);
    f.RunFor(8.1);
    ASSERT_TRUE(f.manager->startRocket);
    EXPECT_FALSE(f.Shown("Controls/Panel1/CashOut"));
}

// The buttons move the target by 0.10. Up from an empty field, a lone point or a value below 1
// counts from 1, so it gives 1.10. Down keeps a result of 1.01 or more (1.11 gives 1.01) and
// otherwise empties the field: 1.10 would give 1.00, so it turns off.
TEST(AviatorBets, TheAutomaticCashOutIsOffOrAtLeastOnePointZeroOne) {
    struct Case {
        const char* start;
        bool up;
        const char* shown;  // "" is off
    };
    const Case cases[] = {
        {"", true, "1.10"},    {"1.5", true, "1.60"},  {"2", true, "2.10"},  {"1.01", true, "1.11"},
        {"0.1", true, "1.10"}, {".", true, "1.10"},    {"1.5", false, "1.40"}, {"1.11", false, "1.01"},
        {"1.10", false, ""},   {"1.05", false, ""},    {"0.1", false, ""},   {"", false, ""},
    };
    for (const Case& c : cases) {
        AviatorFixture f;
        f.Open();
        // The field itself accepts values below the minimum, such as 0.1; the limit is applied by
        // the step.
        f.manager->panels[0].fleeCondition->SetText(c.start);
        if (c.up)
            f.Click("Controls/Panel1/AutoCashOut/Up");
        else
            f.Click("Controls/Panel1/AutoCashOut/Down");
        EXPECT_EQ(f.manager->panels[0].fleeCondition->GetText(), c.shown) << c.start << (c.up ? " up" : " down");
        EXPECT_EQ(f.manager->panels[1].fleeCondition->GetText(), "") << "the other panel's field is its own";
    }
    // Off is reachable again from any target, and the way back up is open.
    AviatorFixture f;
    f.Open();
    // Up gives 1.10, 1.20 and 1.30; down gives 1.20, 1.10 and then off, because 1.00 is below the
    // minimum.
    for (int i = 0; i < 3; ++i) f.Click("Controls/Panel1/AutoCashOut/Up");
    EXPECT_EQ(f.manager->panels[0].fleeCondition->GetText(), "1.30");
    for (int i = 0; i < 3; ++i) f.Click("Controls/Panel1/AutoCashOut/Down");
    EXPECT_EQ(f.manager->panels[0].fleeCondition->GetText(), "") << "off";
    f.Click("Controls/Panel1/AutoCashOut/Up");
    EXPECT_EQ(f.manager->panels[0].fleeCondition->GetText(), "1.10");
    f.manager->panels[0].fleeCondition->SetText("1.5x");
    EXPECT_EQ(f.manager->panels[0].fleeCondition->GetText(), "1.5") << "the field takes decimals only";
}

// Amount, target, accepted bet and cash-out belong to each panel separately, and every request
// names its panel counting from 1, while the manager's panels array counts from 0.
TEST(AviatorCashOut, TwoPanelsBetAndCashOutEachOnItsOwn) {
    AviatorFixture f;
    f.Open();
    // Answered by hand: Open has already sent the chips request and no reply was queued for it.
    ASSERT_TRUE(f.Answer(GameAPIs::playchipAPi, AviatorFixture::Chips({10, 50})));
    f.ReceiveClock(AviatorFixture::Clock("3", "12"));
    Node* chips = f.screen->Find("Controls/Chips");
    ASSERT_EQ(chips->ChildCount(), 2);
    auto press = [&](int chip) { chips->GetChild(chip)->GetComponent<platform::Button>()->onClick.Invoke(); };
    // Chips stack into the selected panel: 10 on panel 1, then 50 + 50 on 2.
    press(0);
    f.Click("Controls/Panel2/Amount");
    EXPECT_FALSE(f.Shown("Controls/Panel1/Selected"));
    EXPECT_TRUE(f.Shown("Controls/Panel2/Selected"));
    press(1);
    press(1);
    EXPECT_EQ(f.manager->panels[0].betTxt->text, "10");
    EXPECT_EQ(f.manager->panels[1].betTxt->text, "100");
    f.Click("Controls/Panel2/AutoCashOut/Up");  // 1.10
    f.Click("Controls/Panel2/AutoCashOut/Up");  // 1.20
    f.Click("Controls/Panel1/Bet");
    f.Click("Controls/Panel2/Bet");
    auto bets = f.SentTo(GameAPIs::aviatorBetApi);
    ASSERT_EQ(bets.size(), 2u);
    EXPECT_EQ(*bets[0]->FindField("panel"), "1");
    EXPECT_EQ(*bets[0]->FindField("amount"), "10");
    EXPECT_EQ(*bets[0]->FindField("flee_condition"), "0");
    EXPECT_EQ(*bets[1]->FindField("panel"), "2");
    EXPECT_EQ(*bets[1]->FindField("amount"), "100");
    EXPECT_EQ(*bets[1]->FindField("flee_condition"), "1.20");
    // An answered request is no longer waiting, so the second pass reaches the other bet. Each
    // reply names its panel.
    for (const char* panel : {"1", "2"}) {
        std::string body = std::string(R"({"status":"success","panel":")") + panel + R"(","period_id":"12"})";
        ASSERT_TRUE(f.Answer(GameAPIs::aviatorBetApi, AviatorFixture::Json(body)));
    }
    f.Frames(2);
    EXPECT_TRUE(f.manager->panels[0].isBetPlaced);
    EXPECT_TRUE(f.manager->panels[1].isBetPlaced);

    // The wait is seven seconds, and the default limit of 120 frames would give up after two.
    ASSERT_TRUE(f.Until([&] { return f.manager->startRocket; }, 60 * 8));
    EXPECT_TRUE(f.Shown("Controls/Panel1/CashOut"));
    EXPECT_TRUE(f.Shown("Controls/Panel2/CashOut"));
    // Panel 2's automatic cash-out at 1.20x (2.4 s in) leaves panel 1 riding.
    f.RunFor(2.5);
    auto outs = f.SentTo(GameAPIs::aviatorCashOutApi);
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(*outs[0]->FindField("panel"), "2");
    // The bet carried the field's text, "1.20"; the cash-out carries the multiplier as a number,
    // without the trailing zero.
    EXPECT_EQ(*outs[0]->FindField("cash_at"), "1.2");
    EXPECT_FALSE(f.Shown("Controls/Panel2/CashOut"));
    EXPECT_TRUE(f.Shown("Controls/Panel1/CashOut"));
    ASSERT_TRUE(f.Answer(GameAPIs::aviatorCashOutApi, AviatorFixture::Winning("120")));
    f.Frames(2);
    EXPECT_FALSE(f.Shown("Win1")) << "an automatic cash-out shows no win panel";

    // With the 2.5 s before it this makes six seconds of flight and a few frames: 1 + 6 / 12 =
    // 1.50.
    f.RunFor(3.5);  // about 1.50x
    f.Click("Controls/Panel1/CashOut");
    // Fetched again, since the earlier list does not grow with new requests.
    outs = f.SentTo(GameAPIs::aviatorCashOutApi);
    ASSERT_EQ(outs.size(), 2u);
    EXPECT_EQ(*outs[1]->FindField("panel"), "1");
    auto asked = AviatorManager::ParseDecimal(*outs[1]->FindField("cash_at"));
    ASSERT_TRUE(asked);
    // The frames spent on replies push the value slightly above 1.5; 0.03x is 0.36 s of flight.
    EXPECT_NEAR(*asked, 1.5, 0.03);
    ASSERT_TRUE(f.Answer(GameAPIs::aviatorCashOutApi, AviatorFixture::Winning("15")));
    f.Frames(2);
    EXPECT_TRUE(f.Shown("Win1"));
    EXPECT_EQ(f.TextAt("Win1/Amount")->text, "15");
}

// The win panels appear when the server has answered and show the amount it sent. The cash-out
// button goes at the click, before any answer.
TEST(AviatorCashOut, AManualCashOutShowsTheWinForOneAndAHalfSeconds) {
    AviatorFixture f;
    f.transport->QueueReplyFor(GameAPIs::aviatorBetApi,
                               AviatorFixture::Json(R"({"status":"success","message":"Bet placed"})"));
    f.Open();
    f.ReceiveClock(AviatorFixture::Clock("5", "12"));
    // Stands in for pressing chips, which this test never loads; the amount goes to the first
    // panel, the one selected on a new screen.
    f.manager->SetBetAmount(10);
    f.Click("Controls/Panel1/Bet");
    f.Frames(3);
    EXPECT_TRUE(f.manager->panels[0].isBetPlaced);
    // Five frames of the wait are already spent, so the flight is a little over six seconds old:
    // about 1.507x, within the 0.02 allowed below.
    f.RunFor(5 + 6);  // take-off, then about 1.50x
    ASSERT_TRUE(f.Shown("Controls/Panel1/CashOut"));
    f.Click("Controls/Panel1/CashOut");
    EXPECT_FALSE(f.Shown("Controls/Panel1/CashOut"));
    auto outs = f.SentTo(GameAPIs::aviatorCashOutApi);
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(*outs[0]->FindField("period_id"), "12");
    auto asked = AviatorManager::ParseDecimal(*outs[0]->FindField("cash_at"));
    ASSERT_TRUE(asked);
    EXPECT_NEAR(*asked, 1.5, 0.02);
    ASSERT_TRUE(f.Answer(GameAPIs::aviatorCashOutApi, AviatorFixture::Winning("15")));
    f.Frames(2);
    EXPECT_TRUE(f.Shown("Win1"));
    EXPECT_TRUE(f.Shown("Win2"));
    EXPECT_EQ(f.TextAt("Win1/Amount")->text, "15");
    // With the two frames above this is 1.43 s, just short of the limit; the next 0.2 s makes 1.63
    // s and passes it.
    f.RunFor(1.4);
    EXPECT_TRUE(f.Shown("Win1"));
    f.RunFor(0.2);
    EXPECT_FALSE(f.Shown("Win1"));
    EXPECT_FALSE(f.Shown("Win2"));
}

// A target below 1 is met as soon as the flight begins, since the multiplier starts at 1. The bet
// still sends the field's 0.5 as typed, while the cash-out is raised to 1.
TEST(AviatorCashOut, AnAutomaticCashOutBelowOneSendsOneOnTheFirstFrameAndShowsNoWin) {
    AviatorFixture f;
    f.transport->QueueReplyFor(GameAPIs::aviatorBetApi, AviatorFixture::Json(R"({"status":"success"})"));
    f.Open();
    f.ReceiveClock(AviatorFixture::Clock("8", "12"));
    f.manager->panels[0].fleeCondition->SetText("0.5");
    f.manager->SetBetAmount(50);
    f.Click("Controls/Panel1/Bet");
    f.Frames(3);
    EXPECT_EQ(*f.SentTo(GameAPIs::aviatorBetApi)[0]->FindField("flee_condition"), "0.5");
    // Two seconds of betting are left, and 200 frames allow a little over three.
    ASSERT_TRUE(f.Until([&] { return f.manager->startRocket; }, 200));
    f.Frames(1);
    auto outs = f.SentTo(GameAPIs::aviatorCashOutApi);
    ASSERT_EQ(outs.size(), 1u) << "on the flight's first frame";
    EXPECT_EQ(*outs[0]->FindField("cash_at"), "1");
    EXPECT_FALSE(f.Shown("Controls/Panel1/CashOut"));
    ASSERT_TRUE(f.Answer(GameAPIs::aviatorCashOutApi, AviatorFixture::Winning("50")));
    f.Frames(2);
    EXPECT_FALSE(f.Shown("Win1"));
    // The flight climbs past 1.25x and the target is met on every frame, so a repeated cash-out
    // would show in the count.
    f.RunFor(3);
    EXPECT_EQ(f.Count(GameAPIs::aviatorCashOutApi), 1) << "once per flight";
}

// The poll needs a period, holds at most one open request and stops once the crash point is known.
// The request counts below follow it through each of these states.
TEST(AviatorCrash, TheCrashPollAsksForTheCurrentPeriodOneRequestAtATime) {
    AviatorFixture f;
    f.Open();
    f.RunFor(3);
    EXPECT_EQ(f.Count(GameAPIs::aviatorcrash_atApi), 0) << "no period yet";
    f.ReceiveClock(AviatorFixture::Clock("9", "70"));
    ASSERT_EQ(f.Count(GameAPIs::aviatorcrash_atApi), 1) << "asked at once for the new period";
    EXPECT_EQ(*f.SentTo(GameAPIs::aviatorcrash_atApi)[0]->FindField("period_id"), "70");
    // Long enough for several polls, so a second request would show if the open one did not hold
    // it back.
    f.RunFor(7);
    EXPECT_EQ(f.Count(GameAPIs::aviatorcrash_atApi), 1) << "the open request is waited for";
    ASSERT_TRUE(f.manager->startRocket);

    ASSERT_TRUE(f.Answer(GameAPIs::aviatorcrash_atApi, AviatorFixture::Pending("70")));
    f.Frames(2);
    // A pending answer closes the request but leaves the point unknown, so polling goes on.
    EXPECT_FALSE(f.manager->CrashRequestOpen());
    f.RunFor(2.1);
    EXPECT_EQ(f.Count(GameAPIs::aviatorcrash_atApi), 2) << "asked again on the next poll";

    // A notice for another period changes nothing.
    ASSERT_TRUE(f.Answer(GameAPIs::aviatorcrash_atApi, AviatorFixture::CrashReply("69", "1.01")));
    f.Frames(2);
    EXPECT_TRUE(f.rocket->node().ActiveSelf());
    EXPECT_FALSE(f.rocket->hitDone);

    // The notice of this period crashes the flight at once, at its point.
    f.RunFor(2.1);
    // Opening the screen already asked for results, so the reload is counted from here.
    const int results = f.Count(GameAPIs::aviatorPreResultsApi);
    // The flight has reached about 1.86x by now. The server's point still wins, and the text drops
    // back to 1.17x.
    ASSERT_TRUE(f.Answer(GameAPIs::aviatorcrash_atApi, AviatorFixture::CrashReply("70", "1.17")));
    f.Frames(2);
    EXPECT_TRUE(f.rocket->hitDone);
    EXPECT_FALSE(f.rocket->node().ActiveSelf());
    EXPECT_EQ(f.Multiplier(), "1.17x");
    EXPECT_TRUE(f.Shown("Explosion"));
    EXPECT_EQ(f.Count(GameAPIs::aviatorPreResultsApi), results + 1) << "the strip is reloaded";
    // Covers several poll intervals and also the five seconds before the screen goes idle and asks
    // for the clock, which the reply below needs.
    f.RunFor(6);
    EXPECT_EQ(f.Count(GameAPIs::aviatorcrash_atApi), 3) << "a known crash point is not asked for again";

    // Five seconds after the crash: idle, and the next period's clock.
    EXPECT_FALSE(f.Shown("Explosion"));
    EXPECT_TRUE(f.Shown("Flight/IdleRocket"));
    EXPECT_EQ(f.Multiplier(), "1.00x");
    f.ReceiveClock(AviatorFixture::Clock("0", "71"));
    // Infinity stands for a crash point not yet known, so no multiplier can reach it. A point left
    // over from period 70 would end this flight early.
    EXPECT_TRUE(std::isinf(f.rocket->destroyat)) << "the last period's point is forgotten";
    EXPECT_EQ(f.Count(GameAPIs::aviatorcrash_atApi), 4);
    EXPECT_EQ(*f.SentTo(GameAPIs::aviatorcrash_atApi)[3]->FindField("period_id"), "71");
    EXPECT_EQ(f.manager->hashTxt->text, "Round 71  #ab12");
}

// A point that arrives during betting is stored, not acted on. The flight then ends by itself on
// reaching it, and the text shows the exact point, not the slightly higher value of that frame.
TEST(AviatorCrash, AKnownCrashPointEndsTheFlightWhereItIsReached) {
    struct Case {
        const char* crashAt;
        double flight;  // seconds after take-off by which it has crashed
        const char* shown;
    };
    // The times are (point - 1) * 12 plus a small margin: 2.00 takes 12 s and 1.5 takes 6 s. A
    // flight to 1.00 ends on its first frame.
    const Case cases[] = {{"1.00", 1.0 / 60, "1.00x"}, {"2.00", 12.02, "2.00x"}, {"1.5", 6.02, "1.50x"}};
    for (const Case& c : cases) {
        AviatorFixture f;
        f.Open();
        f.ReceiveClock(AviatorFixture::Clock("9", "5"));
        ASSERT_TRUE(f.Answer(GameAPIs::aviatorcrash_atApi, AviatorFixture::CrashReply("5", c.crashAt)));
        f.Frames(2);
        EXPECT_FALSE(f.rocket->hitDone) << "named before take-off: the flight ends at the point";
        ASSERT_TRUE(f.Until([&] { return f.manager->startRocket; }));
        // The 1.00 case has no moment before its crash to look at, and the subtraction would give
        // a negative time.
        if (c.flight > 1) {
            f.RunFor(c.flight - 0.1);
            EXPECT_FALSE(f.rocket->hitDone) << c.crashAt;
        }
        f.RunFor(0.15);
        EXPECT_TRUE(f.rocket->hitDone) << c.crashAt;
        EXPECT_EQ(f.Multiplier(), c.shown);
    }
}

// The server's first entry goes into slot 0 and its order is kept without sorting: 12.00 stays
// between 1.87 and 1.00. The strip adds the x.
TEST(AviatorCrash, ResultsFillTheStripNewestFirst) {
    AviatorFixture f;
    f.transport->QueueReplyFor(GameAPIs::aviatorPreResultsApi,
                               AviatorFixture::Json(R"({"status":"success","results":["1.87","12.00","1.00"]})"));
    f.Open();
    f.Frames(3);
    // Guards the slots read below; a failed ASSERT leaves the test before index 3 is used.
    ASSERT_GE(f.manager->preResultsTxt.size(), 4u);
    EXPECT_EQ(f.manager->preResultsTxt[0]->text, "1.87x");
    EXPECT_EQ(f.manager->preResultsTxt[1]->text, "12.00x");
    EXPECT_EQ(f.manager->preResultsTxt[2]->text, "1.00x");
    EXPECT_EQ(f.manager->preResultsTxt[3]->text, "") << "a short list leaves the rest empty";
}

TEST(AviatorScreen, TheWayBackAndTheAxisLabels) {
    AviatorFixture f;
    f.Open();
    f.Click("Back");
    EXPECT_EQ(f.backs, 1);
    Node* v = f.screen->Find("Flight/VAxis/LineV");
    Node* h = f.screen->Find("Flight/HAxis/LineH");
    ASSERT_EQ(v->ChildCount(), 100);
    ASSERT_EQ(h->ChildCount(), 100);
    // The vertical labels start at 1.00x, and index 2 reads 1.40x, a step of 0.20x. On the time
    // axis index 3 reads 6s, two seconds a label.
    EXPECT_EQ(v->GetChild(0)->GetChild(0)->GetComponent<platform::Text>()->text, "1.00x");
    EXPECT_EQ(v->GetChild(2)->GetChild(0)->GetComponent<platform::Text>()->text, "1.40x");
    EXPECT_EQ(v->GetChild(2)->rect.anchoredPosition.y, 172);
    EXPECT_EQ(h->GetChild(3)->GetChild(0)->GetComponent<platform::Text>()->text, "6s");
    EXPECT_EQ(h->GetChild(3)->rect.anchoredPosition.x, 792);
}

} // namespace
} // namespace aviatortest

namespace aviatortest {
namespace {

TEST(AviatorBets, AnAcceptedBetKeepsThePeriodsCommitmentForVerify) {
    AviatorFixture f;
    // The store is reached through static calls, so what another test kept could otherwise be
    // found here.
    CommitmentStore::ForgetShown();
    const std::string hash(64, 'c');
    f.transport->QueueReplyFor(GameAPIs::aviatorBetApi,
                               AviatorFixture::Json(R"({"status":"success","message":"Bet placed","period_id":"12"})"));
    f.Open();
    // Written out by hand because Clock always sends the hash "ab12", and this test needs its own
    // 64-character one.
    f.ReceiveClock(AviatorFixture::Json(R"({"status":"success","time":"5","period_id":"12","fly_at":"0","hash":")" +
                                        hash + R"("})"));
    EXPECT_FALSE(CommitmentStore::Kept("aviator", 12).has_value()) << "kept only once the player bets";
    f.manager->SetBetAmount(10);
    f.Click("Controls/Panel1/Bet");
    f.Frames(3);
    ASSERT_TRUE(f.manager->panels[0].isBetPlaced);
    // The commitment is filed under the game and the period, with the hash from the clock reply;
    // the bet's reply carries none.
    EXPECT_EQ(CommitmentStore::Kept("aviator", 12), hash);
}

}  // namespace
}  // namespace aviatortest
