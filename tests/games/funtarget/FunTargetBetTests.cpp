// Bets, chip choice, bet labels, totals and the last-results strip of the
// Fun Target screen, pressed as a player would.

#include "FunTargetFixture.h"
#include "net/CommitmentStore.h"

#include "platform/ui/Button.h"

#include <gtest/gtest.h>

namespace funtargettest {
namespace {

// The ASSERT only leaves this helper: on a missing node the test is marked failed but its
// remaining lines still run. The click is invoked on the button directly, without going through
// pointer input.
void Click(Node* node) {
    ASSERT_NE(node, nullptr);
    node->GetComponent<platform::Button>()->onClick.Invoke();
}

// Ten is the smallest chip sent. The second half finds exactly one request, which also shows that
// the chip of 5 was not merely sent late. Fields are checked by index, so their order is fixed as
// well.
TEST(SpinGameManager, ChipsBelowTenAreNotSentTenAndMoreAreWithTheirFields) {
    FunTargetFixture f;
    f.Open();
    f.game->SelectedBetFun(5);
    f.game->PlaceBet(3);
    f.Settle();
    EXPECT_TRUE(f.SentTo(GameAPIs::funTargetplaceBetApi).empty());

    f.game->SelectedBetFun(10);
    f.game->PlaceBet(3);
    f.Settle();
    auto bets = f.SentTo(GameAPIs::funTargetplaceBetApi);
    ASSERT_EQ(bets.size(), 1u);
    ASSERT_EQ(bets[0]->fields.size(), 3u);
    EXPECT_EQ(bets[0]->fields[0].name, "userid");
    EXPECT_EQ(bets[0]->fields[0].value, "42");
    EXPECT_EQ(bets[0]->fields[1].name, "amount");
    EXPECT_EQ(bets[0]->fields[1].value, "10");
    EXPECT_EQ(bets[0]->fields[2].name, "number");
    EXPECT_EQ(bets[0]->fields[2].value, "3");
}

TEST(SpinGameManager, NumberButtonsBetTheChosenChipAndRaiseTheirLabel) {
    FunTargetFixture f;
    f.Open();
    EXPECT_EQ(f.game->Selectedbet, 10) << "the first chip is chosen at the start";
    EXPECT_TRUE(f.screenRoot->Find("Chips/Chip10/Outline")->ActiveSelf());

    Click(f.screenRoot->Find("Chips/Chip50"));
    EXPECT_EQ(f.game->Selectedbet, 50);
    // Goes through every chip value, so it also proves that the outline of the first chip went out
    // when 50 was chosen.
    for (int value : funtarget::kChipValues)
        EXPECT_EQ(f.screenRoot->Find("Chips/Chip" + std::to_string(value) + "/Outline")->ActiveSelf(), value == 50);

    // Two taps with 50 chosen add up to 100 on number 7. Switching to 20 afterwards affects only
    // later taps, so number 2 shows 20 and number 7 keeps its 100.
    Click(f.screenRoot->Find("Numbers/Number7"));
    Click(f.screenRoot->Find("Numbers/Number7"));
    Click(f.screenRoot->Find("Chips/Chip20"));
    Click(f.screenRoot->Find("Numbers/Number2"));
    f.Settle();
    EXPECT_EQ(f.BetLabel(7), "100");
    EXPECT_EQ(f.BetLabel(2), "20");
    EXPECT_EQ(f.BetLabel(0), "0");
    auto bets = f.SentTo(GameAPIs::funTargetplaceBetApi);
    ASSERT_EQ(bets.size(), 3u);
    EXPECT_EQ(*bets[2]->FindField("amount"), "20");
    EXPECT_EQ(*bets[2]->FindField("number"), "2");
}

TEST(SpinGameManager, BetTappedInTheLastFiveSecondsIsNotSentButItsLabelStillRises) {
    FunTargetFixture f;
    // Second 50 leaves 10 s in the minute. Running 5.2 s brings that to about 4.8 s, just inside
    // the closed stretch, and the ASSERT below makes sure of it before the tap. The label then
    // rises by 10, the chip chosen at the start.
    f.ReplyClock("10:15:50");
    f.Open();
    f.Settle();
    f.RunFor(5.2);
    ASSERT_FALSE(FunTTimeManager::isBettingEnable);
    Click(f.screenRoot->Find("Numbers/Number6"));
    f.Settle();
    EXPECT_TRUE(f.SentTo(GameAPIs::funTargetplaceBetApi).empty());
    EXPECT_EQ(f.BetLabel(6), "10");
}

TEST(SpinGameManager, RefusedBetShowsTheServersMessageTakesItsChipBackAndRefreshesTheTotals) {
    FunTargetFixture f;
    f.Open();
    f.Settle();
    // Opening the screen already sends these requests, so the counts are taken first and the
    // refresh is measured as a difference.
    size_t totalsBefore = f.SentTo(GameAPIs::funTargetTotalBetApi).size();
    size_t winsBefore = f.SentTo(GameAPIs::funTargetWinBetApi).size();
    EXPECT_EQ(totalsBefore, 3u) << "two counters and the commitment read the round's totals when they start";
    EXPECT_EQ(winsBefore, 1u);

    f.transport->QueueReplyFor(GameAPIs::funTargetplaceBetApi,
                               FunTargetFixture::Json(R"({"status":"error","message":"Betting is closed"})"));
    Click(f.screenRoot->Find("Numbers/Number1"));
    f.Settle();
    EXPECT_TRUE(f.toasts.Shown());
    EXPECT_EQ(f.toasts.Text(), "Betting is closed");
    EXPECT_FALSE(f.toasts.IsSuccess());
    EXPECT_EQ(f.BetLabel(1), "0") << "the refused chip comes back off the number";
    // Two more, not three: the two counters read the total again after the bet, while the
    // commitment read it only at the start.
    EXPECT_EQ(f.SentTo(GameAPIs::funTargetTotalBetApi).size(), totalsBefore + 2);
    EXPECT_EQ(f.SentTo(GameAPIs::funTargetWinBetApi).size(), winsBefore + 1);
    for (const auto* sent : f.SentTo(GameAPIs::funTargetWinBetApi)) EXPECT_EQ(*sent->FindField("userid"), "42");
}

TEST(SpinGameManager, AcceptedBetShowsNoToastAndATransportFailureRefreshesNothing) {
    FunTargetFixture f;
    f.Open();
    f.Settle();
    size_t totals = f.SentTo(GameAPIs::funTargetTotalBetApi).size();
    // Two replies for one address are used up in the order they were queued, so the first PlaceBet
    // is accepted and the second fails to connect.
    f.transport->QueueReplyFor(GameAPIs::funTargetplaceBetApi,
                               FunTargetFixture::Json(R"({"status":"success","message":"Bet placed"})"));
    f.transport->QueueReplyFor(GameAPIs::funTargetplaceBetApi,
                               HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused"));
    f.game->PlaceBet(4);
    f.Settle();
    EXPECT_FALSE(f.toasts.Shown());
    EXPECT_EQ(f.SentTo(GameAPIs::funTargetTotalBetApi).size(), totals + 2);
    f.game->PlaceBet(4);
    f.Settle();
    EXPECT_FALSE(f.toasts.Shown());
    // Still the two requests from the accepted bet. Only an answer from the server, whether
    // accepting or refusing, makes the counters read again.
    EXPECT_EQ(f.SentTo(GameAPIs::funTargetTotalBetApi).size(), totals + 2);
}

TEST(FunTargetCounter, EachKindShowsItsTotalAsTheServerSendsIt) {
    FunTargetFixture f;
    const std::string totals = R"({"status":"success","total_bet_amount":"60","total_bet_count":"3"})";
    // Each of the three readers uses up one queued reply. With fewer, whichever asked last would
    // go without these totals.
    for (int reader = 0; reader < 3; ++reader)  // two counters and the commitment
        f.transport->QueueReplyFor(GameAPIs::funTargetTotalBetApi, FunTargetFixture::Json(totals));
    f.transport->QueueReplyFor(GameAPIs::funTargetWinBetApi,
                               FunTargetFixture::Json(R"({"status":"success","win_bets":"90"})"));
    f.Open();
    f.Settle();
    EXPECT_EQ(f.TextAt("Totals/TotalBet/Amount"), "60");
    EXPECT_EQ(f.TextAt("Totals/Bets/Amount"), "Bet 3 (60)");
    EXPECT_EQ(f.TextAt("Totals/Win/Amount"), "90");

    // The body holds a readable 7 on purpose: if the label changed to it, the counter would be
    // ignoring the HTTP status. The two replies that are not JSON cover the other way a refresh
    // fails, and the accepted bet below sets off all three.
    f.transport->QueueReplyFor(GameAPIs::funTargetWinBetApi, HttpResponse::HttpError(503, R"({"win_bets":"7"})"));
    f.transport->QueueReplyFor(GameAPIs::funTargetTotalBetApi, FunTargetFixture::Json("not json"));
    f.transport->QueueReplyFor(GameAPIs::funTargetTotalBetApi, FunTargetFixture::Json("not json"));
    f.transport->QueueReplyFor(GameAPIs::funTargetplaceBetApi, FunTargetFixture::Json(R"({"status":"success"})"));
    f.game->PlaceBet(1);
    f.Settle();
    EXPECT_EQ(f.TextAt("Totals/Win/Amount"), "90") << "a failed refresh keeps what the label showed";
    EXPECT_EQ(f.TextAt("Totals/TotalBet/Amount"), "60");
}

TEST(FunTargetCounter, WithoutAFlagItAsksForNothing) {
    FunTargetFixture f;
    // The screen is not opened here, so the lone counter is the only thing that could send a
    // request and the whole transport can be expected empty.
    f.engine.Build([&] {
        Node* n = f.engine.CreateRoot("Plain");
        n->AddComponent<platform::Text>();
        n->AddComponent<FunTargetCounter>();
    });
    f.Settle();
    EXPECT_TRUE(f.transport->Requests().empty());
}

TEST(SpinGameManager, LastResultsFillTheStripNewestFirstAndLongerListsAreCut) {
    FunTargetFixture f;
    // Twelve results for a strip of ten: label i shows 9 - i, and the two trailing fives are
    // dropped. The second reply waits for the explicit refresh further down, whose two results
    // overwrite only the first two labels.
    f.ReplyResults({"9", "8", "7", "6", "5", "4", "3", "2", "1", "0", "5", "5"});
    f.ReplyResults({"1", "2"});
    f.Open();
    f.Settle();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(f.TextAt("LastResults/Result" + std::to_string(i) + "/Text"), std::to_string(9 - i));
    f.game->ShowLastResultsFromServer();
    f.Settle();
    EXPECT_EQ(f.TextAt("LastResults/Result0/Text"), "1");
    EXPECT_EQ(f.TextAt("LastResults/Result1/Text"), "2");
    EXPECT_EQ(f.TextAt("LastResults/Result2/Text"), "7") << "labels past a short list keep theirs";
}

TEST(SpinGameManager, HomeClosesTheScreenThroughTheLobby) {
    FunTargetFixture f;
    f.Open();
    Click(f.screenRoot->Find("Header/Home"));
    EXPECT_EQ(f.closed, 1);
}

} // namespace
} // namespace funtargettest

namespace funtargettest {
namespace {

TEST(FunTargetCommitment, ShowsTheRoundsHashInSmallPrintAndAnAcceptedBetKeepsIt) {
    FunTargetFixture f;
    // The store is static, so what an earlier test showed has to be dropped before this one opens
    // the screen.
    CommitmentStore::ForgetShown();
    // Four telling characters and 60 zeros give 64, the length of a SHA-256 digest in hex.
    const std::string hash = "3f2a" + std::string(60, '0');
    const std::string totals = R"({"status":"success","total_bet_amount":"0","total_bet_count":"0","round_id":28333334,)"
                               R"("hash":")" + hash + R"("})";
    for (int reader = 0; reader < 3; ++reader)
        f.transport->QueueReplyFor(GameAPIs::funTargetTotalBetApi, FunTargetFixture::Json(totals));
    f.transport->QueueReplyFor(GameAPIs::funTargetplaceBetApi,
                               FunTargetFixture::Json(R"({"status":"success","message":"Bet placed","bet_id":5,)"
                                                      R"("round_id":28333334,"hash":")" + hash + R"("})"));
    f.Open();
    f.Settle();
    // The label cuts the hash to its first 16 characters and adds an ellipsis, while the store
    // further down must hold all 64.
    EXPECT_EQ(f.TextAt("Commitment"), "Round 28333334  hash 3f2a000000000000\u2026");
    // Showing a hash does not keep it. It is kept once a bet on that round has been accepted,
    // under the game's name and the round id.
    EXPECT_FALSE(CommitmentStore::Kept("fun_target", 28333334).has_value());
    f.game->PlaceBet(4);
    f.Settle();
    EXPECT_EQ(CommitmentStore::Kept("fun_target", 28333334), hash);
}

}  // namespace
}  // namespace funtargettest
