#pragma once
// TurnManager: rotates the turn around the seats. Every turn lasts
// turnDuration seconds of game time, shown by the current seat's timer ring
// (its third child) filling from 0 to 1; only the end of that time passes
// the turn on. The local player's turn that runs out without a drop ends
// with the automatic drop; every other seat is a computer seat played here:
// it picks 1 to 4 whole seconds into its turn and drops a random card of its
// hand when the turn runs out. Computer moves are raised to all and shown
// when they come back.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Task.h"

#include <cstdint>

namespace platform {
class AudioSource;
class Image;
}
class CardManager;
class RummyController;

class TurnManager : public platform::Behaviour {
public:
    float turnDuration = 30;
    int32_t currentPlayerIndex = 0;
    platform::Handle<RummyController> controller;
    platform::Handle<CardManager> cardManager;
    platform::Handle<platform::AudioSource> turnSound;

    int32_t ActivePLayersCounT() const { return activePlayers_; }
    void SetActivePLayersCounT(int32_t count) { activePlayers_ = count; }

    void StartNextTurn(int playerIndex);
    platform::Task<> TurnTimer(int index);
    platform::Task<> BotTurnCall(int playerIndex);

    // Turns started so far.
    int TurnsStarted() const { return turnsStarted_; }
    // The seat's timer ring; null when the seat has none.
    platform::Image* TimerRing(int seatIndex) const;

private:
    void BotDrop(int seatIndex);

    int32_t activePlayers_ = 0;
    platform::TaskId timerTask_ = 0;
    int turnsStarted_ = 0;
};
