/*
 * Runs the turns as a chain of coroutines. StartNextTurn sets the match flags and starts
 * TurnTimer, which fills the ring, has the drop made when time is up and calls StartNextTurn for
 * the next seat. For a computer seat BotTurnCall runs beside the timer and makes the pick.
 */
#include "games/rummy/TurnManager.h"

#include "games/rummy/CardManager.h"
#include "games/rummy/CardView.h"
#include "games/rummy/RummyController.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/TaskScheduler.h"
#include "platform/audio/AudioSource.h"
#include "platform/std/Random.h"
#include "platform/ui/Image.h"

#include <algorithm>

using platform::RoomReceivers;

platform::Image* TurnManager::TimerRing(int seatIndex) const {
    platform::Node* seat = controller ? controller->Seat(seatIndex) : nullptr;
    platform::Node* ring = seat ? seat->GetChild(2) : nullptr;
    return ring ? ring->GetComponent<platform::Image>() : nullptr;
}

void TurnManager::StartNextTurn(int playerIndex) {
    if (!controller) return;
    RummyController& match = *controller;
    match.isMyTurn = true;
    match.isCardDroped = false;
    match.isCardPicked = false;
    int local = cardManager ? cardManager->LocalPlayerIndex() : -1;
    // Room indexes start at 1 and seats at 0, so local index 1 plays seat 0. Without a card
    // manager local is -1 and the seat is treated as a computer seat.
    if (local == playerIndex + 1) {
        match.isMyTurn = true;
        match.isBotTurn = false;
    } else {
        match.isMyTurn = false;
        match.isBotTurn = true;
        StartTask(BotTurnCall(playerIndex));
    }
    currentPlayerIndex = playerIndex;
    // TurnTimer sets timerTask_ to 0 before it calls this method, so a finishing timer does not
    // stop itself; a call from elsewhere does stop the running one.
    if (timerTask_) StopTask(timerTask_);
    timerTask_ = 0;
    for (size_t i = 0; i < match.players.size(); ++i)
        if (platform::Image* ring = TimerRing(static_cast<int>(i))) {
            ring->SetEnabled(false);
            ring->fillAmount = 0;
        }
    ++turnsStarted_;
    // The timer reads currentPlayerIndex and the ring's fill as it starts, so both must be set
    // before this.
    timerTask_ = StartTask(TurnTimer(playerIndex));
}

platform::Task<> TurnManager::TurnTimer(int index) {
    if (turnSound && turnSound->clip) turnSound->Play();
    platform::Image* ring = TimerRing(currentPlayerIndex);
    platform::Handle<platform::Image> ringHandle(ring);
    if (ring) ring->SetEnabled(true);
    double remaining = turnDuration;
    float startFill = ring ? ring->fillAmount : 0;
    float endFill = 1;
    double elapsed = 0;
    while (remaining > 0) {
        // elapsed only drives the fill and remaining ends the turn. elapsed is advanced before the
        // wait, so the ring runs slightly ahead and is clamped at full.
        elapsed += engine().DeltaTime();
        float t = turnDuration > 0 ? static_cast<float>(std::clamp(elapsed / turnDuration, 0.0, 1.0)) : 1.f;
        if (ringHandle) ringHandle->fillAmount = startFill + (endFill - startFill) * t;
        co_await platform::NextFrame{};
        remaining -= engine().DeltaTime();
    }
    if (ringHandle) ringHandle->fillAmount = 1;
    int count = activePlayers_ > 0 ? activePlayers_ : 1;
    // With four seats, seat 3 is followed by (3 + 1) % 4 = 0. The seat whose turn has ended stays
    // in index, which BotDrop needs.
    currentPlayerIndex = (currentPlayerIndex + 1) % count;

    if (controller && controller->isMyTurn) {
        if (!controller->isCardDroped && cardManager) cardManager->AutoDropCard();
    } else if (controller && controller->isBotTurn) {
        BotDrop(index);
    }
    timerTask_ = 0;
    StartNextTurn(currentPlayerIndex);
}

void TurnManager::BotDrop(int seatIndex) {
    if (!cardManager) return;
    BotHand* hand = cardManager->GetBotHand(seatIndex);
    if (!hand || hand->cards.empty()) return;
    int r = engine().Rng().Next(static_cast<int>(hand->cards.size()));
    // The reference is taken before the erase because the event still needs the card's rank and
    // suit.
    CardRef card = hand->cards[r];
    hand->cards.erase(hand->cards.begin() + r);
    cardManager->Raise(RummyController::DropCardByBot,
                       {static_cast<int32_t>(card->cardRank), static_cast<int32_t>(card->cardSuit), int32_t{seatIndex}},
                       RoomReceivers::All);
}

platform::Task<> TurnManager::BotTurnCall(int playerIndex) {
    int wait = engine().Rng().Next(1, 5);
    int pile = engine().Rng().Next(0, 2);
    // Pile 0 is the closed one and 1 the open one. The deck can still run out during the wait,
    // which the null check after the draw covers.
    if (pile == 0 && cardManager && cardManager->cardDeck.cards.empty()) pile = 1;
    co_await platform::WaitSeconds(wait);
    if (!cardManager) co_return;
    CardManager& table = *cardManager;
    BotHand* hand = table.GetBotHand(playerIndex);
    if (!hand) co_return;
    if (pile == 1) {
        CardView* top = table.TopOfOpenPile();
        if (!top) co_return;
        // The view supplies only rank and suit here, while the hand stores card references, so the
        // matching card is looked up.
        CardRef card = table.FindCardInDeckCopy(top->cardRank, top->cardSuit);
        if (!card) co_return;
        hand->cards.push_back(card);
        table.Raise(RummyController::pickCardByBotOpenDeck,
                    {static_cast<int32_t>(top->cardRank), static_cast<int32_t>(top->cardSuit), int32_t{playerIndex}},
                    RoomReceivers::All);
        co_return;
    }
    CardRef card = table.GetRandomCardFromDeckForBot();
    if (!card) co_return;
    hand->cards.push_back(card);
    table.RemoveCardFromDeck(card);
    table.Raise(RummyController::pickCardByBotCloseDeck, {int32_t{playerIndex}}, RoomReceivers::All);
    // After the last card this device hides its own pick control, so the event goes to the others
    // only.
    if (table.cardDeck.cards.empty()) {
        if (controller && controller->pickCardBtn) controller->pickCardBtn->SetActive(false);
        table.Raise(RummyController::EmptyCloseDeck, {int32_t{table.LocalPlayerIndex()}}, RoomReceivers::Others);
    }
}
