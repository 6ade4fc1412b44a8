/*
 * Checks how groups of cards are judged and how the hand row is grouped, cleaned and rebuilt. The
 * Meld case passes loose CardViews straight to IsGroupValid. The RowFixture cases write a row from
 * text such as "7S 7H 7D | 2C", call CardManager and read the row back in the same notation, so a
 * whole layout is compared as one string. Removed separators stay in the row until the end of a
 * frame, which is why several cases look at the row both before and after d.Frame().
 */
#include "TableFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>

using namespace rummytest;
using Rank = CardData::Rank;
using Suit = CardData::Suit;

namespace {

// "7S" -> Seven of Spades; "10H", "AC", "KD".
std::pair<Rank, Suit> Parse(const std::string& token) {
    // The place in this list is the rank's enum value, as the place in "HDCS" is the suit's. The
    // last character is the suit and the rest the rank, so "10H" splits into "10" and 'H', and
    // "7S" gives rank 6, suit 3. Tokens must be well formed; unknown ones are not caught.
    static const std::string ranks[] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
    std::string r = token.substr(0, token.size() - 1);
    int rank = int(std::find(std::begin(ranks), std::end(ranks), r) - std::begin(ranks));
    int suit = int(std::string("HDCS").find(token.back()));
    return {Rank(rank), Suit(suit)};
}

// Judges a group given left to right as it stands in a hand row; the
// validation pass hands closed groups over right to left, so both orders
// of a sequence are tried by the table below.
ValidationResult Judge(const std::string& cards) {
    // A deque keeps its elements in place when more are appended, so the pointers collected in
    // group stay valid; a growing vector would move the views.
    std::deque<CardView> views;
    std::vector<const CardView*> group;
    std::istringstream in(cards);
    for (std::string token; in >> token;) {
        auto [rank, suit] = Parse(token);
        CardView& v = views.emplace_back();
        v.cardRank = rank;
        v.cardSuit = suit;
        group.push_back(&v);
    }
    return CardManager::IsGroupValid(group);
}

// A group has three or four cards, of one rank or of one suit running by one step up or down. Ace
// is low only, so A 2 3 passes and Q K A does not. Size is judged first: a run of five gets the
// size message. One suit out of order is an invalid sequence, and a mixed group is just invalid.
TEST(Meld, JudgesSetsSequencesAndSizes) {
    struct Case {
        const char* cards;
        const char* message;
    } cases[] = {
        {"7S 7H 7D", "ValidSet"},
        {"7S 7H 7D 7C", "ValidSet"},
        {"7S 7H 7D 4C", "Invalid group."},
        {"7S 7H 8D", "Invalid group."},
        {"5H 6H 7H", "ValidSequence"},
        {"7H 6H 5H", "ValidSequence"},
        {"5H 7H 6H", "Invalid sequence."},
        {"QH KH AH", "Invalid sequence."},
        {"AH 2H 3H", "ValidSequence"},
        {"10S JS QS KS", "ValidSequence"},
        {"5H 6H 7S", "Invalid group."},
        {"5H 6H", "Invalid group size."},
        {"5H 6H 7H 8H 9H", "Invalid group size."},
        {"", "Invalid group size."},
    };
    for (const auto& c : cases) {
        ValidationResult r = Judge(c.cards);
        EXPECT_EQ(r.message, c.message) << c.cards;
        // rfind with position 0 tests for the prefix alone, so "ValidSet" counts as valid and
        // "Invalid group." does not.
        EXPECT_EQ(r.isValid, std::string(c.message).rfind("Valid", 0) == 0) << c.cards;
    }
}

// Player index 3 is dealt nothing, so the hand row starts empty and holds just what Row puts
// there.
struct RowFixture : ::testing::Test {
    platform::RoomHub hub;
    Device d{hub, 3};
    RowFixture() {
        d.BuildTable();
        d.Frame();
    }
    // Fills the hand row: card tokens and "|" for a separator.
    void Row(const std::string& tokens) {
        CardManager& m = d.cards();
        // The nodes are made inside Build, so the whole row is in place before its components are
        // activated. Separators need spaces around them to be read as tokens of their own.
        d.engine().Build([&] {
            std::istringstream in(tokens);
            for (std::string token; in >> token;) {
                if (token == "|") {
                    m.separatorTemplate(*d.table.handRow);
                    continue;
                }
                auto [rank, suit] = Parse(token);
                auto* v = m.cardTemplate(*d.table.handRow)->GetComponent<CardView>();
                v->SetFromRaiseEvent(nullptr, rank, suit);
                // Naming the node after its token is what lets Raise find a card and Names print
                // it.
                v->node().SetName(token);
            }
        });
    }
    // The row as names: cards by their token, separators as "|".
    std::string Names() const {
        std::string out;
        for (int i = 0; i < d.table.handRow->ChildCount(); ++i) {
            Node* child = d.table.handRow->GetChild(i);
            if (!out.empty()) out += ' ';
            out += CardManager::IsSeparator(*child) ? "|" : child->Name();
        }
        return out;
    }
    void Raise(std::initializer_list<const char*> names) {
        // Sets the flag without a tap, so the card is not moved and the layout stays on. The name
        // must be in the row, as the lookup's result is used directly.
        for (const char* n : names) d.table.handRow->Find(n)->GetComponent<CardView>()->isCardUp = true;
    }
};

// k is the number of cards before the last separator. Groups closed by a separator are counted
// whatever k is; the cards after the last one count only at k = 9 or 10. With "| 7S 7H 7D | 5H 6H
// 7H" k is 3, so the run at the end is ignored and the result is one set, no sequence. In this
// table UserCanWin is true exactly where there is one set and one sequence; two of either make it
// false.
TEST_F(RowFixture, ValidationPassCountsClosedGroupsAndTheFinalGroupOnlyAfterNineOrTenCards) {
    struct Case {
        const char* what;
        const char* row;
        int sets, sequences;
        bool canWin;
    } cases[] = {
        {"no separator", "7S 7H 7D 5H 6H 7H 2C 3C 4C 9S 9H 9D JC", 0, 0, false},
        {"k = 9: the last four are judged", "7S 7H 7D | 5H 6H 7H | 2D 5C KC | 9S 9H 9D 9C", 2, 1, false},
        {"k = 9 with a final sequence", "7S 7H 7D | 2D 5C KC | 4S 8H JD | 8C 9C 10C JC", 1, 1, true},
        {"k = 10: the final three are judged", "8D 9D 10D JD | 7S 7H 7D | 2D 5C KC | AS 2S 3S", 1, 2, false},
        {"k = 6: the last seven are not judged", "7S 7H 7D | 5H 6H 7H | 2C 3C 4C 9S 9H 9D JC", 1, 1, true},
        {"fourteen cards, final five", "7S 7H 7D | 5H 6H 7H | 2D 5C KC | 9S 9H 9D 9C QS", 1, 1, true},
        {"two sets and a sequence", "7S 7H 7D | 5H 6H 7H | 9S 9H 9D | 2D 5C KC QS", 2, 1, false},
        {"a separator at the start closes an empty group; k = 3", "| 7S 7H 7D | 5H 6H 7H", 1, 0, false},
    };
    for (const auto& c : cases) {
        // Children shift down as soon as one is destroyed, so i-- keeps removing index 0 until the
        // row is empty. Removal has to be immediate, because the next validation runs without a
        // frame in between.
        for (int i = 0; i < d.table.handRow->ChildCount(); ++i) d.engine().DestroyImmediate(d.table.handRow->GetChild(i--));
        Row(c.row);
        d.cards().ValidateGroups();
        EXPECT_EQ(d.cards().validSets, c.sets) << c.what;
        EXPECT_EQ(d.cards().validSequences, c.sequences) << c.what;
        EXPECT_EQ(d.cards().UserCanWin, c.canWin) << c.what;
        EXPECT_EQ(d.table.setLabel->text, "Set " + std::to_string(c.sets)) << c.what;
        EXPECT_EQ(d.table.sequenceLabel->text, "Sequence " + std::to_string(c.sequences)) << c.what;
    }
}

TEST_F(RowFixture, GroupingMovesRaisedCardsToTheFrontBehindANamedSeparator) {
    Row("2C 9S 7S 4D 7H 7D KC");
    Raise({"7S", "7H", "7D"});
    // The raised cards keep their order among themselves, as do the four left behind the new
    // separator. Grouping also lowers them, so the second call below finds nothing raised and
    // leaves the row alone.
    d.cards().GroupSelectedCards();
    EXPECT_EQ(Names(), "7S 7H 7D | 2C 9S 4D KC");
    EXPECT_EQ(d.table.handRow->GetChild(3)->Name(), "Space 3");
    for (CardView* v : d.HandCards()) EXPECT_FALSE(v->isCardUp);
    d.Frame();
    EXPECT_EQ(Names(), "7S 7H 7D | 2C 9S 4D KC") << "nothing to clean up";

    // No raised card: nothing happens.
    d.cards().GroupSelectedCards();
    EXPECT_EQ(Names(), "7S 7H 7D | 2C 9S 4D KC");
}

// The raised cards are already in front of a separator, and grouping adds its own at child 3, so
// the old one ends up right behind it at child 4 with an empty group between the two.
TEST_F(RowFixture, GroupingTheFirstGroupAgainLeavesAStraySeparatorForTheNextRelease) {
    Row("7S 7H 7D | 2C 9S 4D KC");
    Raise({"7S", "7H", "7D"});
    d.cards().GroupSelectedCards();
    EXPECT_EQ(Names(), "7S 7H 7D | | 2C 9S 4D KC");
    EXPECT_EQ(d.cards().validSets, 1) << "the empty group at the second separator is invalid";
    d.Frame();
    EXPECT_EQ(Names(), "7S 7H 7D | | 2C 9S 4D KC") << "the clean-up did not see the new separator";

    // A card release cleans the row with its children in order.
    d.cards().FindDoubleSpace(d.cards().RowChildren());
    // Passing the children in their present order lets the pass see the two neighbouring
    // separators; it marks one for destruction, which takes effect with the frame.
    EXPECT_EQ(Names(), "7S 7H 7D | | 2C 9S 4D KC") << "removal waits for the end of the frame";
    d.Frame();
    EXPECT_EQ(Names(), "7S 7H 7D | 2C 9S 4D KC");
}

TEST_F(RowFixture, CleanUpRemovesEdgeSeparatorsAndAFifthOneAtTheEndOfTheFrame) {
    Row("| 7S 7H 7D | 5H 6H 7H | 2C | 3D | 4S | KC |");
    d.cards().FindDoubleSpace(d.cards().RowChildren());
    // The pass still saw every separator where it stood.
    EXPECT_EQ(d.cards().validSets, 1);
    EXPECT_EQ(d.cards().validSequences, 1);
    d.Frame();
    // First and last gone, and the fifth separator of the row (after 3D).
    EXPECT_EQ(Names(), "7S 7H 7D | 5H 6H 7H | 2C | 3D 4S | KC");
}

TEST_F(RowFixture, ArrangingRebuildsTheRowFromTheDealtCardsBySuit) {
    CardManager& m = d.cards();
    m.playerHand.cards = {Card(m, Rank::King, Suit::Spades), Card(m, Rank::Two, Suit::Hearts),
                          Card(m, Rank::Five, Suit::Clubs), Card(m, Rank::Ace, Suit::Hearts)};
    Row("9D");
    m.playerHand.ArrangeSetsAndSequences();
    d.Frame();
    std::vector<std::string> shown;
    for (CardView* v : d.HandCards())
        shown.push_back(v->node().Name() + ":" + std::to_string(int(v->cardRank)) + "/" + std::to_string(int(v->cardSuit)));
    // Shown as name:rank/suit. Cards are ordered by suit alone and keep the dealt order within it,
    // so the Two of Hearts stays ahead of the Ace. The 9D placed in the row was not among the
    // dealt cards and is gone.
    EXPECT_EQ(shown, (std::vector<std::string>{"Card 1:1/0", "Card 2:0/0", "Card 3:4/2", "Card 4:12/3"}));

    float before = 0;
    if (auto* e = d.table.handRow->GetComponent<platform::LayoutElement>()) before = e->preferredWidth;
    m.ArrangeCardsInSubsets();
    // The call adds 1000 to the row's preferred width. A missing layout element or a negative
    // width counts as 0, so the result is then 1000.
    EXPECT_EQ(d.table.handRow->GetComponent<platform::LayoutElement>()->preferredWidth, std::max(before, 0.f) + 1000);
}

} // namespace
