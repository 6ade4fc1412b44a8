/*
 * Runs turns as frame-driven tasks. StartNextTurn sets the match's turn flags, starts the seat's
 * timer and, for a computer seat, its play as a second task; whichever finishes first calls
 * PassTurn, which starts the next seat and stops the other. ShowServerTurn is the separate way in
 * for server-dealt tables, with a clock that passes nothing on. The two task ids, with 0 meaning
 * none, and currentPlayerIndex are shared by these paths.
 */
#include "games/rummy/TurnManager.h"

#include "games/rummy/CardManager.h"
#include "games/rummy/CardView.h"
#include "games/rummy/RummyEvents.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/TaskScheduler.h"
#include "platform/audio/AudioSource.h"
#include "platform/std/Random.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <string>

using platform::RoomReceivers;

platform::Image* TurnManager::TimerRing(int seatIndex) const {
    platform::Node* seat = controller.Seat(seatIndex);
    platform::Node* ring = seat ? seat->GetChild(2) : nullptr;
    return ring ? ring->GetComponent<platform::Image>() : nullptr;
}

platform::Text* TurnManager::Clock(int seatIndex) const {
    platform::Node* seat = controller.Seat(seatIndex);
    platform::Node* clock = seat ? seat->Find("TimerRing/ClockBadge/Clock") : nullptr;
    return clock ? clock->GetComponent<platform::Text>() : nullptr;
}

// Without turn flags nothing starts, and the rotation stands still until this is called again.
void TurnManager::StartNextTurn(int playerIndex) {
    TurnFlags* flags = controller.Turn();
    if (!flags) return;
    TurnFlags& turn = *flags;
    turn.isMyTurn = true;
    turn.isCardDroped = false;
    turn.isCardPicked = false;
    int local = cardManager ? cardManager->LocalPlayerIndex() : -1;
    // A computer seat's play belongs to its own turn.
    if (botTask_) StopTask(botTask_);
    botTask_ = 0;
    botPlayed_ = false;
    // Player indexes count from 1 and seats from 0, so local player 1 owns seat 0. Without a card
    // manager local is -1 and the seat is played as a computer's.
    if (local == playerIndex + 1) {
        turn.isMyTurn = true;
        turn.isBotTurn = false;
    } else {
        turn.isMyTurn = false;
        turn.isBotTurn = true;
        botTask_ = StartTask(BotTurnCall(playerIndex));
    }
    // The order matters: TurnTimer reads currentPlayerIndex to find its ring and clock, and
    // ResetSeats stops whatever timerTask_ holds, so both must come before the new timer starts.
    currentPlayerIndex = playerIndex;
    ResetSeats();
    ++turnsStarted_;
    timerTask_ = StartTask(TurnTimer(playerIndex));
}

// The old timer is stopped first so that it cannot fill a ring again after it was cleared.
void TurnManager::ResetSeats() {
    if (timerTask_) StopTask(timerTask_);
    timerTask_ = 0;
    for (int i = 0, n = controller.SeatCount(); i < n; ++i) {
        if (platform::Image* ring = TimerRing(i)) {
            ring->SetEnabled(false);
            ring->fillAmount = 0;
        }
        if (platform::Text* clock = Clock(i)) clock->node().Parent()->SetActive(false);
    }
}

void TurnManager::ShowServerTurn(int seatIndex, double seconds, bool mine) {
    TurnFlags* flags = controller.Turn();
    if (!flags) return;
    TurnFlags& turn = *flags;
    if (botTask_) StopTask(botTask_);
    botTask_ = 0;
    turn.isMyTurn = mine;
    turn.isBotTurn = false;
    turn.isCardPicked = false;
    turn.isCardDroped = false;
    currentPlayerIndex = seatIndex;
    ResetSeats();
    ++turnsStarted_;
    timerTask_ = StartTask(ServerTurnClock(seconds));
}

platform::Task<> TurnManager::ServerTurnClock(double seconds) {
    if (turnSound && turnSound->clip) turnSound->Play();
    // The task sleeps between frames, and the seat's nodes may go away meanwhile, so handles are
    // tested at each use.
    platform::Handle<platform::Image> ring(TimerRing(currentPlayerIndex));
    platform::Handle<platform::Text> clock(Clock(currentPlayerIndex));
    if (ring) ring->SetEnabled(true);
    if (clock) clock->node().Parent()->SetActive(true);
    // The ring shows the share of a whole turn that has gone.
    const double whole = std::max<double>(turnDuration, seconds);
    // A turn joined late starts partly filled: 20 seconds left of a 30 second turn begin at 1 -
    // 20/30, about 0.33. If the server gives 45, that is the whole and the ring begins at 0.
    double remaining = seconds;
    int shown = -1;
    while (remaining > 0) {
        if (ring) ring->fillAmount = static_cast<float>(std::clamp(1 - remaining / whole, 0.0, 1.0));
        // Part seconds round up, so 29.2 shows 30, while the 1e-9 keeps a rounding remainder such
        // as 29.0000000001 at 29. The text is rewritten when the number changes, not every frame.
        if (int left = static_cast<int>(std::ceil(remaining - 1e-9)); clock && left != shown) {
            shown = left;
            clock->text = std::to_string(left);
        }
        co_await platform::NextFrame{};
        remaining -= engine().DeltaTime();
    }
    if (ring) ring->fillAmount = 1;
    if (clock) clock->text = "0";
}

