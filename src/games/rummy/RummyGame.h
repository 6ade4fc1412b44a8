#pragma once
// RummyGame: a standalone deck model that builds a 52-card deck in
// rank-major order, shuffles it (Fisher-Yates from the back, a fresh
// generator seeded from the time) and deals the first 13 entries, which
// stay in the deck as well. It runs the three on first activation; nothing
// else reads its lists.

#include "platform/Behaviour.h"

#include <cstdint>
#include <vector>

namespace platform {
class Random;
}

class RummyGame : public platform::Behaviour {
public:
    enum class Rank : int32_t { Ace, Two, Three, Four, Five, Six, Seven, Eight, Nine, Ten, Jack, Queen, King };
    enum class Suit : int32_t { Hearts, Diamonds, Clubs, Spades };
    static constexpr int kRankCount = 13;
    static constexpr int kSuitCount = 4;

    struct RummyGameCard {
        Rank cardRank = Rank::Ace;
        Suit cardSuit = Suit::Hearts;
        bool operator==(const RummyGameCard&) const = default;
    };

    static constexpr int TotalCardsInDeck = 52;
    static constexpr int CardsInHand = 13;

    std::vector<RummyGameCard> deck;
    std::vector<RummyGameCard> playerHand;

    void InitializeDeck();
    void ShuffleDeck();
    // The same shuffle with a given generator.
    void ShuffleDeck(platform::Random& random);
    void DealCardsToPlayer();

protected:
    void Awake() override;
};
