// The round clock of the Fun Target screen: the server's clock starts the
// countdown, betting closes 5 s before the minute ends, the winning number
// turns the wheel, and the next round's clock and reset follow.

#include "FunTargetFixture.h"

#include "games/funtarget/testMyapi.h"

#include <gtest/gtest.h>

#include <optional>

namespace funtargettest {
namespace {

TEST(FunTTimeManager, ClockTextGivesTheSecondsLeftInTheMinute) {
    struct Case {
        const char* text;
        std::optional<float> left;
    };
    // The result is 60 less the seconds field: 42 leaves 18, and 0 leaves a full 60, so a valid
    // clock gives 1 to 60 and not 0. Surrounding quotes are accepted, but a missing field, a
    // trailing space or an hour or second out of range gives no value.
    const Case cases[] = {
        {"10:15:42", 18.f},     {"\"10:15:42\"", 18.f}, {"23:59:59", 1.f},  {"00:00:00", 60.f},
        {"10:15", std::nullopt}, {"10:15:42 ", std::nullopt}, {"24:00:00", std::nullopt},
        {"10:15:60", std::nullopt}, {"", std::nullopt}, {"{\"status\":\"error\"}", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FunTTimeManager::SecondsLeft(c.text), c.left) << c.text;
}

TEST(FunTTimeManager, ServerClockStartsTheCountdownAndBettingClosesAQuarterSecondBeforeTheLastFive) {
    FunTargetFixture f;
    f.ReplyClock("\"10:15:42\"");
    f.Open();
    f.Settle();

    auto clock = f.SentTo(GameAPIs::funTargetTimerApi);
    ASSERT_EQ(clock.size(), 1u);
    EXPECT_EQ(clock[0]->method, platform::HttpMethod::Post);
    EXPECT_TRUE(clock[0]->fields.empty());
    EXPECT_TRUE(f.time->startTime);
    EXPECT_FLOAT_EQ(f.time->timeRemaing, 18);
    EXPECT_EQ(f.TextAt("Timer/Text"), "18");
    EXPECT_EQ(f.TextAt("Status"), "PLACE YOUR BETS");

    // Stops on the first frame at or below 5.30 s, which is still above 5.28 because a frame takes
    // 1/60 s. Betting closes at 5.25 s, so it is open here and closed 0.1 s later, at about 5.19
    // s. The limit of 2000 frames, some 33 s, ends the loop if the countdown stands still.
    for (int frame = 0; frame < 2000 && f.time->totalTime > 5.30f; ++frame) f.engine.Frame(1.0 / 60);
    EXPECT_EQ(f.TextAt("Timer/Text"), "5");
    EXPECT_TRUE(FunTTimeManager::isBettingEnable) << f.time->totalTime << " s left";
    f.RunFor(0.1);
    EXPECT_FALSE(FunTTimeManager::isBettingEnable);
    EXPECT_TRUE(f.time->getNumbercall);
    EXPECT_EQ(f.TextAt("Status"), "BETS CLOSED");
    EXPECT_TRUE(f.SentTo(GameAPIs::funTargetFinalresultApi).empty()) << "the result waits for the minute's end";
}

TEST(FunTTimeManager, TheClocksMillisecondsRefineTheSecondsLeft) {
    // Only the part below a second refines the clock: 600 ms turns 60 - 42 = 18 into 17.4, and 000
    // leaves 18. A header that is not a number is ignored and the whole seconds stand.
    for (auto [ms, left] : {std::pair{"1767262542600", 17.4f}, {"1767262542000", 18.f}, {"x", 18.f}}) {
        FunTargetFixture f;
        HttpResponse reply = HttpResponse::Success("\"10:15:42\"");
        reply.headers.push_back({"X-Server-Time-Ms", ms});
        f.transport->QueueReplyFor(GameAPIs::funTargetTimerApi, reply);
        f.Open();
        f.Settle();
        EXPECT_NEAR(f.time->timeRemaing, left, 0.001f) << ms;
    }
}

TEST(FunTTimeManager, BadClockReplyOrFailureLeavesTheCountdownStopped) {
    // The 500 reply carries a perfectly good clock, so it shows that the status is checked before
    // the text is read.
    for (HttpResponse reply : {HttpResponse::Success("10:15"), HttpResponse::HttpError(500, "\"10:15:42\""),
                               HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused")}) {
        FunTargetFixture f;
        f.transport->QueueReplyFor(GameAPIs::funTargetTimerApi, reply);
        f.Open();
        // Longer than a whole minute, so a countdown started by mistake would have ended and asked
        // for the result by now.
        f.RunFor(70);
        EXPECT_FALSE(f.time->startTime);
        EXPECT_EQ(f.TextAt("Timer/Text"), "--");
        EXPECT_EQ(f.SentTo(GameAPIs::funTargetTimerApi).size(), 1u) << "nothing retries";
        EXPECT_TRUE(f.SentTo(GameAPIs::funTargetFinalresultApi).empty());
    }
}

TEST(FunTTimeManager, MinuteEndFetchesTheNumberSpinsTheWheelAndStartsTheNextRound) {
    FunTargetFixture f;
    // The first clock leaves 2 s to play. The second answers the request made after the minute
    // ends and starts the next countdown at 60. The two result lists likewise serve the opening of
    // the screen and the end of the spin.
    f.ReplyClock("10:15:58");
    f.ReplyClock("10:16:00");
    f.ReplyResult("3");
    f.ReplyResults({"5"});
    f.ReplyResults({"3", "5"});
    f.Open();
    f.Settle();
    EXPECT_EQ(f.TextAt("LastResults/Result0/Text"), "5");
    f.game->SelectedBetFun(20);
    // Raises the label without placing a bet, which is enough to see it cleared later.
    f.game->BetShowTextFUN(4);
    EXPECT_EQ(f.BetLabel(4), "20");

    f.RunFor(2.05);
    auto result = f.SentTo(GameAPIs::funTargetFinalresultApi);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0]->method, platform::HttpMethod::Get);
    EXPECT_TRUE(result[0]->fields.empty());
    f.RunFor(0.1);
    EXPECT_EQ(f.wheel->targetToStopOn, 3);
    EXPECT_TRUE(f.wheel->spinning);
    EXPECT_EQ(f.BetLabel(4), "20") << "the labels clear half a second after the end";

    // Brings the time to about 0.65 s past the end of the minute, beyond the half second after
    // which the labels are cleared and the next clock is asked for.
    f.RunFor(0.5);
    EXPECT_EQ(f.SentTo(GameAPIs::funTargetTimerApi).size(), 2u) << "StratSpin asks for the next round's clock";
    EXPECT_EQ(f.BetLabel(4), "0");
    EXPECT_FALSE(f.time->getNumbercall);
    EXPECT_FLOAT_EQ(f.time->timeRemaing, 60);
    EXPECT_FALSE(FunTTimeManager::isBettingEnable) << "closed until the wheel has stopped";

    // Ten sectors of 36 degrees, five extra turns: 3 x 36 - 1800.
    f.RunFor(f.wheel->duration);
    EXPECT_FLOAT_EQ(f.DiscAngle(), -1692);
    // SectorAt has to see through the extra turns: -1692 plus five turns of 360 is 108, and 108 /
    // 36 is sector 3.
    EXPECT_EQ(f.wheel->SectorAt(f.DiscAngle()), 3);
    EXPECT_TRUE(f.screenRoot->Find("Wheel/Particles")->ActiveSelf());
    // The wheel stands on its number but is still celebrating. Betting reopens and the new results
    // are fetched only after that, as the checks below the next RunFor show.
    EXPECT_FALSE(FunTTimeManager::isBettingEnable);
    EXPECT_EQ(f.SentTo(GameAPIs::funTargetLastTenResultsApi).size(), 1u);

    f.RunFor(NumberWheel::kCelebrationSeconds + 0.1);
    EXPECT_FALSE(f.screenRoot->Find("Wheel/Particles")->ActiveSelf());
    EXPECT_FALSE(f.wheel->spinning);
    EXPECT_TRUE(FunTTimeManager::isBettingEnable);
    f.Settle();
    EXPECT_EQ(f.SentTo(GameAPIs::funTargetLastTenResultsApi).size(), 2u);
    EXPECT_EQ(f.TextAt("LastResults/Result0/Text"), "3");
    EXPECT_EQ(f.TextAt("LastResults/Result1/Text"), "5");
}

TEST(FunTTimeManager, ANumberThatIsNotAnIntegerSkipsTheSpinButNotTheNextRound) {
    // A number that is not an integer, an empty one, an error status, and a bare 3 without a
    // status. None of them may turn the wheel.
    for (const char* body : {R"({"status":"success","number":"x"})", R"({"status":"success","number":""})",
                             R"({"status":"error","message":"No round has ended yet"})", R"({"number":3})"}) {
        FunTargetFixture f;
        f.ReplyClock("10:15:59");
        f.ReplyClock("10:16:00");
        f.transport->QueueReplyFor(GameAPIs::funTargetFinalresultApi, FunTargetFixture::Json(body));
        f.Open();
        f.Settle();
        // One second to the end of the minute and 0.8 s beyond it, enough for the result to be
        // refused and the next clock to be asked for.
        f.RunFor(1.8);
        EXPECT_EQ(f.SentTo(GameAPIs::funTargetFinalresultApi).size(), 1u);
        EXPECT_FALSE(f.wheel->spinning) << body;
        EXPECT_FLOAT_EQ(f.DiscAngle(), 0) << body;
        EXPECT_EQ(f.SentTo(GameAPIs::funTargetTimerApi).size(), 2u) << body;
        EXPECT_FALSE(FunTTimeManager::isBettingEnable) << "no spin, so betting stays closed: " << body;
    }
}

TEST(FunTTimeManager, GetServerTimeReadsTheSameClockWithAGet) {
    FunTargetFixture f;
    // Uses up the opening POST as a failure, so the countdown is still stopped and only
    // GetServerTime can have started it. Second 15 then leaves 45.
    f.transport->QueueReplyFor(GameAPIs::funTargetTimerApi, HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "down"));
    f.ReplyClock("\"08:00:15\"");
    f.Open();
    f.Settle();
    ASSERT_FALSE(f.time->startTime);
    f.time->GetServerTime();
    f.Settle();
    auto clock = f.SentTo(GameAPIs::funTargetTimerApi);
    ASSERT_EQ(clock.size(), 2u);
    EXPECT_EQ(clock[1]->method, platform::HttpMethod::Get);
    EXPECT_TRUE(f.time->startTime);
    EXPECT_FLOAT_EQ(f.time->timeRemaing, 45);
}

TEST(FunTTimeManager, ClosedScreenStopsListeningForRoundStarts) {
    FunTargetFixture f;
    f.Open();
    f.RunFor(0.1);
    EXPECT_EQ(FunTTimeManager::onTimeStart.Count(), 2u) << "the clock and the commitment";
    EXPECT_EQ(f.SentTo(GameAPIs::funTargetTimerApi).size(), 1u);
    f.screenRoot->SetActive(false);
    // Hiding the screen is enough to unsubscribe both listeners; it need not be destroyed. The
    // event is static, so a listener left behind would send another clock request on the Invoke
    // below.
    EXPECT_EQ(FunTTimeManager::onTimeStart.Count(), 0u);
    FunTTimeManager::onTimeStart.Invoke();
    f.RunFor(0.1);
    EXPECT_EQ(f.SentTo(GameAPIs::funTargetTimerApi).size(), 1u);
}

} // namespace
} // namespace funtargettest

