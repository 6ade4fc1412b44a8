#pragma once
// CardData: one card face of the table's assets, read-only at run time and
// shared by every list that holds the card (lists compare records by
// identity). The Ace is the lowest rank, value 0; a joker would be a record
// of suit Joker.

#include "platform/Picture.h"

#include <cstdint>
#include <memory>

struct CardData {
    enum class Rank : int32_t { Ace, Two, Three, Four, Five, Six, Seven, Eight, Nine, Ten, Jack, Queen, King };
    enum class Suit : int32_t { Hearts, Diamonds, Clubs, Spades, Joker };
    static constexpr int kRankCount = 13;
    static constexpr int kSuitCount = 5;

    Rank cardRank = Rank::Ace;
    Suit cardSuit = Suit::Hearts;
    platform::PictureRef cardImage;
    bool isJoker = false;

    static bool ValidRank(int32_t value) { return value >= 0 && value < kRankCount; }
    static bool ValidSuit(int32_t value) { return value >= 0 && value < kSuitCount; }
};

using CardRef = std::shared_ptr<const CardData>;
