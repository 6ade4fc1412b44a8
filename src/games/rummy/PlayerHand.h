#pragma once
// PlayerHand: the local player's dealt cards and the hand row that shows
// them. `cards` holds the deal only; picks and drops change the row and
// leave it as dealt, so the two rebuilds below show the dealt cards.

#include "games/rummy/CardData.h"
#include "platform/Handle.h"

#include <functional>
#include <vector>

namespace platform {
class Node;
}
class CardView;

struct PlayerHand {
    // Builds a card view under the parent and returns its node.
    using Template = std::function<platform::Node*(platform::Node& parent)>;

    std::vector<CardRef> cards;
    platform::Handle<platform::Node> handTransform;
    Template cardTemplate;

    // A card view for each record of cards, appended to the row in order.
    void DisplayCards(const Template& cardView);
    // Sorts cards by suit (stable) and rebuilds the row.
    void ArrangeSetsAndSequences();
    void ArrangeCards();

    static CardView* MakeCardView(const Template& cardView, platform::Node& parent);
};
