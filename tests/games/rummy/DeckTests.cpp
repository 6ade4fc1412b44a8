/*
 * Checks the card decks at two levels. RummyGame deals by copying the first cards out of its deck,
 * while CardManager moves cards out of a live deck and keeps a reference copy from which a new
 * match refills. The CardManager cases build a Device on a RoomHub and call the manager directly;
 * with player index 3 the table deals nothing itself, so counts start at 52. The last case steps
 * two devices through one room, and there both must have entered the room before either table is
 * built.
 */
#include "TableFixture.h"

#include "games/rummy/RummyGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace rummytest;
using Rank = CardData::Rank;
using Suit = CardData::Suit;

namespace {

// The index works out as rank * 4 + suit, so the four Aces fill 0 to 3, index 4 starts the Twos
// with Hearts, and 12 * 4 + 3 = 51 is the King of Spades. CardManager's reference deck uses the
// other order, suit first.
TEST(RummyGame, DeckIsFiftyTwoDistinctCardsInRankMajorOrder) {
    RummyGame game;
    game.InitializeDeck();
    ASSERT_EQ(game.deck.size(), 52u);
    std::set<std::pair<int, int>> distinct;
    for (const auto& c : game.deck) distinct.insert({int(c.cardRank), int(c.cardSuit)});
    EXPECT_EQ(distinct.size(), 52u);
    using G = RummyGame;
    EXPECT_EQ(game.deck[0], (G::RummyGameCard{G::Rank::Ace, G::Suit::Hearts}));
    EXPECT_EQ(game.deck[1], (G::RummyGameCard{G::Rank::Ace, G::Suit::Diamonds}));
    EXPECT_EQ(game.deck[4], (G::RummyGameCard{G::Rank::Two, G::Suit::Hearts}));
    EXPECT_EQ(game.deck[51], (G::RummyGameCard{G::Rank::King, G::Suit::Spades}));
}

TEST(RummyGame, ShuffleKeepsTheCardsAndDealTakesTheFirstThirteen) {
    RummyGame game;
    game.InitializeDeck();
    auto before = game.deck;
    platform::Random random(42);
    game.ShuffleDeck(random);
    EXPECT_NE(game.deck, before) << "a shuffle of 52 cards with this seed moves something";
    // Takes its argument by value, so sorting works on a copy and game.deck keeps its shuffled
    // order for the deal check below.
    auto sorted = [](auto v) {
        std::sort(v.begin(), v.end(), [](auto& a, auto& b) {
            return std::pair(int(a.cardRank), int(a.cardSuit)) < std::pair(int(b.cardRank), int(b.cardSuit));
        });
        return v;
    };
    EXPECT_EQ(sorted(game.deck), sorted(before));

    game.DealCardsToPlayer();
    ASSERT_EQ(game.playerHand.size(), 13u);
    EXPECT_TRUE(std::equal(game.playerHand.begin(), game.playerHand.end(), game.deck.begin()));
    // The deal copies: thirteen cards are in the hand and the deck still holds 52.
    EXPECT_EQ(game.deck.size(), 52u);

    // Decks of zero and one card have nothing to swap; the shuffle must leave them as they are and
    // not index outside them.
    for (size_t size : {0u, 1u}) {
        RummyGame small;
        small.deck.assign(before.begin(), before.begin() + size);
        auto copy = small.deck;
        small.ShuffleDeck(random);
        EXPECT_EQ(small.deck, copy) << size << " cards";
    }
}

TEST(RummyGame, RunsItsThreeStepsOnFirstActivation) {
    platform::HeadlessPlatform headless;
    // The component is added inside Build, and by the time Build returns the deck is filled and
    // the hand dealt, with no frame run in between.
    RummyGame* game = headless.engine().Build(
        [&] { return headless.engine().CreateRoot("Deck")->AddComponent<RummyGame>(); });
    EXPECT_EQ(game->deck.size(), 52u);
    EXPECT_EQ(game->playerHand.size(), 13u);
}

// Record order is suit-major: id = suit * 13 + rank + 1 with Ace as rank 0. Index 22 is therefore
// suit 1, rank 9, the ten of Diamonds, and its picture is asked for as card_10D. The provider is
// called once per card, 52 times.
TEST(ReferenceDeck, FiftyTwoRecordsInCardIdOrderWithFaces) {
    int asked = 0;
    CardDeck deck = CardDeck::Standard([&](std::string_view name) {
        ++asked;
        return std::make_shared<const platform::Picture>(1, 1, std::string(name));
    });
    ASSERT_EQ(deck.cards.size(), 52u);
    EXPECT_EQ(asked, 52);
    for (int id = 1; id <= 52; ++id) {
        const CardData& c = *deck.cards[id - 1];
        EXPECT_EQ(int(c.cardSuit) * 13 + int(c.cardRank) + 1, id);
    }
    EXPECT_EQ(deck.cards[0]->cardImage->Name(), "card_AH");
    EXPECT_EQ(deck.cards[22]->cardImage->Name(), "card_10D");
    EXPECT_EQ(deck.cards[51]->cardImage->Name(), "card_KS");
}

TEST(CardManagerDeck, DealingThirteenMovesThemFromTheLiveDeckToTheHand) {
    platform::RoomHub hub;
    Device d(hub, 3);  // a player index that deals nothing by itself
    d.BuildTable();
    d.Frame();
    CardManager& m = d.cards();
    ASSERT_EQ(m.cardDeck.cards.size(), 52u);
    m.DealCardsToPlayer(13);
    EXPECT_EQ(m.cardDeck.cards.size(), 39u);
    ASSERT_EQ(m.playerHand.cards.size(), 13u);
    // The comparison is between card references, so it shows that the very records handed out have
    // left the live deck.
    for (const auto& card : m.playerHand.cards)
        EXPECT_EQ(std::count(m.cardDeck.cards.begin(), m.cardDeck.cards.end(), card), 0);
    EXPECT_EQ(m.cardDeckCopy.cards.size(), 52u) << "the reference deck never changes";

    // A new match refills from the reference deck.
    m.RefillDeck();
    // Equal references in equal order: a refill puts the same records back and makes no new ones,
    // so a CardRef from the reference deck also finds its card in the live deck.
    EXPECT_EQ(m.cardDeck.cards, m.cardDeckCopy.cards);
}

TEST(CardManagerDeck, LookupFindsTheFirstMatchingRecord) {
    platform::RoomHub hub;
    Device d(hub, 3);
    d.BuildTable();
    CardManager& m = d.cards();
    // Clubs is suit 2 and Seven is rank 6, so the record stands at 2 * 13 + 6 = 32.
    CardRef sevenOfClubs = m.cardDeckCopy.cards[2 * 13 + 6];
    EXPECT_EQ(m.FindCardInDeckCopy(Rank::Seven, Suit::Clubs), sevenOfClubs);
    // The twin has the same face but is another object, appended behind the original; the lookup
    // must still return the earlier one. A face that no record carries, such as an Ace of the
    // Joker suit, gives null.
    auto twin = std::make_shared<CardData>(*sevenOfClubs);
    m.cardDeckCopy.cards.push_back(twin);
    EXPECT_EQ(m.FindCardInDeckCopy(Rank::Seven, Suit::Clubs), sevenOfClubs);
    EXPECT_EQ(m.FindCardInDeckCopy(Rank::Ace, Suit::Joker), nullptr);
}

TEST(CardManagerDeck, RemovalsOutsideTheDeckChangeNothing) {
    LogCapture log;
    platform::RoomHub hub;
    Device d(hub, 3);
    d.BuildTable();
    CardManager& m = d.cards();
    auto before = m.cardDeck.cards;
    // With 52 cards the valid indexes are 0 to 51. One past the end and -1 are both refused, each
    // with one log line, while 51 below removes the last card and leaves before[50] at the back.
    m.RemoveFromOtherPLayer(52);
    m.RemoveFromOtherPLayer(-1);
    EXPECT_EQ(log.lines.size(), 2u);
    m.RemoveCardFromDeck(std::make_shared<CardData>());
    EXPECT_EQ(m.cardDeck.cards, before);
    m.RemoveFromOtherPLayer(51);
    EXPECT_EQ(m.cardDeck.cards.size(), 51u);
    EXPECT_EQ(m.cardDeck.cards.back(), before[50]);

    // Drawing from an empty deck returns null for the player and for the bot, so callers have to
    // test the result.
    m.cardDeck.cards.clear();
    EXPECT_EQ(m.GetRandomCardFromDeck(), nullptr);
    EXPECT_EQ(m.GetRandomCardFromDeckForBot(), nullptr);
}

TEST(CardManagerDeck, TwoDevicesInOneRoomKeepIdenticalLiveDecks) {
    platform::RoomHub hub;
    Device a(hub, 1, "Room_1", 11);
    Device b(hub, 2, "Room_1", 99);
    // One frame each lets both devices enter the room; device a goes first and becomes the master
    // client.
    a.Frame();
    b.Frame();
    ASSERT_EQ(a.client.PlayerCount(), 2);
    ASSERT_TRUE(a.client.IsMasterClient());
    // No computer seats: the two people only.
    a.BuildTable();
    b.BuildTable();
    // The bot seats run from firstbotIndex up to but not including lastbotIndex, so equal values
    // mean no bots, and no bot hands are taken from the deck.
    a.cards().lastbotIndex = a.cards().firstbotIndex;
    b.cards().lastbotIndex = b.cards().firstbotIndex;
    // Advances both devices in turn, 60 frames to the second, so an event raised by one is
    // received by the other during the same step.
    auto step = [&](double seconds) {
        for (int i = 0; i < int(seconds * 60); ++i) {
            a.Frame();
            b.Frame();
        }
    };
    step(0.1);
    EXPECT_EQ(a.HandCards().size(), 13u) << "PlayerIndex 1 is dealt at once";
    EXPECT_EQ(b.HandCards().size(), 0u);
    EXPECT_EQ(b.EventsWithCode(RummyController::DealCard), 1);
    step(1.5);
    EXPECT_EQ(b.HandCards().size(), 13u) << "PlayerIndex 2 is dealt 1.5 s later";
    // Two hands of thirteen have left each live deck: 52 - 26 = 26. The decks are compared by face
    // and order.
    EXPECT_EQ(a.cards().cardDeck.cards.size(), 26u);
    EXPECT_EQ(Faces(a.cards().cardDeck), Faces(b.cards().cardDeck));

    // A pick on one device leaves the same deck on the other.
    a.match().isMyTurn = true;
    a.cards().PickMe();
    step(0.1);
    EXPECT_EQ(a.cards().cardDeck.cards.size(), 25u);
    EXPECT_EQ(Faces(a.cards().cardDeck), Faces(b.cards().cardDeck));
    EXPECT_EQ(b.EventsWithCode(RummyController::PickCardCloseDeck), 1);
}

} // namespace
