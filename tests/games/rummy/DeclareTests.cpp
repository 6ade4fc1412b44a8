// Declaring: the confirmation with the groups' verdicts, the result panel
// with every seat's hand and points; and the notices of a turn that ran out.

#include "TableFixture.h"

#include "games/rummy/MeldRules.h"

#include <gtest/gtest.h>

using namespace rummytest;

namespace {

// A local player with three computer seats, stopped after the deal. Tests put a chosen hand in the
// row with SetHand, press the real buttons and read the panels back by path through Verdicts and
// TextAt.
struct Declaring : ::testing::Test {
    platform::RoomHub hub;
    Device d{hub, 1};

    void SetUp() override {
        d.BuildTable(4);
        d.Advance(2.2);  // the deal and the computer seats' first cards
        ASSERT_EQ(d.HandCards().size(), 13u);
    }
    // Gives the row these faces in order, then groups them: the groups as
    // given, the rest after the last separator.
    void SetHand(const std::vector<std::vector<std::string>>& groups, const std::vector<std::string>& rest) {
        std::vector<std::string> all;
        for (const auto& g : groups) all.insert(all.end(), g.begin(), g.end());
        all.insert(all.end(), rest.begin(), rest.end());
        ASSERT_EQ(all.size(), 13u);
        // The dealt views stay and only their faces change. The list is taken before any grouping,
        // so views[i] keeps standing for all[i] however the row is reordered.
        std::vector<CardView*> views = d.HandCards();
        for (size_t i = 0; i < views.size(); ++i) {
            MeldRules::Card c = Parse(all[i]);
            views[i]->SetFromRaiseEvent(nullptr, CardData::Rank(c.rank), CardData::Suit(c.suit));
        }
        // Grouping puts the raised cards first, so the last group goes first.
        size_t end = all.size() - rest.size();
        for (size_t g = groups.size(); g-- > 0;) {
            size_t start = end - groups[g].size();
            for (size_t i = start; i < end; ++i) views[i]->isCardUp = true;
            d.cards().GroupSelectedCards();
            d.Frame();
            end = start;
        }
    }
    // Reverses MeldRules::Name by trying the 52 faces, so the tests rely on the same spelling as
    // the game. A name that matches none gives a default card, not an error.
    static MeldRules::Card Parse(const std::string& name) {
        for (int s = 0; s < 4; ++s)
            for (int r = 0; r < 13; ++r)
                if (MeldRules::Name({r, s}) == name) return {r, s};
        return {};
    }
    // Lists the verdicts in the order of the row's children, skipping those without one. A missing
    // row gives an empty list, so the comparison fails instead of the test crashing.
    std::vector<std::string> Verdicts(const char* list) {
        std::vector<std::string> out;
        Node* row = d.table.root->Find(list);
        if (!row) return out;
        for (int i = 0; i < row->ChildCount(); ++i)
            if (Node* v = row->GetChild(i)->Find("Verdict")) out.push_back(v->GetComponent<platform::Text>()->text);
        return out;
    }
    std::string TextAt(const char* path) {
        Node* n = d.table.root->Find(path);
        auto* t = n ? n->GetComponent<platform::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
};

TEST_F(Declaring, AWinningHandIsConfirmedThenShownWithEverySeatsHandAndPoints) {
    SetHand({{"7S", "7H", "7D"}, {"4C", "5C", "6C"}, {"9D", "JS", "2H"}}, {"KH", "QD", "AS", "3S"});
    // One set and one sequence are enough for this table to call the hand winning, although the
    // other seven cards are judged invalid below.
    ASSERT_TRUE(d.cards().UserCanWin);
    d.table.declareButton->onClick.Invoke();
    d.Frame();
    EXPECT_TRUE(d.table.declarePanel->ActiveSelf());
    EXPECT_FALSE(d.table.winPanel->ActiveSelf()) << "nothing is declared before the confirmation";
    // Time keeps running while the confirmation is open; it stops only once the declaration is
    // confirmed.
    EXPECT_EQ(d.engine().TimeScale(), 1);
    EXPECT_EQ(TextAt("DeclarePanel/Panel/Summary"), RummyController::kWinsSummary);
    EXPECT_EQ(Verdicts("DeclarePanel/Panel/Hand/Row0"),
              (std::vector<std::string>{"Set", "Sequence", "Invalid group.", "Invalid group."}));

    d.table.confirmDeclareButton->onClick.Invoke();
    d.Frame();
    EXPECT_FALSE(d.table.declarePanel->ActiveSelf());
    EXPECT_TRUE(d.table.winPanel->ActiveSelf());
    EXPECT_EQ(d.match().ResultText(), "YOU WON!");
    EXPECT_EQ(d.engine().TimeScale(), 0);
    EXPECT_EQ(TextAt("WinPanel/Hands/Row0/Name"), "You");
    EXPECT_EQ(TextAt("WinPanel/Hands/Row0/Caption"), "0 points");
    for (int seat = 1; seat < 4; ++seat) {
        const std::string row = "WinPanel/Hands/Row" + std::to_string(seat);
        // The expected points come from the seat's first card alone, read from the hand itself
        // because the deal decides which card it is.
        const CardRef& card = d.cards().GetBotHand(seat)->cards.at(0);
        const int points = MeldRules::CardPoints({int(card->cardRank), int(card->cardSuit)}, {});
        EXPECT_EQ(TextAt((row + "/Caption").c_str()), std::to_string(points) + " points") << seat;
        EXPECT_NE(d.table.root->Find(row + "/Group0/" + MeldRules::Name({int(card->cardRank), int(card->cardSuit)})),
                  nullptr)
            << "the computer seat's card is shown";
    }
}

TEST_F(Declaring, ALosingHandSaysWhyCanBeTakenBackAndCostsItsPoints) {
    // The hearts 5, 7, 6 would make a run if sorted, but the group is judged in the order it lies
    // in the row. The Nines are a valid set, so their 27 points are left out of the 73.
    SetHand({{"7S", "7H", "8D"}, {"5H", "7H", "6H"}, {"9C", "9D", "9S"}}, {"KH", "QD", "AS", "3S"});
    ASSERT_FALSE(d.cards().UserCanWin);
    d.table.declareButton->onClick.Invoke();
    d.Frame();
    EXPECT_EQ(TextAt("DeclarePanel/Panel/Summary"), RummyController::kLosesSummary);
    EXPECT_EQ(Verdicts("DeclarePanel/Panel/Hand/Row0"),
              (std::vector<std::string>{"Invalid group.", "Invalid sequence.", "Set", "Invalid group."}));
    // 7 + 7 + 8, 5 + 7 + 6, K Q A 3: 22 + 18 + 33.
    EXPECT_EQ(TextAt("DeclarePanel/Panel/Hand/Row0/Caption"), "73 points");

    d.table.cancelDeclareButton->onClick.Invoke();
    d.Frame();
    EXPECT_FALSE(d.table.declarePanel->ActiveSelf());
    EXPECT_FALSE(d.table.winPanel->ActiveSelf());
    const int turns = d.turns().TurnsStarted();
    // Longer than a 30 s turn, so the count of turns can only grow if cancelling left the clock
    // running.
    d.Advance(31);
    EXPECT_GT(d.turns().TurnsStarted(), turns) << "the match goes on";

    d.table.declareButton->onClick.Invoke();
    d.table.confirmDeclareButton->onClick.Invoke();
    d.Frame();
    EXPECT_EQ(d.match().ResultText(), "YOU LOSS!");
    // The points are read from the row as it is now, not written as 73, because turns have gone by
    // since the hand was set.
    EXPECT_EQ(TextAt("WinPanel/Hands/Row0/Caption"), std::to_string(d.cards().RowPoints()) + " points");
}

// Runs the local player's clock out twice, once without a pick and once with a card picked, on a
// fresh hub and table each time so that no notice carries over.
TEST(TurnNotices, ATurnThatRunsOutSaysWhetherThePickedCardWasDroppedOrTheTurnPassed) {
    struct Case {
        bool pick;
        const char* text;
    } cases[] = {{false, TurnManager::kTimeOutPassText}, {true, TurnManager::kTimeOutDropText}};
    for (const Case& c : cases) {
        platform::RoomHub hub;
        Device d(hub, 1);
        d.BuildTable(2);
        d.Advance(2.2);
        // Gives the turn to the local seat with a full clock, whoever had it after the deal.
        d.turns().StartNextTurn(0);
        d.Frame();
        if (c.pick) d.cards().PickMe();
        EXPECT_FALSE(d.table.notice->node().ActiveSelf());
        d.Advance(30);
        EXPECT_EQ(d.turns().currentPlayerIndex, 1);
        EXPECT_TRUE(d.table.notice->node().ActiveSelf()) << c.text;
        EXPECT_EQ(d.table.notice->text, c.text);
        // Holds for both cases: without a pick the hand stays at 13, and with one it goes to 14
        // and the clock's drop brings it back.
        EXPECT_EQ(d.HandCards().size(), 13u);
        d.Advance(RummyController::kNoticeSeconds + 0.1);
        EXPECT_FALSE(d.table.notice->node().ActiveSelf()) << "the notice goes";
    }
}

} // namespace
