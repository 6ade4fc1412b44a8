/*
 * Plays rummy tables on headless engines and checks what each move leaves behind: cards in the
 * row, deck, piles and seats, events received and lines logged. The first test needs one device;
 * the rest share two devices in one room, A as PlayerIndex 1 and B as PlayerIndex 2. What A raises
 * reaches B through the shared hub and is handled as frames run, so checks on B follow a Step that
 * runs both. Card moves are animated, so a check during a flight expects another state than one
 * after landing.
 */
#include "TableFixture.h"

#include "platform/tween/TweenEngine.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

using namespace rummytest;
using Rank = CardData::Rank;
using Suit = CardData::Suit;
using G = RummyController;

namespace {

// Follows the 52 cards by count: 13 go to the player at once, leaving 39, and three computer seats
// take one each, leaving 36. The waits of 1.9 and 0.2 seconds fall on either side of the
// two-second mark.
TEST(RummyTable, PlayerOneIsDealtAtOnceAndEachComputerSeatOneCardTwoSecondsLater) {
    platform::RoomHub hub;
    Device d(hub, 1);
    d.BuildTable(4);
    d.Frame();
    EXPECT_EQ(d.HandCards().size(), 13u);
    EXPECT_EQ(d.cards().playerHand.cards.size(), 13u);
    EXPECT_EQ(d.cards().cardDeck.cards.size(), 39u);
    EXPECT_EQ(d.BotCards(), 0);
    d.Advance(1.9);
    EXPECT_EQ(d.BotCards(), 0);
    d.Advance(0.2);
    for (int seat = 1; seat < 4; ++seat) EXPECT_EQ(d.cards().GetBotHand(seat)->cards.size(), 1u) << seat;
    EXPECT_EQ(d.cards().cardDeck.cards.size(), 36u);
    EXPECT_EQ(d.events.size(), 1u) << "the deal raises nothing that comes back";
    EXPECT_EQ(d.EventsWithCode(G::SwitchTurn), 1) << "only the table's seat announcement does";
    EXPECT_EQ(d.table.seats[1]->ChildCount(), 3) << "and shows nothing at the seats";

    // A second match on the same table starts from the full deck with a fresh hand.
    d.cards().RefillDeck();
    d.cards().SpawnCard();
    d.Frame();
    EXPECT_EQ(d.cards().playerHand.cards.size(), 13u);
    EXPECT_EQ(d.HandCards().size(), 13u);
    // 39 is only reached from a full deck of 52; dealing on from the 36 left over would give 23.
    EXPECT_EQ(d.cards().cardDeck.cards.size(), 39u);
}

// The hub is declared first, so it is destroyed after the devices connected through it. The seeds
// differ, so equal decks on A and B cannot come from both devices drawing the same random numbers.
struct TwoDevices : ::testing::Test {
    platform::RoomHub hub;
    Device a{hub, 1, "Room_1", 5};
    Device b{hub, 2, "Room_1", 6};
    TwoDevices() {
        a.Frame();
        b.Frame();
        a.BuildTable(4);
        b.BuildTable(4);
        // People at seats 0 and 1, computer seats 2 and 3.
        for (Device* d : {&a, &b}) d->cards().firstbotIndex = 2;
        Step(2.5);
    }
    // Runs both devices in step, A first, at 60 frames a second. Adding 0.5 before the cast rounds
    // to the nearest frame: 0.6 seconds gives 36 frames and 0.05 gives 3.
    void Step(double seconds) {
        for (int i = 0; i < int(seconds * 60 + 0.5); ++i) {
            a.Frame();
            b.Frame();
        }
    }
};

TEST_F(TwoDevices, PickingTheLastCardHidesThePickControlAndTellsTheOthers) {
    ASSERT_EQ(Faces(a.cards().cardDeck), Faces(b.cards().cardDeck));
    a.match().isMyTurn = false;
    a.cards().cardDeck.cards.resize(1);
    a.cards().PickMe();
    EXPECT_EQ(a.cards().cardDeck.cards.size(), 1u) << "outside the turn nothing is drawn";
    EXPECT_TRUE(a.table.pickButton->node().ActiveSelf());

    a.match().isMyTurn = true;
    a.cards().PickMe();
    EXPECT_TRUE(a.match().isCardPicked);
    EXPECT_TRUE(a.cards().cardDeck.cards.empty());
    EXPECT_FALSE(a.table.pickButton->node().ActiveSelf());
    a.cards().PickMe();  // a second pick in the turn draws nothing
    Step(0.6);
    EXPECT_EQ(a.HandCards().size(), 14u);
    EXPECT_TRUE(a.cards().lastPickedCard);
    ASSERT_EQ(b.EventsWithCode(G::PickCardCloseDeck), 1);
    // Two of these against one PickCardCloseDeck: the first pick announces the deck it has just
    // emptied, and the second announces it again without drawing.
    EXPECT_EQ(b.EventsWithCode(G::EmptyCloseDeck), 2) << "every pick with an empty deck says so";
    EXPECT_EQ(b.events.back().content, (RoomPayload{int32_t{1}}));
    EXPECT_EQ(a.EventsWithCode(G::EmptyCloseDeck), 0) << "sent to the others only";
    // B shows a card back flying from its closed pile to seat 0 (whose seat
    // object on B, the second person, is the one of the second place).
    EXPECT_EQ(b.match().Seat(0)->ChildCount(), 4);
}

TEST_F(TwoDevices, AComputerDropLandsOnTheOpenPileAndCanBePickedFromThere) {
    a.cards().Raise(G::DropCardByBot, {int32_t(Rank::Nine), int32_t(Suit::Clubs), int32_t{2}}, RoomReceivers::All);
    Step(0.1);
    for (Device* d : {&a, &b}) EXPECT_EQ(d->OpenPileCards().size(), 0u) << "still in flight";
    Step(0.5);
    for (Device* d : {&a, &b}) {
        auto pile = d->OpenPileCards();
        ASSERT_EQ(pile.size(), 1u);
        CardView* top = pile.back();
        EXPECT_EQ(top->cardRank, Rank::Nine);
        EXPECT_EQ(top->cardSuit, Suit::Clubs);
        EXPECT_TRUE(top->IscardOnOpenDeck);
        EXPECT_EQ(top->cardImage, Card(d->cards(), Rank::Nine, Suit::Clubs)->cardImage);
        EXPECT_EQ(d->cards().TopOfOpenPile(), top);
    }

    // A picks exactly that card; B sees it leave its pile for seat 0.
    a.match().isMyTurn = true;
    a.cards().selectedCard = a.cards().TopOfOpenPile();
    a.cards().PickedCardByMeFromOpenDeck(int(Rank::Nine), int(Suit::Clubs));
    Step(0.6);
    ASSERT_EQ(b.EventsWithCode(G::PickCardOpenDeck), 1);
    // Ranks count from zero, so Nine travels as 8; Clubs is 2, and the 1 is A's PlayerIndex.
    EXPECT_EQ(b.events.back().content, (RoomPayload{int32_t{8}, int32_t{2}, int32_t{1}, true}));
    EXPECT_EQ(a.HandCards().back()->cardRank, Rank::Nine);
    EXPECT_EQ(b.OpenPileCards().size(), 0u);
    EXPECT_EQ(b.match().Seat(0)->ChildCount(), 4) << "the taken card is shown at the seat";
    Step(1.1);
    EXPECT_EQ(b.match().Seat(0)->ChildCount(), 3) << "and removed a second later";
}

// A sends the same pick twice. With three values it is refused, logged once, and the pile keeps
// its card; with a fourth it takes the card, even though that value is false.
TEST_F(TwoDevices, EventFiftyOneNeedsFourValues) {
    LogCapture log;
    b.cards().DropCardByOpponent(int(Rank::Two), int(Suit::Hearts), 2);
    Step(0.6);
    ASSERT_EQ(b.OpenPileCards().size(), 1u);
    a.client.RaiseEvent(G::PickCardOpenDeck, {int32_t{1}, int32_t{0}, int32_t{1}}, RoomReceivers::Others);
    Step(0.1);
    EXPECT_EQ(b.OpenPileCards().size(), 1u);
    EXPECT_EQ(log.lines.size(), 1u);
    a.client.RaiseEvent(G::PickCardOpenDeck, {int32_t{1}, int32_t{0}, int32_t{1}, false}, RoomReceivers::Others);
    Step(0.1);
    ASSERT_EQ(b.OpenPileCards().size(), 1u) << "the taken card's view is the pile's last child in flight";
    EXPECT_NE(b.OpenPileCards()[0]->IscardOnOpenDeck, true);
    Step(0.5);
    EXPECT_EQ(b.OpenPileCards().size(), 0u);
    EXPECT_EQ(log.lines.size(), 1u);
}

// AutoDropCard goes by isCardPicked, not by whether lastPickedCard holds a card. Turn 2 cannot
// tell the two apart, since the drop in turn 1 cleared lastPickedCard. Turn 4 can: the card from
// turn 3 is still remembered there, yet must not be dropped.
TEST_F(TwoDevices, AutomaticDropTakesOnlyTheCardPickedInTheEndingTurn) {
    // Turn 1: pick, never drop.
    a.match().isMyTurn = true;
    a.cards().PickMe();
    Step(0.6);
    CardView* picked = a.cards().lastPickedCard.Get();
    ASSERT_NE(picked, nullptr);
    a.cards().AutoDropCard();
    EXPECT_EQ(a.OpenPileCards().size(), 1u);
    EXPECT_EQ(a.OpenPileCards().back(), picked);
    EXPECT_TRUE(picked->IscardOnOpenDeck);
    EXPECT_FALSE(a.cards().lastPickedCard);
    EXPECT_EQ(a.HandCards().size(), 13u);
    Step(0.1);
    ASSERT_EQ(b.EventsWithCode(G::DropCard), 1);
    EXPECT_EQ(b.events.back().content,
              (RoomPayload{int32_t(picked->cardRank), int32_t(picked->cardSuit), int32_t{1}}));

    // Turn 2 runs out without a pick: nothing is dropped.
    a.match().isCardPicked = false;
    a.cards().AutoDropCard();
    EXPECT_EQ(a.OpenPileCards().size(), 1u);

    // Turn 3 picks and keeps the card (drops another by hand); turn 4
    // runs out without a pick: the card picked in turn 3 stays in the hand.
    a.match().isCardPicked = false;
    a.cards().PickMe();
    Step(0.6);
    CardView* kept = a.cards().lastPickedCard.Get();
    a.match().isCardPicked = false;
    a.cards().AutoDropCard();
    EXPECT_EQ(a.cards().lastPickedCard.Get(), kept);
    // 13 and the picked card: the test leaves out the hand drop of turn 3, so 13 here would mean
    // the kept card had been thrown away.
    EXPECT_EQ(a.HandCards().size(), 14u);
    EXPECT_EQ(a.OpenPileCards().size(), 1u);
}

TEST_F(TwoDevices, BadRoomInputChangesNothingAndIsLoggedOnce) {
    b.cards().DropCardByOpponent(int(Rank::Two), int(Suit::Hearts), 2);
    Step(0.6);
    // A is PlayerIndex 1, so events in the name of 2 are refused although 2 is a real player.
    // Seats run from 0 to 3, King is 12 and Joker is 4, so seat 4, rank 13 and suit 5 are each one
    // past the end.
    struct Case {
        const char* what;
        uint8_t code;
        RoomPayload content;
    } cases[] = {
        {"a flag where a rank goes", G::DropCard, {true, int32_t{0}, int32_t{1}}},
        {"too short", G::DropCard, {int32_t{0}, int32_t{1}}},
        {"too long", G::PickCardCloseDeck, {int32_t{1}, int32_t{1}}},
        {"unknown code", 99, {int32_t{1}}},
        {"seat outside the table", G::DropCardByBot, {int32_t{0}, int32_t{0}, int32_t{4}}},
        {"negative seat", G::pickCardByBotCloseDeck, {int32_t{-1}}},
        {"PlayerIndex 0", G::PickCardCloseDeck, {int32_t{0}}},
        {"another person's PlayerIndex", G::PickCardCloseDeck, {int32_t{2}}},
        {"a drop in another person's name", G::DropCard, {int32_t{3}, int32_t{1}, int32_t{2}}},
        {"rank past King", G::DropCardByBot, {int32_t{13}, int32_t{0}, int32_t{2}}},
        {"suit past Joker", G::pickCardByBotOpenDeck, {int32_t{0}, int32_t{5}, int32_t{2}}},
        {"negative rank", G::PickCardOpenDeck, {int32_t{-1}, int32_t{0}, int32_t{1}, true}},
    };
    // Child counts alone could miss a card that has only begun to move, so the number of running
    // tweens is compared as well.
    auto snapshot = [&] {
        std::vector<int> s{int(b.cards().cardDeck.cards.size()), b.table.openPile->ChildCount(),
                           b.table.closedPile->ChildCount(), b.table.handRow->ChildCount(),
                           b.engine().Tweens().Count()};
        for (Node* seat : b.table.seats) s.push_back(seat->ChildCount());
        return s;
    };
    for (const auto& c : cases) {
        LogCapture log;
        auto before = snapshot();
        a.client.RaiseEvent(c.code, c.content, RoomReceivers::Others);
        Step(0.05);
        EXPECT_EQ(snapshot(), before) << c.what;
        EXPECT_EQ(log.lines.size(), 1u) << c.what;
    }

    LogCapture log;
    auto before = Faces(b.cards().cardDeck);
    // Remote calls are held to the same rule: 500 lies past the end of a 52-card deck, and a flag
    // is not a number. Each call logs one line, hence the 2 below.
    a.client.Call(CardManager::kNetworkObjectId, "RemoveFromOtherPLayer", {int32_t{500}}, RoomReceivers::Others);
    a.client.Call(CardManager::kNetworkObjectId, "RemoveFromOtherPLayer", {true}, RoomReceivers::Others);
    Step(0.05);
    EXPECT_EQ(Faces(b.cards().cardDeck), before);
    EXPECT_EQ(log.lines.size(), 2u);
}

// Ace and Joker are each within range, so unlike the bad input above this event is accepted and
// the card lands. Only its picture is not found, so it shows B's cardBack and one line is logged.
TEST_F(TwoDevices, ACardTheReferenceDeckDoesNotHoldShowsTheBack) {
    LogCapture log;
    auto back = std::make_shared<const platform::Picture>(1, 1, "back");
    b.cards().cardBack = back;
    a.client.RaiseEvent(G::DropCard, {int32_t(Rank::Ace), int32_t(Suit::Joker), int32_t{1}}, RoomReceivers::Others);
    Step(0.6);
    ASSERT_EQ(b.OpenPileCards().size(), 1u);
    EXPECT_EQ(b.OpenPileCards()[0]->img->sprite, back);
    EXPECT_EQ(log.lines.size(), 1u);
}

// Drops a card while its pick is still animating, first automatically and then through DropZone.
// Each wait of 0.6 seconds outlasts the interrupted flight, so a leftover landing step that pulled
// the card back into the row would show.
TEST_F(TwoDevices, ACardDroppedDuringItsFlightIntoTheRowStaysOnThePile) {
    a.match().isMyTurn = true;
    a.cards().PickMe();
    Step(0.2);
    CardView* picked = a.cards().lastPickedCard.Get();
    a.cards().AutoDropCard();
    Step(0.6);
    ASSERT_EQ(a.OpenPileCards().size(), 1u);
    EXPECT_EQ(a.OpenPileCards()[0], picked);
    EXPECT_EQ(a.HandCards().size(), 13u);
    // The row's size fitter is off during a flight, so cutting the flight short must still turn it
    // on again.
    EXPECT_TRUE(a.cards().sizeFitter->Enabled());

    a.match().isCardPicked = false;
    a.cards().PickMe();
    Step(0.1);
    a.cards().selectedCard = a.cards().lastPickedCard;
    a.cards().DropZone(a.table.openPile);
    Step(0.6);
    EXPECT_EQ(a.OpenPileCards().size(), 2u);
    EXPECT_EQ(a.HandCards().size(), 13u);
}

TEST_F(TwoDevices, ThePickedCardFliesIntoTheHandRow) {
    a.match().isMyTurn = true;
    a.cards().PickMe();
    CardView* picked = a.cards().lastPickedCard.Get();
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->node().Parent(), a.table.handRow);
    EXPECT_FALSE(a.cards().sizeFitter->Enabled()) << "the row keeps its size during the flight";
    Step(0.6);
    EXPECT_TRUE(a.cards().sizeFitter->Enabled());
    EXPECT_EQ(picked->node().rect.localScale.x, 1);
}

} // namespace
