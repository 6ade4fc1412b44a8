/*
 * Plays a person's hand at a four-seat table through queued pointer events and checks what taps,
 * drags and pile drops do to the row, the turn flags and the room. Down, Move and Up each queue
 * one event and run one frame on the player's device, so a gesture is handled step by step. The
 * player's device and a listening one share a room hub, and Step runs a frame on both in turn. The
 * pointer helpers run no listener frames, so a test steps both devices before it looks for a newly
 * raised event.
 */
#include "TableFixture.h"

#include "backend/headless/UiDriver.h"
#include "games/rummy/InputManager.h"
#include "platform/Engine.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/HorizontalLayoutGroup.h"

#include <gtest/gtest.h>

using namespace rummytest;
using G = RummyController;
using platform::Vec2;

namespace {

// One person at a four-seat table, the deal laid out, the first turn the
// person's; a second person in the room listens for what the table raises.
struct Hand : ::testing::Test {
    // Declared before the devices, so it is built first and destroyed last; both clients hold on
    // to it.
    platform::RoomHub hub;
    Device d{hub, 1};
    Device listener{hub, 2};

    void SetUp() override {
        d.BuildTable(4);
        Step(0.5);
        ASSERT_EQ(d.HandCards().size(), 13u);
        ASSERT_TRUE(d.match().isMyTurn);
    }
    void Step(double seconds) {
        // Adding 0.5 rounds to the nearest frame: 0.6 s is 36 frames even if the product comes out
        // just under 36 and would be cut to 35.
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            d.Frame();
            listener.Frame();
        }
    }
    platform::EventSystem& Events() { return d.engine().Events(); }
    static Vec2 Centre(const Node& n) { return platform::UiDriver::CentreOf(n); }
    void Down(Vec2 p) {
        // The event waits in the queue until the frame runs, so each press, move or release is
        // handled before the next one is queued.
        Events().QueuePointerDown(p);
        d.Frame();
    }
    void Move(Vec2 p) {
        Events().QueuePointerMove(p);
        d.Frame();
    }
    void Up(Vec2 p) {
        Events().QueuePointerUp(p);
        d.Frame();
    }
    void Tap(CardView* card) {
        // Taken before the press, because pressing takes the card out of the row; the release then
        // lands on the very same point and no move comes between.
        Vec2 c = Centre(card->node());
        Down(c);
        Up(c);
    }
    // Presses the card and moves it in steps to `to`, then releases there.
    void Drag(CardView* card, Vec2 to, int steps = 6) {
        Vec2 from = Centre(card->node());
        Down(from);
        // The last step has the factor 1 and lands on `to` itself. With 6 steps a drag of 60 units
        // advances 10 at a time, so the card travels across its neighbours instead of jumping over
        // them.
        for (int i = 1; i <= steps; ++i) Move(from + (to - from) * (float(i) / steps));
        Up(to);
        d.Frame();  // laid out again
    }
    std::vector<std::string> Order() {
        std::vector<std::string> names;
        for (CardView* c : d.HandCards()) names.push_back(c->node().Name());
        return names;
    }
    bool RowLaidOut() { return d.cards().horizontalLayout->Enabled(); }
    int Index(CardView* c) { return c->node().GetSiblingIndex(); }
};

TEST_F(Hand, TappingRaisesTheCardByTenAndHoldsTheRowUntilNoCardIsRaised) {
    CardView* a = d.HandCards()[3];
    CardView* b = d.HandCards()[7];
    // The resting height, read before any tap, since it is the base for the raised position and
    // for the check at the end.
    const float y = a->node().Position().y;
    Tap(a);
    EXPECT_TRUE(a->isCardUp);
    EXPECT_NEAR(a->node().Position().y, y + 10, 1e-3);
    EXPECT_EQ(Index(a), 3) << "back in its place";
    EXPECT_FALSE(RowLaidOut());
    EXPECT_EQ(d.cards().SelectedCard(), nullptr);
    EXPECT_FALSE(d.cards().GetDummyCard()->ActiveSelf());

    // With both cards up, lowering one must leave the layout off, or it would pull the other back
    // down to the row.
    Tap(b);
    Tap(a);
    EXPECT_FALSE(a->isCardUp);
    EXPECT_FALSE(RowLaidOut()) << "another card is still raised";
    Tap(b);
    EXPECT_FALSE(b->isCardUp);
    EXPECT_TRUE(RowLaidOut());
    // The layout is only switched on by the last tap; it needs a frame to put both cards back at
    // the resting height.
    d.Frame();
    EXPECT_NEAR(a->node().Position().y, y, 1e-3);
    EXPECT_NEAR(b->node().Position().y, y, 1e-3);
}

