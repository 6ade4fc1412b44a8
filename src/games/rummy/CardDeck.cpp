/*
 * Builds card records and picks their faces by name, passing each name to the caller's picture
 * source; without a source the records have no picture.
 */
#include "games/rummy/CardDeck.h"

#include "art/ArtLibrary.h"

std::string CardDeck::FaceName(CardData::Rank rank, CardData::Suit suit) {
    if (suit == CardData::Suit::Joker) return "card_joker";
    static constexpr char kSuitLetter[] = {'H', 'D', 'C', 'S', 'J'};
    // The art library counts ranks from 1 and the enum from 0, so the Ace goes in as 1 and the
    // King as 13.
    return art::ArtLibrary::CardName(static_cast<int>(rank) + 1, kSuitLetter[static_cast<int>(suit)]);
}

CardDeck CardDeck::Standard(const PictureSource& pictures) {
    CardDeck deck;
    deck.cards.reserve(52);
    // Stopping at 4 leaves out the Joker suit, whose value is 4.
    for (int suit = 0; suit < 4; ++suit)
        for (int rank = 0; rank < CardData::kRankCount; ++rank) {
            auto card = std::make_shared<CardData>();
            card->cardRank = static_cast<CardData::Rank>(rank);
            card->cardSuit = static_cast<CardData::Suit>(suit);
            if (pictures) card->cardImage = pictures(FaceName(card->cardRank, card->cardSuit));
            deck.cards.push_back(std::move(card));
        }
    return deck;
}

CardRef CardDeck::Joker(const PictureSource& pictures) {
    auto card = std::make_shared<CardData>();
    card->cardRank = CardData::Rank::Ace;
    card->cardSuit = CardData::Suit::Joker;
    card->isJoker = true;
    if (pictures) card->cardImage = pictures(FaceName(card->cardRank, card->cardSuit));
    return card;
}
