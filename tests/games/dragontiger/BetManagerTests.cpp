#include "TableFixture.h"
#include "net/CommitmentStore.h"

#include "games/dragontiger/ChipSelectedAnimation.h"
#include "games/dragontiger/Profiles.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include <set>

namespace dttest {
namespace {

const std::string kChipList =
    R"({"status":"success","img_path":"https://api.test/images/","data":[)"
    R"({"id":"1","img":"c1.png","amount":1},{"id":"2","img":"c2.png","amount":2},{"id":"3","img":"c3.png","amount":3},)"
    R"({"id":"4","img":"c4.png","amount":4},{"id":"5","img":"c5.png","amount":5},{"id":"6","img":"c30.png","amount":30}]})";

struct Betting : TableFixture {
    // The table in betting, with the chip list above.
    void OpenBetting() {
        transport->QueueReplyFor(GameAPIs::playchipAPi, HttpResponse::Success(kChipList));
        Open("12:00:06");
        // The decorative players stop, and their chips go, so only the
        // player's own chips are on the table.
        for (auto& player : bets->dummyPlayers) player->SetEnabled(false);
        players = bets->dummyPlayers;
        bets->dummyPlayers.clear();
        for (auto& side : bets->userSelctedBetCard)
            for (int i = side.betImage->ChildCount(); i-- > 0;) engine.DestroyImmediate(side.betImage->GetChild(i));
        for (const char* side : {"Dragon", "Tie", "Tiger"})
            At(std::string("Sides/") + side + "/Total")->GetComponent<platform::Text>()->text = " ";
    }
    std::vector<platform::Handle<ChipMover>> players;
    void Choose(int chip) { At("ChipBar/Content")->GetChild(chip)->GetComponent<platform::Button>()->onClick.Invoke(); }
    void BetOn(const std::string& side) { At("Sides/" + side)->GetComponent<platform::Button>()->onClick.Invoke(); }
    void Click(const std::string& path) { At(path)->GetComponent<platform::Button>()->onClick.Invoke(); }
    size_t Bets() const { return SentTo(GameAPIs::placeBettingAPi).size(); }
};

TEST(BetManager, ChipsBelowFiveNeverBetAndFiveSendsTheForm) {
    Betting f;
    f.OpenBetting();
    ASSERT_EQ(f.At("ChipBar/Content")->ChildCount(), 6);
    EXPECT_EQ(f.Text("ChipBar/Content/ChipButton/Value"), "1");
    for (int chip = 0; chip < 4; ++chip) {
        f.Choose(chip);
        f.BetOn("Dragon");
        EXPECT_EQ(f.Bets(), 0u) << "chip " << chip + 1;
    }
    f.transport->QueueReplyFor(GameAPIs::placeBettingAPi, HttpResponse::Success(R"({"status":"success"})"));
    f.Choose(4);
    f.BetOn("Tiger");
    f.Settle();
    auto sent = f.SentTo(GameAPIs::placeBettingAPi);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->EncodedFields(), "userid=7&card=Tiger&amount=5");
    EXPECT_EQ(f.Text("Sides/Tiger/Mine/Amount"), "5");
    EXPECT_TRUE(f.Shown("Sides/Tiger/Mine/Amount"));
    EXPECT_EQ(f.At("Sides/Tiger/Chips")->ChildCount(), 1) << "the player's chip flies onto the side";
}

TEST(BetManager, ARefusedBetShowsTheServersMessageForTwoSecondsAndHidesTheOwnAmount) {
    Betting f;
    f.OpenBetting();
    f.Choose(5);
    f.transport->QueueReplyFor(GameAPIs::placeBettingAPi,
                               HttpResponse::Success(R"({"status":"error","message":"Not enough chips"})"));
    f.BetOn("Dragon");
    f.Settle();
    EXPECT_TRUE(f.Shown("NoBalance"));
    EXPECT_EQ(f.Text("NoBalance/Box/Message"), "Not enough chips");
    EXPECT_FALSE(f.Shown("Sides/Dragon/Mine/Amount"));
    EXPECT_EQ(f.Text("Sides/Dragon/Mine/Amount"), "30") << "the raised label is left as it is";
    f.RunFor(2.1);
    EXPECT_FALSE(f.Shown("NoBalance"));

    f.transport->QueueReplyFor(GameAPIs::placeBettingAPi, HttpResponse::Success(R"({"status":"success"})"));
    f.BetOn("Dragon");
    f.Settle();
    EXPECT_TRUE(f.Shown("Sides/Dragon/Mine/Amount"));
    EXPECT_EQ(f.Text("Sides/Dragon/Mine/Amount"), "60");

    // Malformed replies change nothing and throw nothing.
    for (const char* reply : {"", "{", R"({"status":5})", "12:00:00"}) {
        f.transport->QueueReplyFor(GameAPIs::placeBettingAPi, HttpResponse::Success(reply));
        f.BetOn("Dragon");
        f.Settle();
        EXPECT_TRUE(f.Shown("Sides/Dragon/Mine/Amount")) << reply;
        EXPECT_FALSE(f.Shown("NoBalance")) << reply;
    }
}

TEST(BetManager, APlayersChipIsOneOfTheFirstFourTemplates) {
    Betting f;
    f.OpenBetting();
    f.Choose(5);
    for (int i = 0; i < 40; ++i) {
        f.transport->QueueReplyFor(GameAPIs::placeBettingAPi, HttpResponse::Success(R"({"status":"success"})"));
        f.BetOn("Tie");
    }
    f.Settle();
    std::set<std::string> flown;
    Node* area = f.At("Sides/Tie/Chips");
    for (int i = 0; i < area->ChildCount(); ++i)
        flown.insert(area->GetChild(i)->GetComponent<platform::Image>()->sprite->Name());
    EXPECT_EQ(area->ChildCount(), 40);
    EXPECT_EQ(flown.count("chip_1000"), 0u);
    EXPECT_GE(flown.size(), 2u);
}

TEST(BetManager, SideTotalsStartAtAHundredAndResetAtTheRoundStart) {
    Betting f;
    f.OpenBetting();
    f.bets->UpdateBetTextAmounts(0, 30);
    EXPECT_EQ(f.Text("Sides/Dragon/Total"), "130");
    f.bets->UpdateBetTextAmounts(0, 12);
    EXPECT_EQ(f.Text("Sides/Dragon/Total"), "142");
    f.Choose(5);
    f.BetOn("Tie");
    EXPECT_EQ(f.Text("Sides/Tie/Mine/Amount"), "30");
    DTcontroller::starCall.Invoke();
    for (const char* side : {"Dragon", "Tie", "Tiger"}) {
        EXPECT_EQ(f.Text(std::string("Sides/") + side + "/Total"), " ") << side;
        EXPECT_EQ(f.Text(std::string("Sides/") + side + "/Mine/Amount"), "") << side;
    }
}

TEST(BetManager, TheRevealEmptiesTheLosingSidesThenTheTable) {
    Betting f;
    f.OpenBetting();
    for (auto& side : f.bets->userSelctedBetCard)
        for (int i = 0; i < 3; ++i) f.bets->MakeChip(*side.betImage, nullptr);
    f.bets->CombineBettingChips(2);
    f.RunFor(1.0 / 60);
    EXPECT_EQ(f.At("Sides/Dragon/Chips")->ChildCount(), 0);
    EXPECT_EQ(f.At("Sides/Tie/Chips")->ChildCount(), 0);
    EXPECT_EQ(f.At("Sides/Tiger/Chips")->ChildCount(), 3);
    DTcontroller::WinerCall.Invoke();
    f.RunFor(1.0 / 60);
    EXPECT_EQ(f.At("Sides/Tiger/Chips")->ChildCount(), 0);
}

TEST(ChipMover, DummyBetsChainThroughBettingAndBundlesSkipTheTie) {
    Betting f;
    f.OpenBetting();
    // One bundle player throws alone.
    auto* bundle = f.players[1].Get();
    ASSERT_TRUE(bundle->BundleBet);
    bundle->SetEnabled(true);
    DTcontroller::betStart = true;
    f.controller->SetEnabled(false);
    f.RunFor(3);
    int tieChips = f.At("Sides/Tie/Chips")->ChildCount();
    int sideChips = f.At("Sides/Dragon/Chips")->ChildCount() + f.At("Sides/Tiger/Chips")->ChildCount();
    EXPECT_EQ(tieChips, 0);
    EXPECT_EQ(f.Text("Sides/Tie/Total"), " ");
    // Fifteen to thirty draws in 3 s, a third of them on the Tie.
    EXPECT_GE(sideChips, 5) << "bundle chips fly";
    EXPECT_LE(sideChips, 30);

    // A dummy bet: the avatar leans, a chip flies and its landing passes the
    // turn on while betting is open.
    bundle->BundleBet = false;
    f.bets->dummyPlayers = {bundle};
    bundle->StartMove();
    f.RunFor(0.1);
    EXPECT_NE(bundle->chipStartPonits->rect.anchoredPosition.x, 0);
    int before = f.At("Sides/Dragon/Chips")->ChildCount() + f.At("Sides/Tie/Chips")->ChildCount() +
                 f.At("Sides/Tiger/Chips")->ChildCount();
    f.RunFor(3);
    int after = f.At("Sides/Dragon/Chips")->ChildCount() + f.At("Sides/Tie/Chips")->ChildCount() +
                f.At("Sides/Tiger/Chips")->ChildCount();
    EXPECT_GE(after - before, 3) << "one chain of dummy bets keeps going";
    DTcontroller::betStart = false;
    f.RunFor(1);
    int stopped = f.At("Sides/Dragon/Chips")->ChildCount() + f.At("Sides/Tie/Chips")->ChildCount() +
                  f.At("Sides/Tiger/Chips")->ChildCount();
    f.RunFor(2);
    int later = f.At("Sides/Dragon/Chips")->ChildCount() + f.At("Sides/Tie/Chips")->ChildCount() +
                f.At("Sides/Tiger/Chips")->ChildCount();
    EXPECT_EQ(later, stopped) << "the chain ends once betting closes";
}

TEST(ChipSelectedAnimation, ClickingRaisesLowersAndSwaps) {
    Betting f;
    f.OpenBetting();
    auto* selector = f.At("ChipBar")->GetComponent<ChipSelectedAnimation>();
    auto y = [&](int chip) { return f.At("ChipBar/Content")->GetChild(chip)->rect.anchoredPosition.y; };
    f.Choose(0);
    f.RunFor(0.3);
    EXPECT_FLOAT_EQ(y(0), -79);
    f.Choose(0);
    f.RunFor(0.3);
    EXPECT_FLOAT_EQ(y(0), -94);
    EXPECT_EQ(f.bets->amount, 1) << "lowering keeps the chosen value";
    f.Choose(0);
    f.Choose(2);
    f.RunFor(0.3);
    EXPECT_FLOAT_EQ(y(0), -94);
    EXPECT_FLOAT_EQ(y(2), -79);
    EXPECT_TRUE(selector->imageData[2].isUp);
    EXPECT_EQ(f.bets->amount, 3);
}

TEST(Profiles, EverySeatRedrawsAtTheRoundStartNeverTheLastEntry) {
    Betting f;
    f.OpenBetting();
    std::set<std::string> names;
    for (int round = 0; round < 200; ++round) {
        DTcontroller::starCall.Invoke();
        for (int seat = 0; seat < 6; ++seat) {
            std::string base = "Seats/Seat" + std::to_string(seat);
            int chips = std::stoi(f.Text(base + "/Chips"));
            EXPECT_GE(chips, 4000);
            EXPECT_LT(chips, 15000);
            names.insert(f.Text(base + "/Name"));
            EXPECT_NE(f.PictureOf(base + "/Avatar"), "avatar_9");
        }
    }
    EXPECT_EQ(names.count("Guest"), 0u);
    EXPECT_GE(names.size(), 10u);
}

TEST(BetManager, AFailedOrRefusedChipListLeavesTheBarEmptyAndBetsInert) {
    for (const char* reply : {R"({"status":"error"})", "Error: offline", R"({"status":"success","data":{}})"}) {
        Betting f;
        f.transport->QueueReplyFor(GameAPIs::playchipAPi, HttpResponse::Success(reply));
        f.Open("12:00:06");
        EXPECT_EQ(f.At("ChipBar/Content")->ChildCount(), 0) << reply;
        f.BetOn("Dragon");
        EXPECT_EQ(f.Bets(), 0u) << reply;
    }
}

} // namespace
} // namespace dttest