TEST_F(Hand, RaisedCardsGroupIntoTheirOwnGroup) {
    // A copy of the card pointers in the old order, so the old places 2, 5 and 9 can still be
    // named after the row is regrouped.
    auto hand = d.HandCards();
    for (int i : {2, 5, 9}) Tap(hand[i]);
    d.table.groupButton->onClick.Invoke();
    d.Frame();
    auto now = d.HandCards();
    EXPECT_EQ(now[0], hand[2]);
    EXPECT_EQ(now[1], hand[5]);
    EXPECT_EQ(now[2], hand[9]);
    // The group fills children 0 to 2, so the separator that closes it is child 3. HandCards skips
    // separators, which is why this looks at the row itself.
    EXPECT_TRUE(CardManager::IsSeparator(*d.table.handRow->GetChild(3)));
    EXPECT_TRUE(RowLaidOut());
}

TEST_F(Hand, StartingADragLowersEveryRaisedCard) {
    auto hand = d.HandCards();
    Tap(hand[3]);
    ASSERT_TRUE(hand[3]->isCardUp);
    Vec2 from = Centre(hand[8]->node());
    Down(from);
    // The move is what makes this a drag. A press and release alone leaves other raised cards up,
    // as the tapping test relies on.
    Move(from + Vec2{0, 30});
    EXPECT_FALSE(hand[3]->isCardUp);
    EXPECT_TRUE(RowLaidOut());
    Up(from + Vec2{0, 30});
}

TEST_F(Hand, DraggingPastANeighbourReordersTheRowBothWays) {
    const auto before = Order();
    auto hand = d.HandCards();
    // Right, past the next card: the neighbour moves one place to the left.
    Drag(hand[0], Centre(hand[2]->node()));
    auto after = Order();
    // The drag ends at the centre of the third card yet passes only the second, so A B C becomes B
    // A C and the rest stays as it was.
    EXPECT_EQ(after[0], before[1]);
    EXPECT_EQ(after[1], before[0]);
    EXPECT_EQ(std::vector(after.begin() + 2, after.end()), std::vector(before.begin() + 2, before.end()));
    // And back to the left.
    Drag(hand[0], Centre(d.HandCards()[0]->node()) - Vec2{40, 0});
    // The dragged card stood second, and its target was 40 units left of the first card's centre,
    // so it passes that card again and undoes the swap.
    EXPECT_EQ(Order(), before);
}

TEST_F(Hand, TheEndsOfTheRowHaveNoNeighbourOutside) {
    auto hand = d.HandCards();
    Down(Centre(hand[12]->node()));
    EXPECT_EQ(d.cards().SelectedCard(), hand[12]);
    EXPECT_FALSE(d.cards().nextCard);
    EXPECT_EQ(d.cards().previousCard.Get(), hand[11]);
    // The dummy card keeps the place of the pressed card, index 12 being the last of 13.
    EXPECT_EQ(d.cards().GetDummyCard()->GetSiblingIndex(), 12);
    // The first card has to be back in the row before the next press, as the neighbours are read
    // from the row.
    Up(Centre(hand[12]->node()));
    Down(Centre(hand[0]->node()));
    EXPECT_FALSE(d.cards().previousCard);
    EXPECT_EQ(d.cards().nextCard.Get(), hand[1]);
    Up(Centre(hand[0]->node()));
}

TEST_F(Hand, ACardReleasedFarAboveOrBelowTheRowReturnsToItsStart) {
    for (float dy : {-200.f, 200.f}) {
        const auto before = Order();
        CardView* card = d.HandCards()[2];
        // Sideways the drop is over the sixth card, so the order would change if the height were
        // ignored. The second pass starts from the order the first one restored.
        Drag(card, Centre(d.HandCards()[5]->node()) + Vec2{0, dy});
        EXPECT_EQ(Order(), before) << dy;
        EXPECT_EQ(card->node().Parent(), d.table.handRow);
        EXPECT_EQ(card->node().rect.localScale.x, 1);
    }
}

