/*
 * Plays the Dragon Tiger table through its scene nodes and a scripted transport, and checks what
 * betting sends, shows and remembers. A test queues server replies, opens the table, clicks chips
 * and sides, lets time pass with Settle or RunFor, then reads labels, child counts and sent form
 * fields. Betting gives a table already in its betting phase with the decorative players silenced,
 * while LonePlayer builds one ChipMover whose callbacks are recorded. The phase flag betStart and
 * the events starCall and WinerCall are static members of DTcontroller, so tests set or raise them
 * directly instead of waiting for the clock.
 */
#include "TableFixture.h"
#include "net/CommitmentStore.h"

#include "games/dragontiger/ChipSelectedAnimation.h"
#include "games/dragontiger/Profiles.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include <set>

namespace dttest {
namespace {

// A button's index in the bar is one less than the id here, so index 4 is worth 5 and index 5 is
// worth 30. The first four amounts lie below 5, the smallest stake these tests see sent.
const std::string kChipList =
    R"({"status":"success","img_path":"https://api.test/images/","data":[)"
    R"({"id":"1","img":"c1.png","amount":1},{"id":"2","img":"c2.png","amount":2},{"id":"3","img":"c3.png","amount":3},)"
    R"({"id":"4","img":"c4.png","amount":4},{"id":"5","img":"c5.png","amount":5},{"id":"6","img":"c30.png","amount":30}]})";

// Call OpenBetting before Choose: the chip buttons exist only once a good chip list has been
// answered.
struct Betting : TableFixture {
    // The table in betting, with the chip list above.
    void OpenBetting() {
        // Queued ahead of Open, because the table asks for its chips while it opens.
        transport->QueueReplyFor(GameAPIs::playchipAPi, HttpResponse::Success(kChipList));
        // Betting runs from second 5 to second 20 of a round, so second 6 leaves about 14 s for a
        // test to place its bets.
        Open("12:00:06");
        // The decorative players stop, and their chips go, so only the
        // player's own chips are on the table.
        for (auto& player : bets->dummyPlayers) player->SetEnabled(false);
        // The handles are copied before the list is cleared, so a test can still make one player
        // throw a chip by hand.
        players = bets->dummyPlayers;
        bets->dummyPlayers.clear();
        // Counting down keeps the remaining indices valid while children are removed at once: with
        // three chips, i takes 2, 1 and 0, and with none the body is skipped.
        for (auto& side : bets->userSelctedBetCard)
            for (int i = side.betImage->ChildCount(); i-- > 0;) engine.DestroyImmediate(side.betImage->GetChild(i));
        // A single space stands for a total with no bets; the first amount added to it counts from
        // 100.
        for (const char* side : {"Dragon", "Tie", "Tiger"})
            At(std::string("Sides/") + side + "/Total")->GetComponent<platform::Text>()->text = " ";
    }
    std::vector<platform::Handle<ChipMover>> players;
    // Takes the button's index, not the chip's value, and goes through the same click event as a
    // tap.
    void Choose(int chip) { At("ChipBar/Content")->GetChild(chip)->GetComponent<platform::Button>()->onClick.Invoke(); }
    void BetOn(const std::string& side) { At("Sides/" + side)->GetComponent<platform::Button>()->onClick.Invoke(); }
    void Click(const std::string& path) { At(path)->GetComponent<platform::Button>()->onClick.Invoke(); }
    // Counts bets sent, whether the server accepted or refused them.
    size_t Bets() const { return SentTo(GameAPIs::placeBettingAPi).size(); }
};

TEST(BetManager, ChipsBelowFiveNeverBetAndFiveSendsTheForm) {
    Betting f;
    f.OpenBetting();
    ASSERT_EQ(f.At("ChipBar/Content")->ChildCount(), 6);
    EXPECT_EQ(f.Text("ChipBar/Content/ChipButton/Value"), "1");
    // Indices 0 to 3 carry the amounts 1 to 4. No reply is queued for them, as no request may
    // leave.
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
    // An assert and not an expect, since the next line reads the first element.
    ASSERT_EQ(sent.size(), 1u);
    // The whole encoded form is compared, so the order of the fields counts as well as their
    // values.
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
    // The label rises on the click, before the reply is in, and a refusal only hides it. Its text
    // therefore still holds the 30 when the next bet is added.
    EXPECT_EQ(f.Text("Sides/Dragon/Mine/Amount"), "30") << "the raised label is left as it is";
    // A tenth of a second more than the message stays, to leave room for frame steps.
    f.RunFor(2.1);
    EXPECT_FALSE(f.Shown("NoBalance"));

    f.transport->QueueReplyFor(GameAPIs::placeBettingAPi, HttpResponse::Success(R"({"status":"success"})"));
    f.BetOn("Dragon");
    f.Settle();
    EXPECT_TRUE(f.Shown("Sides/Dragon/Mine/Amount"));
    // The 30 left in the hidden label plus this accepted 30.
    EXPECT_EQ(f.Text("Sides/Dragon/Mine/Amount"), "60");

    // Malformed replies change nothing and throw nothing.
    for (const char* reply : {"", "{", R"({"status":5})", "12:00:00"}) {
        // Empty text, a cut-off object, a status of the wrong type and a bare clock: none reads as
        // a success, but none counts as a refusal either, so the own amount stays visible and no
        // message opens.
        f.transport->QueueReplyFor(GameAPIs::placeBettingAPi, HttpResponse::Success(reply));
        f.BetOn("Dragon");
        f.Settle();
        EXPECT_TRUE(f.Shown("Sides/Dragon/Mine/Amount")) << reply;
        EXPECT_FALSE(f.Shown("NoBalance")) << reply;
    }
}

// The picture of the chip that flies is drawn from templates and does not follow the chosen value,
// which is 30 throughout.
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
    // A thrown chip becomes a child of its side's area, so the area's children are the chips bet
    // there.
    Node* area = f.At("Sides/Tie/Chips");
    for (int i = 0; i < area->ChildCount(); ++i)
        flown.insert(area->GetChild(i)->GetComponent<platform::Image>()->sprite->Name());
    EXPECT_EQ(area->ChildCount(), 40);
    EXPECT_EQ(flown.count("chip_1000"), 0u);
    // Forty draws from four equally likely pictures would all be alike about once in 4^39 runs, so
    // a single picture means that nothing is being drawn.
    EXPECT_GE(flown.size(), 2u);
}

TEST(BetManager, SideTotalsStartAtAHundredAndResetAtTheRoundStart) {
    Betting f;
    f.OpenBetting();
    // Side 0 is Dragon, 1 is Tie and 2 is Tiger. The blank total counts as 100, so 30 makes 130
    // and the following 12 makes 142.
    f.bets->UpdateBetTextAmounts(0, 30);
    EXPECT_EQ(f.Text("Sides/Dragon/Total"), "130");
    f.bets->UpdateBetTextAmounts(0, 12);
    EXPECT_EQ(f.Text("Sides/Dragon/Total"), "142");
    f.Choose(5);
    f.BetOn("Tie");
    EXPECT_EQ(f.Text("Sides/Tie/Mine/Amount"), "30");
    // Raising the round start by hand spares the test a full round of waiting.
    DTcontroller::starCall.Invoke();
    for (const char* side : {"Dragon", "Tie", "Tiger"}) {
        EXPECT_EQ(f.Text(std::string("Sides/") + side + "/Total"), " ") << side;
        // The two blanks differ: a total returns to one space, the own amount to an empty string.
        EXPECT_EQ(f.Text(std::string("Sides/") + side + "/Mine/Amount"), "") << side;
    }
}

TEST(BetManager, TheRevealEmptiesTheLosingSidesThenTheTable) {
    Betting f;
    f.OpenBetting();
    for (auto& side : f.bets->userSelctedBetCard)
        for (int i = 0; i < 3; ++i) f.bets->MakeChip(*side.betImage, nullptr);
    // Side 2, Tiger, is the winner, so it keeps its three chips while sides 0 and 1 lose theirs.
    // Counts are read after a single frame, by which time the removal has to be done.
    f.bets->CombineBettingChips(2);
    f.RunFor(1.0 / 60);
    EXPECT_EQ(f.At("Sides/Dragon/Chips")->ChildCount(), 0);
    EXPECT_EQ(f.At("Sides/Tie/Chips")->ChildCount(), 0);
    EXPECT_EQ(f.At("Sides/Tiger/Chips")->ChildCount(), 3);
    DTcontroller::WinerCall.Invoke();
    f.RunFor(1.0 / 60);
    EXPECT_EQ(f.At("Sides/Tiger/Chips")->ChildCount(), 0);
}

// A decorative player alone: three side areas and the calls its holder
// gives it, recorded.
struct LonePlayer : TableFixture {
    // An area's index is the side number that onChipLanded reports, so index 1 is the Tie.
    std::vector<Node*> areas;
    ChipMover* mover = nullptr;
    std::vector<std::pair<int, int>> landed;  // side, amount
    int passes = 0;
    LonePlayer() {
        engine.Build([&] {
            Node* root = engine.CreateRoot("Lone");
            root->rect.sizeDelta = {1920, 1080};
            for (int i = 0; i < 3; ++i) {
                Node* area = root->CreateChild("Side" + std::to_string(i));
                area->rect.sizeDelta = {300, 200};
                // Places the areas at x = -400, 0 and 400. Each is 300 wide, which leaves gaps of
                // 100 between them.
                area->rect.anchoredPosition = {-400.f + 400.f * static_cast<float>(i), 0};
                areas.push_back(area);
            }
            Node* avatar = root->CreateChild("Avatar");
            mover = avatar->AddComponent<ChipMover>();
            mover->chipTemplates = {std::make_shared<platform::Picture>(1, 1, std::string("chip"))};
            // The avatar doubles as the start point; a lean shows as this node's x leaving 0.
            mover->chipStartPonits = avatar;
            for (Node* area : areas) mover->targetCardImage.push_back(area);
            mover->duration = 0.45f;
            mover->moveF = -36;
            // Chips are created under the area they are thrown to, so child counts tell what was
            // thrown and `landed` tells what arrived. Comparing the two shows whether a landing
            // was lost.
            mover->betManager.makeChip = [](Node& area, const platform::PictureRef&) { return area.CreateChild("Chip"); };
            mover->betManager.onChipLanded = [this](int side, int amount) { landed.push_back({side, amount}); };
            // As the holder passes the turn: here always to the same player.
            mover->betManager.onTurnPassed = [this] {
                // StartMove begins the next bet, so one call from a test keeps the chain going
                // until the mover stops passing the turn.
                ++passes;
                mover->StartMove();
            };
        });
    }
    int Chips() const { return areas[0]->ChildCount() + areas[1]->ChildCount() + areas[2]->ChildCount(); }
};

TEST(ChipMover, BundlesReportTheirLandingsAndNeverThrowOnTheTie) {
    LonePlayer f;
    // In this mode the mover throws on its own once betStart is true; no StartMove is needed.
    f.mover->BundleBet = true;
    DTcontroller::betStart = true;
    f.RunFor(3);
    DTcontroller::betStart = false;
    // One more second after the close lets the chips in the air land, otherwise the comparison of
    // landed and thrown chips could fail.
    f.RunFor(1);
    EXPECT_EQ(f.areas[1]->ChildCount(), 0);
    // Fifteen to thirty draws in 3 s, a third of them on the Tie.
    EXPECT_GE(f.landed.size(), 5u) << "bundle chips fly";
    // Thirty is reached only if no draw falls on the Tie, since a Tie draw throws nothing. At the
    // other end, fifteen draws would give about ten chips, so the lower bound of five leaves slack
    // for chance.
    EXPECT_LE(f.landed.size(), 30u);
    EXPECT_EQ(static_cast<int>(f.landed.size()), f.Chips()) << "every chip thrown lands and is reported";
    for (auto [side, amount] : f.landed) {
        EXPECT_NE(side, 1);
        EXPECT_GE(amount, 5);
        EXPECT_LT(amount, 500);
    }
    EXPECT_EQ(f.passes, 0) << "a bundle chip passes no turn";
}

TEST(ChipMover, DummyBetsLeanLandAndPassTheTurnOnlyWhileBettingIsOpen) {
    LonePlayer f;
    DTcontroller::betStart = true;
    f.mover->StartMove();
    // Long enough for the lean to have begun, and the avatar's x is then no longer 0.
    f.RunFor(0.1);
    EXPECT_NE(f.mover->chipStartPonits->rect.anchoredPosition.x, 0);
    f.RunFor(3);
    EXPECT_GE(f.landed.size(), 3u) << "one chain of dummy bets keeps going";
    EXPECT_EQ(f.passes, static_cast<int>(f.landed.size()));
    for (auto [side, amount] : f.landed) {
        // The Tie gets smaller bets: 1 to 4 there, 5 to 49 on the other two sides.
        EXPECT_GE(amount, side == 1 ? 1 : 5) << side;
        EXPECT_LT(amount, side == 1 ? 5 : 50) << side;
    }
    DTcontroller::betStart = false;
    // The last chip may still be flying when betting closes, so the counts to compare with are
    // taken after it has had time to land.
    f.RunFor(1);
    const size_t stopped = f.landed.size();
    const int passed = f.passes;
    f.RunFor(2);
    EXPECT_EQ(f.landed.size(), stopped) << "the chain ends once betting closes";
    // The count never falls, so "at most the earlier value" here means unchanged.
    EXPECT_LE(f.passes, passed) << "a landing after the close passes nothing";
}

TEST(BetManager, TheDecorativePlayersChipsGrowTheTotalsAndOutliveTheBetManager) {
    Betting f;
    f.OpenBetting();
    // With the controller stopped, no phase change can clear totals or chips during the waits, and
    // with betting closed only the explicit ThrowChip calls put chips on the table.
    f.controller->SetEnabled(false);
    DTcontroller::betStart = false;
    ChipMover* player = f.players[0].Get();
    ASSERT_NE(player, nullptr);
    // Adds up the amounts bet on all sides. A blank total is skipped because std::stoi throws on a
    // lone space, and the starting 100 is taken off, so "130" counts as 30.
    auto totals = [&] {
        int sum = 0;
        for (const char* side : {"Dragon", "Tie", "Tiger"}) {
            std::string total = f.Text(std::string("Sides/") + side + "/Total");
            if (total != " ") sum += std::stoi(total) - 100;
        }
        return sum;
    };
    auto chips = [&] {
        return f.At("Sides/Dragon/Chips")->ChildCount() + f.At("Sides/Tie/Chips")->ChildCount() +
               f.At("Sides/Tiger/Chips")->ChildCount();
    };
    player->ThrowChip();
    f.RunFor(0.6);
    EXPECT_EQ(chips(), 1);
    // One dummy bet is worth 1 to 49, whichever side it falls on.
    EXPECT_GE(totals(), 1) << "the landing grew its side's total through the BetManager";
    EXPECT_LT(totals(), 50);

    // The BetManager goes while a chip flies: the chip lands, nothing else.
    const int before = totals();
    player->ThrowChip();
    // The chip thrown just above is already a child of its side, so it still counts as the second
    // one, but its landing no longer has a BetManager to report to.
    f.engine.Destroy(f.bets);
    f.RunFor(0.6);
    EXPECT_EQ(chips(), 2);
    EXPECT_EQ(totals(), before);
    player->ThrowChip();
    f.RunFor(0.6);
    EXPECT_EQ(chips(), 2) << "without its holder the player makes no chip";
}

TEST(ChipSelectedAnimation, ClickingRaisesLowersAndSwaps) {
    Betting f;
    f.OpenBetting();
    auto* selector = f.At("ChipBar")->GetComponent<ChipSelectedAnimation>();
    auto y = [&](int chip) { return f.At("ChipBar/Content")->GetChild(chip)->rect.anchoredPosition.y; };
    f.Choose(0);
    f.RunFor(0.3);
    // The resting height is -94 and a raised chip stands 15 higher, at -79.
    EXPECT_FLOAT_EQ(y(0), -79);
    f.Choose(0);
    f.RunFor(0.3);
    EXPECT_FLOAT_EQ(y(0), -94);
    EXPECT_EQ(f.bets->amount, 1) << "lowering keeps the chosen value";
    f.Choose(0);
    // Clicked with no frame since chip 0 was raised again, so the swap has to lower a chip whose
    // rise has only just begun.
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
    // Two hundred rounds of six seats make 1200 draws, enough that an entry which can be drawn
    // would almost surely turn up.
    for (int round = 0; round < 200; ++round) {
        DTcontroller::starCall.Invoke();
        for (int seat = 0; seat < 6; ++seat) {
            std::string base = "Seats/Seat" + std::to_string(seat);
            int chips = std::stoi(f.Text(base + "/Chips"));
            // Chips run from 4000 to 14999, and the label has to be a plain number for std::stoi
            // to read it.
            EXPECT_GE(chips, 4000);
            EXPECT_LT(chips, 15000);
            names.insert(f.Text(base + "/Name"));
            EXPECT_NE(f.PictureOf(base + "/Avatar"), "avatar_9");
        }
    }
    // "Guest" and avatar_9 are the marks by which a draw of the last entry would be noticed.
    EXPECT_EQ(names.count("Guest"), 0u);
    EXPECT_GE(names.size(), 10u);
}

TEST(BetManager, AFailedOrRefusedChipListLeavesTheBarEmptyAndBetsInert) {
    // A refusal, text that is not JSON, and a success whose data is an object where a list is
    // expected.
    for (const char* reply : {R"({"status":"error"})", "Error: offline", R"({"status":"success","data":{}})"}) {
        Betting f;
        // Open is called directly in this test because OpenBetting would queue the good chip list.
        f.transport->QueueReplyFor(GameAPIs::playchipAPi, HttpResponse::Success(reply));
        f.Open("12:00:06");
        EXPECT_EQ(f.At("ChipBar/Content")->ChildCount(), 0) << reply;
        // With no chip there is no stake, so clicking a side must send nothing.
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
    // The store is reached through static calls and outlives any fixture, so what an earlier test
    // showed is cleared first.
    CommitmentStore::ForgetShown();
    const std::string hash(64, 'd');
    // The round reply has to be waiting before the table opens, since that is when round 41 and
    // its hash become the ones shown.
    f.transport->QueueReplyFor(GameAPIs::baseUrl + DTcontroller::kRoundPath,
                               HttpResponse::Success(R"({"status":"success","round_id":41,"hash":")" + hash + R"("})"));
    f.OpenBetting();
    f.Choose(5);
    f.transport->QueueReplyFor(GameAPIs::placeBettingAPi,
                               HttpResponse::Success(R"({"status":"success","round_id":41,"bet_id":3})"));
    f.BetOn("Dragon");
    f.Settle();
    // Kept because the bet's reply names round 41, the same round whose hash the table had shown.
    EXPECT_EQ(CommitmentStore::Kept("dragon_tiger", 41), hash);
    // A bet the server placed in another round keeps nothing for it.
    f.transport->QueueReplyFor(GameAPIs::placeBettingAPi,
                               HttpResponse::Success(R"({"status":"success","round_id":42,"bet_id":4})"));
    f.BetOn("Dragon");
    f.Settle();
    // The table showed a hash for round 41 only; storing that one under 42 would tie the bet to
    // the wrong commitment.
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
    // Queues one acceptance. Replies are used in the order queued, so the ids tell later which bet
    // an undo picked.
    auto accept = [&](int id) {
        f.transport->QueueReplyFor(GameAPIs::placeBettingAPi,
                                   HttpResponse::Success(R"({"status":"success","round_id":41,"bet_id":)" +
                                                         std::to_string(id) + "}"));
    };
    // Returns the forms sent after the first `from` bets, with refused ones counted among those
    // skipped.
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

    // Doubling sends one request for each accepted bet, here two, so two replies are queued.
    accept(13);
    accept(14);
    f.Click("BetTools/Double");
    f.Settle();
    // Three bets went out earlier, Tiger's refused one included, so index 3 is the first doubled
    // bet. The accepted bets are sent again in the order they were placed.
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
    // Bet 14 is the doubled Tie, the latest one accepted, and its 5 comes off the 10 on the label.
    EXPECT_EQ(cancels[0]->EncodedFields(), "userid=7&bet_id=14");
    EXPECT_EQ(f.Text("Sides/Tie/Mine/Amount"), "5");
    f.RunFor(0.6);
    EXPECT_EQ(f.At("Sides/Tie/Chips")->ChildCount(), 1) << "its chip goes too";
    f.transport->QueueReplyFor(cancelUrl,
                               HttpResponse::Success(R"({"status":"error","message":"Betting is closed"})"));
    f.Click("BetTools/Undo");
    f.Settle();
    ASSERT_EQ(f.SentTo(cancelUrl).size(), 2u);
    // With 14 gone, the next in line is 13, the doubled Dragon.
    EXPECT_EQ(f.SentTo(cancelUrl)[1]->EncodedFields(), "userid=7&bet_id=13");
    EXPECT_TRUE(f.Shown("NoBalance")) << "the server's refusal";
    EXPECT_EQ(f.Text("NoBalance/Box/Message"), "Betting is closed");
    EXPECT_EQ(f.Text("Sides/Dragon/Mine/Amount"), "60") << "a refused cancel leaves the bet";

    // The next round repeats what stood at the end of this one.
    DTcontroller::starCall.Invoke();
    // Repeat sends only while this flag is true, and the round start was raised by hand, so the
    // flag is set by hand too.
    DTcontroller::betStart = true;
    size_t before = f.Bets();
    accept(21);
    accept(22);
    accept(23);
    f.Click("BetTools/Repeat");
    f.Settle();
    // Bets 11, 12 and 13 stood at the end of the round. The undone 14 is left out, while 13 is in
    // because its cancel was refused.
    EXPECT_EQ(sentBets(before), (std::vector<std::string>{"userid=7&card=Dragon&amount=30",
                                                          "userid=7&card=Tie&amount=5",
                                                          "userid=7&card=Dragon&amount=30"}));
    // The round start cleared the label, so the 60 comes from the two repeated Dragon bets alone.
    EXPECT_EQ(f.Text("Sides/Dragon/Mine/Amount"), "60");

    // Closed betting sends nothing.
    DTcontroller::betStart = false;
    before = f.Bets();
    // The methods are called directly, so the betting check has to be in them and cannot rest on
    // the buttons being blocked.
    f.bets->RepeatLastRound();
    f.bets->DoubleBets();
    f.bets->UndoLastBet();
    f.Settle();
    EXPECT_EQ(f.Bets(), before);
    EXPECT_EQ(f.SentTo(cancelUrl).size(), 2u);
}

} // namespace
} // namespace dttest