namespace dttest {
namespace {

TEST(BetManager, AnAcceptedBetKeepsTheCommitmentTheTableShowedForThatRound) {
    Betting f;
    CommitmentStore::ForgetShown();
    const std::string hash(64, 'd');
    f.transport->QueueReplyFor(GameAPIs::baseUrl + DTcontroller::kRoundPath,
                               HttpResponse::Success(R"({"status":"success","round_id":41,"hash":")" + hash + R"("})"));
    f.OpenBetting();
    f.Choose(5);
    f.transport->QueueReplyFor(GameAPIs::placeBettingAPi,
                               HttpResponse::Success(R"({"status":"success","round_id":41,"bet_id":3})"));
    f.BetOn("Dragon");
    f.Settle();
    EXPECT_EQ(CommitmentStore::Kept("dragon_tiger", 41), hash);
    // A bet the server placed in another round keeps nothing for it.
    f.transport->QueueReplyFor(GameAPIs::placeBettingAPi,
                               HttpResponse::Success(R"({"status":"success","round_id":42,"bet_id":4})"));
    f.BetOn("Dragon");
    f.Settle();
    EXPECT_FALSE(CommitmentStore::Kept("dragon_tiger", 42).has_value());
}

}  // namespace
}  // namespace dttest

namespace dttest {
namespace {

TEST(BetManager, UndoDoubleAndRepeatSendTheBetsTheServerAccepted) {
    Betting f;
    f.OpenBetting();
    const std::string cancelUrl = GameAPIs::baseUrl + BetManager::kCancelPath;
    auto accept = [&](int id) {
        f.transport->QueueReplyFor(GameAPIs::placeBettingAPi,
                                   HttpResponse::Success(R"({"status":"success","round_id":41,"bet_id":)" +
                                                         std::to_string(id) + "}"));
    };
    auto sentBets = [&](size_t from) {
        std::vector<std::string> out;
        auto sent = f.SentTo(GameAPIs::placeBettingAPi);
        for (size_t i = from; i < sent.size(); ++i) out.push_back(sent[i]->EncodedFields());
        return out;
    };
    f.Click("BetTools/Undo");
    f.Click("BetTools/Double");
    f.Click("BetTools/Repeat");
    f.Settle();
    EXPECT_EQ(f.Bets(), 0u) << "nothing accepted yet, nothing to send";
    EXPECT_TRUE(f.SentTo(cancelUrl).empty());

    accept(11);
    f.Choose(5);  // 30
    f.BetOn("Dragon");
    f.transport->QueueReplyFor(GameAPIs::placeBettingAPi,
                               HttpResponse::Success(R"({"status":"error","message":"Not enough chips"})"));
    f.Choose(4);  // 5, refused: never doubled or repeated
    f.BetOn("Tiger");
    accept(12);
    f.BetOn("Tie");
    f.Settle();

    accept(13);
    accept(14);
    f.Click("BetTools/Double");
    f.Settle();
    EXPECT_EQ(sentBets(3), (std::vector<std::string>{"userid=7&card=Dragon&amount=30", "userid=7&card=Tie&amount=5"}));
    EXPECT_EQ(f.Text("Sides/Dragon/Mine/Amount"), "60");
    EXPECT_EQ(f.Text("Sides/Tie/Mine/Amount"), "10");
    EXPECT_EQ(f.At("Sides/Tie/Chips")->ChildCount(), 2);

    // Undo takes back the last accepted bet, then the one before it.
    f.transport->QueueReplyFor(cancelUrl, HttpResponse::Success(R"({"status":"success","bet_id":14})"));
    f.Click("BetTools/Undo");
    f.Settle();
    auto cancels = f.SentTo(cancelUrl);
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0]->EncodedFields(), "userid=7&bet_id=14");
    EXPECT_EQ(f.Text("Sides/Tie/Mine/Amount"), "5");
    f.RunFor(0.6);
    EXPECT_EQ(f.At("Sides/Tie/Chips")->ChildCount(), 1) << "its chip goes too";
    f.transport->QueueReplyFor(cancelUrl,
                               HttpResponse::Success(R"({"status":"error","message":"Betting is closed"})"));
    f.Click("BetTools/Undo");
    f.Settle();
    ASSERT_EQ(f.SentTo(cancelUrl).size(), 2u);
    EXPECT_EQ(f.SentTo(cancelUrl)[1]->EncodedFields(), "userid=7&bet_id=13");
    EXPECT_TRUE(f.Shown("NoBalance")) << "the server's refusal";
    EXPECT_EQ(f.Text("NoBalance/Box/Message"), "Betting is closed");
    EXPECT_EQ(f.Text("Sides/Dragon/Mine/Amount"), "60") << "a refused cancel leaves the bet";

    // The next round repeats what stood at the end of this one.
    DTcontroller::starCall.Invoke();
    DTcontroller::betStart = true;
    size_t before = f.Bets();
    accept(21);
    accept(22);
    accept(23);
    f.Click("BetTools/Repeat");
    f.Settle();
    EXPECT_EQ(sentBets(before), (std::vector<std::string>{"userid=7&card=Dragon&amount=30",
                                                          "userid=7&card=Tie&amount=5",
                                                          "userid=7&card=Dragon&amount=30"}));
    EXPECT_EQ(f.Text("Sides/Dragon/Mine/Amount"), "60");

    // Closed betting sends nothing.
    DTcontroller::betStart = false;
    before = f.Bets();
    f.bets->RepeatLastRound();
    f.bets->DoubleBets();
    f.bets->UndoLastBet();
    f.Settle();
    EXPECT_EQ(f.Bets(), before);
    EXPECT_EQ(f.SentTo(cancelUrl).size(), 2u);
}

} // namespace
} // namespace dttest