TEST_F(Hand, AfterAPickADropOnTheOpenPileDiscardsOnceAndEndsThePlayersPart) {
    Node* pile = d.table.openPile;
    // Before a pick a drop puts the card back.
    CardView* early = d.HandCards()[4];
    Drag(early, Centre(*pile));
    EXPECT_EQ(early->node().Parent(), d.table.handRow);
    EXPECT_FALSE(d.match().isCardDroped);

    d.cards().PickMe();
    // Gives the picked card time to arrive in the hand, which then counts 14.
    Step(0.6);
    ASSERT_EQ(d.HandCards().size(), 14u);
    CardView* card = d.HandCards()[6];
    const auto rank = card->cardRank;
    const auto suit = card->cardSuit;
    Drag(card, Centre(*pile));
    EXPECT_EQ(card->node().Parent(), pile);
    EXPECT_TRUE(card->IscardOnOpenDeck);
    EXPECT_TRUE(d.match().isCardDroped);
    EXPECT_FALSE(d.match().isMyTurn);
    EXPECT_EQ(d.HandCards().size(), 13u);
    // The drag ran frames on the player's device alone; the listener needs its own to receive the
    // drop.
    Step(0.1);
    ASSERT_EQ(listener.EventsWithCode(G::DropCard), 1);
    for (const auto& e : listener.events)
        if (e.code == G::DropCard) {
            EXPECT_EQ(e.content, (RoomPayload{int32_t(rank), int32_t(suit), int32_t{1}}));
        }

    // A second drop in the turn puts the card back.
    CardView* second = d.HandCards()[1];
    // Only the turn flag is put back. isCardDroped is still set from the first drop, so the
    // refusal does not come from the turn being over.
    d.match().isMyTurn = true;
    Drag(second, Centre(*pile));
    EXPECT_EQ(second->node().Parent(), d.table.handRow);
    EXPECT_EQ(listener.EventsWithCode(G::DropCard), 1);
}

TEST_F(Hand, TappingTheOpenPilesTopCardPicksItOnlyInTheTurnBeforeAPick) {
    CardView* top = d.PutOnOpenPile(CardData::Rank::Nine, CardData::Suit::Clubs);
    d.Frame();
    // The flag is set by hand to stand for another seat's turn, without running the turn clock.
    d.match().isMyTurn = false;
    Tap(top);
    EXPECT_EQ(d.OpenPileCards().size(), 1u) << "outside the turn it stays";
    EXPECT_FALSE(d.match().isCardPicked);

    d.match().isMyTurn = true;
    Tap(top);
    EXPECT_TRUE(d.match().isCardPicked);
    EXPECT_EQ(d.OpenPileCards().size(), 0u);
    Step(0.6);
    ASSERT_EQ(d.HandCards().size(), 14u);
    // A picked card joins at the end of the row, so its face is looked for in the last card.
    EXPECT_EQ(d.HandCards().back()->cardRank, CardData::Rank::Nine);
    EXPECT_EQ(d.HandCards().back()->cardSuit, CardData::Suit::Clubs);
    EXPECT_EQ(listener.EventsWithCode(G::PickCardOpenDeck), 1);
    EXPECT_TRUE(d.match().isMyTurn) << "the drop is still to come";
}

TEST_F(Hand, APointerUpOverNoCardPutsASelectedCardBackInTheRow) {
    const auto before = Order();
    CardView* card = d.HandCards()[5];
    Down(Centre(card->node()));
    ASSERT_EQ(card->node().Parent(), d.cards().ParentHolder());
    platform::PointerEventData up;
    up.position = {0, 400};
    // The handler is called directly with an event made here, so the release names no card and has
    // a position away from the row.
    d.table.root->GetComponent<InputManager>()->OnPointerUp(up);
    EXPECT_EQ(card->node().Parent(), d.table.handRow);
    EXPECT_EQ(d.cards().SelectedCard(), nullptr);
    EXPECT_EQ(Order(), before);
    Events().QueuePointerUp(Centre(card->node()));  // the real release finds nothing selected
    d.Frame();
    EXPECT_EQ(Order(), before);
}

TEST_F(Hand, TappingTheClosedPilePicksLikeThePickControlOncePerTurn) {
    const size_t deck = d.cards().cardDeck.cards.size();
    Vec2 pile = Centre(*d.table.closedPile);
    Down(pile);
    Up(pile);
    Step(0.6);
    EXPECT_TRUE(d.match().isCardPicked);
    EXPECT_EQ(d.HandCards().size(), 14u);
    EXPECT_EQ(d.cards().cardDeck.cards.size(), deck - 1);
    Down(pile);
    Up(pile);
    // Long enough for a second card to arrive if the tap had picked one, so the unchanged count
    // means something.
    Step(0.6);
    EXPECT_EQ(d.HandCards().size(), 14u) << "one pick a turn";
    EXPECT_EQ(listener.EventsWithCode(RummyController::PickCardCloseDeck), 1);
}

} // namespace
