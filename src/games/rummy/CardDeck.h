#pragma once
// CardDeck: an ordered list of card records. Standard() is the table's
// reference deck: 52 records in card-id order (id = suit * 13 + rank + 1:
// the Hearts from Ace to King, then Diamonds, Clubs and Spades), each with
// its face picture from the art library.

#include "games/rummy/CardData.h"

#include <functional>
#include <string_view>
#include <vector>

struct CardDeck {
    using PictureSource = std::function<platform::PictureRef(std::string_view)>;

    std::vector<CardRef> cards;

    static CardDeck Standard(const PictureSource& pictures = {});
    // A printed joker: suit Joker, rank Ace, the "card_joker" face. Only a
    // table with jokers holds one.
    static CardRef Joker(const PictureSource& pictures = {});
    // The name of a face in the art library ("card_AH", "card_10S",
    // "card_joker").
    static std::string FaceName(CardData::Rank rank, CardData::Suit suit);
};
