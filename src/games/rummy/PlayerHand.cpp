/*
 * Builds card views from the dealt records and rebuilds the hand row in suit order. DisplayCards
 * adds to whatever the row holds, whereas ArrangeCards clears it first. Both dereference each
 * record, so cards must hold no null entry.
 */
#include "games/rummy/PlayerHand.h"

#include "games/rummy/CardView.h"
#include "platform/Engine.h"
#include "platform/Node.h"

#include <algorithm>
#include <string>

CardView* PlayerHand::MakeCardView(const Template& cardView, platform::Node& parent) {
    if (!cardView) return nullptr;
    platform::Node* node = parent.engine().Build([&] { return cardView(parent); });
    if (!node) return nullptr;
    auto* view = node->GetComponent<CardView>();
    return view ? view : node->AddComponent<CardView>();
}

void PlayerHand::DisplayCards(const Template& cardView) {
    if (!handTransform) return;
    for (const auto& card : cards)
        if (CardView* view = MakeCardView(cardView, *handTransform)) view->SetCardImgData(*card);
}

namespace {
void SortBySuit(std::vector<CardRef>& cards) {
    std::stable_sort(cards.begin(), cards.end(),
                     [](const CardRef& a, const CardRef& b) { return a->cardSuit < b->cardSuit; });
}
} // namespace

void PlayerHand::ArrangeSetsAndSequences() {
    SortBySuit(cards);
    ArrangeCards();
}

void PlayerHand::ArrangeCards() {
    if (!handTransform) return;
    platform::Node& row = *handTransform;
    // Destroy acts at the end of the frame, so the child count holds steady during this loop and
    // the new views stand after the old ones until then.
    for (int i = 0; i < row.ChildCount(); ++i) row.engine().Destroy(row.GetChild(i));
    SortBySuit(cards);
    int number = 1;
    for (const auto& card : cards)
        if (CardView* view = MakeCardView(cardTemplate, row)) {
            view->SetCardImgData(*card);
            // Replaces the face name that SetCardImgData has just given the node, so it has to
            // come second.
            view->node().SetName("Card " + std::to_string(number++));
        }
}