platform::Task<> TurnManager::TurnTimer(int index) {
    if (turnSound && turnSound->clip) turnSound->Play();
    platform::Image* ring = TimerRing(currentPlayerIndex);
    platform::Handle<platform::Image> ringHandle(ring);
    if (ring) ring->SetEnabled(true);
    platform::Handle<platform::Text> clock(Clock(currentPlayerIndex));
    if (clock) clock->node().Parent()->SetActive(true);
    int shownSeconds = -1;
    double remaining = turnDuration;
    float startFill = ring ? ring->fillAmount : 0;
    float endFill = 1;
    double elapsed = 0;
    while (remaining > 0) {
        elapsed += engine().DeltaTime();
        float t = turnDuration > 0 ? static_cast<float>(std::clamp(elapsed / turnDuration, 0.0, 1.0)) : 1.f;
        if (ringHandle) ringHandle->fillAmount = startFill + (endFill - startFill) * t;
        if (int seconds = static_cast<int>(std::ceil(remaining - 1e-9)); clock && seconds != shownSeconds) {
            shownSeconds = seconds;
            clock->text = std::to_string(seconds);
        }
        co_await platform::NextFrame{};
        remaining -= engine().DeltaTime();
    }
    TurnFlags* turn = controller.Turn();
    if (turn && turn->isMyTurn) {
        if (!turn->isCardDroped && cardManager) {
            // Read before AutoDropCard, so the notice tells how the turn stood when time ran out.
            const bool picked = turn->isCardPicked && cardManager->lastPickedCard;
            cardManager->AutoDropCard();
            controller.Notice(picked ? kTimeOutDropText : kTimeOutPassText);
        }
    } else if (turn && turn->isBotTurn && !botPlayed_) {
        // Reached when turnDuration is shorter than the computer's play, for example 3 seconds
        // against a play of 4.
        BotDrop(index);
    }
    // Cleared before PassTurn, because ResetSeats would otherwise stop the very task that is
    // running this code.
    timerTask_ = 0;
    PassTurn();
}

void TurnManager::PassTurn() {
    if (platform::Image* ring = TimerRing(currentPlayerIndex)) ring->fillAmount = 1;
    if (platform::Text* clock = Clock(currentPlayerIndex)) clock->node().Parent()->SetActive(false);
    // Falls back to 1 so the remainder below never divides by zero. With four seats, seat 3 is
    // followed by 0.
    int count = activePlayers_ > 0 ? activePlayers_ : 1;
    currentPlayerIndex = (currentPlayerIndex + 1) % count;
    StartNextTurn(currentPlayerIndex);
}

void TurnManager::BotDrop(int seatIndex) {
    if (!cardManager) return;
    BotHand* hand = cardManager->GetBotHand(seatIndex);
    if (!hand || hand->cards.empty()) return;
    int r = engine().Rng().Next(static_cast<int>(hand->cards.size()));
    // The reference is copied out before the erase, as the event still needs its rank and suit.
    CardRef card = hand->cards[r];
    hand->cards.erase(hand->cards.begin() + r);
    cardManager->Raise(RummyEvents::DropCardByBot,
                       {static_cast<int32_t>(card->cardRank), static_cast<int32_t>(card->cardSuit), int32_t{seatIndex}},
                       RoomReceivers::All);
}

platform::Task<> TurnManager::BotTurnCall(int playerIndex) {
    // The whole play takes 2 to 4 whole seconds: the pick, then the drop a
    // second later, then the turn passes.
    int wait = engine().Rng().Next(1, 4);
    // The upper bound is exclusive: 0 is the closed pile, 1 the open one. An empty closed pile
    // turns the choice to the open one.
    int pile = engine().Rng().Next(0, 2);
    if (pile == 0 && cardManager && cardManager->cardDeck.cards.empty()) pile = 1;
    co_await platform::WaitSeconds(wait);
    BotPick(playerIndex, pile);
    co_await platform::WaitSeconds(kBotDropDelay);
    BotDrop(playerIndex);
    botPlayed_ = true;
    // This task ends here; the next turn must not stop it under its feet.
    botTask_ = 0;
    PassTurn();
}

void TurnManager::BotPick(int playerIndex, int pile) {
    if (!cardManager) return;
    CardManager& table = *cardManager;
    BotHand* hand = table.GetBotHand(playerIndex);
    if (!hand) return;
    if (pile == 1) {
        CardView* top = table.TopOfOpenPile();
        if (!top) return;
        // The pile holds views but a hand holds card references, so the card is looked up by rank
        // and suit.
        CardRef card = table.FindCardInDeckCopy(top->cardRank, top->cardSuit);
        if (!card) return;
        hand->cards.push_back(card);
        table.Raise(RummyEvents::pickCardByBotOpenDeck,
                    {static_cast<int32_t>(top->cardRank), static_cast<int32_t>(top->cardSuit), int32_t{playerIndex}},
                    RoomReceivers::All);
        return;
    }
    CardRef card = table.GetRandomCardFromDeckForBot();
    if (!card) return;
    hand->cards.push_back(card);
    table.RemoveCardFromDeck(card);
    // Unlike the open pile's event, this one names just the seat, not the card drawn.
    table.Raise(RummyEvents::pickCardByBotCloseDeck, {int32_t{playerIndex}}, RoomReceivers::All);
    if (table.cardDeck.cards.empty()) {
        // The local match is told directly and the event goes to the others, so it is not handled
        // twice here.
        controller.ClosedPileEmpty();
        table.Raise(RummyEvents::EmptyCloseDeck, {int32_t{table.LocalPlayerIndex()}}, RoomReceivers::Others);
    }
}