namespace funtargettest {
namespace {

TEST(SpinGameManager, TheBannerSaysWhatThePlayerWonInTheRoundSpunOrNothing) {
    struct Case {
        const char* reply;
        const char* shown;  // nullptr: the banner stays hidden
    };
    const Case cases[] = {
        {R"({"status":"success","win_bets":"90","round_id":7})", "YOU WON 90"},
        {R"({"status":"success","win_bets":"12.5","round_id":7})", "YOU WON 12.5"},
        {R"({"status":"success","win_bets":"0","round_id":7})", nullptr},
        {R"({"status":"success","win_bets":"90","round_id":6})", nullptr},  // an older round's win
        {R"({"status":"error","message":"Please log in"})", nullptr},
    };
    for (const Case& c : cases) {
        FunTargetFixture f;
        f.ReplyClock("10:15:58");
        f.transport->QueueReplyFor(GameAPIs::funTargetFinalresultApi,
                                   FunTargetFixture::Json(R"({"status":"success","number":"3","round_id":7})"));
        f.Open();
        f.Settle();
        Node* banner = f.screenRoot->Find("Wheel/WinBanner");
        ASSERT_NE(banner, nullptr);
        EXPECT_FALSE(banner->ActiveSelf());
        f.RunFor(2.2);
        ASSERT_TRUE(f.wheel->spinning);
        // Counted and queued only once the wheel is turning. The screen also asks for winnings
        // when it opens, and a reply queued earlier would be used up by that request instead of
        // the one made when the wheel stops.
        size_t asked = f.SentTo(GameAPIs::funTargetWinBetApi).size();
        f.transport->QueueReplyFor(GameAPIs::funTargetWinBetApi, FunTargetFixture::Json(c.reply));
        f.RunFor(f.wheel->duration + 0.1);
        f.Settle();
        EXPECT_EQ(f.SentTo(GameAPIs::funTargetWinBetApi).size(), asked + 1) << "asked when the wheel stops";
        EXPECT_EQ(banner->ActiveSelf(), c.shown != nullptr) << c.reply;
        if (c.shown) {
            EXPECT_EQ(f.TextAt("Wheel/WinBanner"), c.shown);
            // The banner hides itself after its time is up, so this applies only to the cases that
            // showed it.
            f.RunFor(SpinGameManager::kWinShownSeconds + 0.1);
            EXPECT_FALSE(banner->ActiveSelf());
        }
        EXPECT_EQ(f.screenRoot->Find("Wheel")->Find("Win"), nullptr) << "no \"WINNER!\" of its own";
    }
}

} // namespace
} // namespace funtargettest
