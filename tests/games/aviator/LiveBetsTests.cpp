/*
 * Checks two extras of the Aviator screen, the live bets list and the seed behind the round's hash
 * text. The list sends nothing until it is opened. Then it keeps one request open for the current
 * period, fills its rows from the answer and asks again with the version it received. A new clock
 * reply starts it over. The seed arrives with a crash reply, and taps on the hash text switch it
 * on and off.
 */
#include "AviatorFixture.h"

#include "games/aviator/LiveBets.h"

#include <gtest/gtest.h>

namespace aviatortest {
namespace {

TEST(AviatorLiveBets, TheListAsksAgainWithItsVersionAndShowsWhatTheServerSent) {
    AviatorFixture f;
    f.Open();
    const std::string url = GameAPIs::baseUrl + LiveBets::kLivePath;
    f.ReceiveClock(AviatorFixture::Clock("3", "12"));
    EXPECT_EQ(f.Count(url), 0) << "nothing asked while the list is closed";
    f.Click("LiveBetsButton");
    f.Frames(2);
    ASSERT_EQ(f.Count(url), 1);
    // No version yet, so the server can answer with the full list at once.
    EXPECT_EQ(f.SentTo(url)[0]->EncodedFields(), "period_id=12");
    ASSERT_TRUE(f.Answer(url, AviatorFixture::Json(
                                  R"({"status":"success","period_id":"12","version":3,"bets":[)"
                                  R"({"name":"R***r","stake":"20","cash_out":"","win":""},)"
                                  R"({"name":"A***a","stake":"10","cash_out":"1.50","win":"15"}]})")));
    f.Frames(2);
    EXPECT_EQ(f.TextAt("LiveBets/Row0_0")->text, "R***r");
    // An empty cash_out means the bet is still in flight and shows as a dash; a filled one gets an
    // x.
    EXPECT_EQ(f.TextAt("LiveBets/Row0_2")->text, "-") << "still riding";
    EXPECT_EQ(f.TextAt("LiveBets/Row1_2")->text, "1.50x");
    EXPECT_EQ(f.TextAt("LiveBets/Row1_3")->text, "15");
    EXPECT_EQ(f.TextAt("LiveBets/Row2_0")->text, "");
    ASSERT_EQ(f.Count(url), 2) << "held again at once";
    // The version tells the server which list is already on screen.
    EXPECT_EQ(f.SentTo(url)[1]->EncodedFields(), "period_id=12&version=3");

    // A new period starts the list over.
    f.manager->OnClockReply(R"({"status":"success","time":"1","period_id":"13","fly_at":"0","hash":"cd"})");
    f.Frames(2);
    EXPECT_EQ(f.TextAt("LiveBets/Row0_0")->text, "");
    // Version 3 belonged to period 12, so the first request for 13 goes without one.
    EXPECT_EQ(f.SentTo(url).back()->EncodedFields(), "period_id=13");

    // Queued before the click that asks for the top list, which then reuses the same rows.
    f.transport->QueueReplyFor(GameAPIs::baseUrl + LiveBets::kTopPath,
                               AviatorFixture::Json(R"({"status":"success","wins":[)"
                                                    R"({"name":"K***n","stake":"100","cash_out":"11.21","win":"1121"}]})"));
    f.Click("LiveBets/Top");
    f.Frames(3);
    EXPECT_EQ(f.TextAt("LiveBets/Title")->text, "TOP WINS TODAY");
    EXPECT_EQ(f.TextAt("LiveBets/Row0_3")->text, "1121");
    EXPECT_EQ(f.TextAt("LiveBets/Row0_2")->text, "11.21x");
}

TEST(AviatorFairness, ATapOnTheSmallPrintShowsTheLastCrashedPeriodsSeed) {
    AviatorFixture f;
    f.Open();
    f.ReceiveClock(AviatorFixture::Clock("3", "12"));
    EXPECT_EQ(f.manager->hashTxt->text, "Round 12  #ab12");
    f.Click("Hash");
    EXPECT_EQ(f.manager->hashTxt->text, "Round 12  #ab12") << "no crashed period yet";
    // The seed comes from the reply alone: the round is still in its waiting time, and no flight
    // has to end first.
    f.manager->OnCrashReply(R"({"status":"success","period_id":"12","crash_at":"1.86","hash":"ab12","seed":"5eed"})");
    EXPECT_EQ(f.manager->hashTxt->text, "Round 12  #ab12   (tap: last seed)");
    f.Click("Hash");
    EXPECT_EQ(f.manager->hashTxt->text, "Round 12  seed 5eed  #ab12");
    f.Click("Hash");
    EXPECT_EQ(f.manager->hashTxt->text, "Round 12  #ab12   (tap: last seed)");
}

} // namespace
} // namespace aviatortest
