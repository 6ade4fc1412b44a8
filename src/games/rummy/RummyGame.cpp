/*
 * Fills the deck, permutes it in place and copies its front into the hand, in that order, since
 * each step works on the list the one before it left.
 */
#include "games/rummy/RummyGame.h"

#include "platform/std/Random.h"

#include <chrono>
#include <utility>

void RummyGame::Awake() {
    InitializeDeck();
    ShuffleDeck();
    DealCardsToPlayer();
}

void RummyGame::InitializeDeck() {
    deck.clear();
    for (int rank = 0; rank < kRankCount; ++rank)
        for (int suit = 0; suit < kSuitCount; ++suit)
            deck.push_back({static_cast<Rank>(rank), static_cast<Suit>(suit)});
}

void RummyGame::ShuffleDeck() {
    auto seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    platform::Random random(seed);
    ShuffleDeck(random);
}

void RummyGame::ShuffleDeck(platform::Random& random) {
    // With 52 cards n runs from 52 down to 2; k is 0 to n - 1, so a card can stay in place.
    for (int n = static_cast<int>(deck.size()); n > 1; --n) {
        int k = random.Next(n);
        std::swap(deck[k], deck[n - 1]);
    }
}

void RummyGame::DealCardsToPlayer() {
    for (int i = 0; i < CardsInHand && i < static_cast<int>(deck.size()); ++i) playerHand.push_back(deck[i]);
}
