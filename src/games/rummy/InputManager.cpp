/*
 * Turns pointer events into calls on CardManager and changes of the turn flags on RummyController.
 * CardUnder reads the one hit that the event carries, while DropTargetUnder casts again through
 * everything at the pointer's position. OnPointerUp is the handler that writes the turn flags: a
 * pick sets isCardPicked, a later drop sets isCardDroped, and the two together end the turn.
 */
#include "games/rummy/InputManager.h"

#include "games/rummy/CardManager.h"
#include "games/rummy/CardView.h"
#include "games/rummy/DropArea.h"
#include "games/rummy/RummyController.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/HorizontalLayoutGroup.h"

using platform::Node;
using platform::PointerEventData;

CardView* InputManager::CardUnder(const PointerEventData& data) {
    Node* hit = data.currentRaycast.Get();
    return hit ? hit->GetComponent<CardView>() : nullptr;
}

Node* InputManager::DropTargetUnder(const PointerEventData& data) {
    // A card lying over the pile can be the first hit, so the search goes on through the hits
    // until one carries a DropArea.
    for (const auto& hit : engine().Events().RaycastAll(data.position))
        if (hit && hit->GetComponent<DropArea>()) return hit.Get();
    return nullptr;
}

void InputManager::OnPointerDown(const PointerEventData& data) {
    CardView* card = CardUnder(data);
    if (!card || card->IscardOnOpenDeck || !cardManager) return;
    cardManager->SelectCard(card);
    card->ToggleCardPosition(horizontalLayoutGroup.Get(), sizefilter.Get());
}

void InputManager::ResetAllCardsPositions(const PointerEventData& data) {
    if (cardManager && cardManager->cardHolder) {
        Node& row = *cardManager->cardHolder;
        for (int i = 0; i < row.ChildCount(); ++i)
            if (auto* view = row.GetChild(i)->GetComponent<CardView>()) view->isCardUp = false;
    }
    // The card under the pointer may be outside the row, in the drag layer, where the loop above
    // does not reach it.
    if (CardView* card = CardUnder(data)) card->isCardUp = false;
}

void InputManager::OnDrag(const PointerEventData& data) {
    // A drag over an open pile card stops here, so neither the row nor the selection changes.
    if (CardView* card = CardUnder(data); card && card->IscardOnOpenDeck) return;
    ResetAllCardsPositions(data);
    if (horizontalLayoutGroup) horizontalLayoutGroup->SetEnabled(true);
    if (sizefilter) sizefilter->SetEnabled(true);
    if (cardManager && cardManager->SelectedCard()) cardManager->MoveSelectedCard(data.position);
}

void InputManager::OnPointerUp(const PointerEventData& data) {
    if (!cardManager || !controller) return;
    CardManager& cards = *cardManager;
    RummyController& match = *controller;
    CardView* card = CardUnder(data);
    if (!card) {
        // Nothing to act on; a selected card goes back into the row.
        if (cards.SelectedCard()) cards.OnCardRelease(nullptr);
        return;
    }
    Node* target = DropTargetUnder(data);
    if (!target || !match.isMyTurn) {
        cards.OnCardRelease(nullptr);
    } else if (match.isCardPicked) {
        if (match.isCardDroped || !cards.SelectedCard()) {
            cards.OnCardRelease(nullptr);
        } else if (!cards.SelectedCard()->IscardOnOpenDeck) {
            match.isCardDroped = true;
            card->IscardOnOpenDeck = true;
            cards.OnCardRelease(target);
        }
    } else {
        if (!card->IscardOnOpenDeck) {
            cards.OnCardRelease(nullptr);
            return;
        }
        // Set before the request goes out, so a second release while the answer is pending takes
        // the isCardPicked branch and cannot ask twice.
        match.isCardPicked = true;
        if (cards.requestPick) {
            // The server takes the card off the pile when it answers.
            cards.OnCardRelease(nullptr);
            cards.requestPick(1);
            return;
        }
        // The card counts as selected just for this call. Its node is destroyed last, because rank
        // and suit are read from it.
        cards.selectedCard = card;
        cards.PickedCardByMeFromOpenDeck(static_cast<int>(card->cardRank), static_cast<int>(card->cardSuit));
        cards.selectedCard.Reset();
        engine().Destroy(&card->node());
    }
    if (match.isCardPicked && match.isCardDroped) match.isMyTurn = false;
}
