#pragma once
// TurnManager: rotates the turn around the seats. Every turn lasts
// turnDuration seconds of game time, shown by the current seat's timer ring
// (its third child) filling from 0 to 1; only the end of that time passes
// the turn on, except that a computer seat ends its own turn once it has
// played. The seat's clock label counts the whole seconds left. The local
// player's turn that runs out after a pick without a drop ends with the
// automatic drop, one without a pick passes; the table says which. Every
// other seat is a computer seat played here: within 2 to 4 whole seconds it
// picks, drops a random card of its hand a second later, and the turn
// passes. Computer moves are raised to all and shown when they come back.

#include "games/rummy/MatchLink.h"
#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Task.h"

#include <cstdint>

namespace platform {
class AudioSource;
class Image;
class Text;
}
class CardManager;

class TurnManager : public platform::Behaviour {
public:
    float turnDuration = 30;
    int32_t currentPlayerIndex = 0;
    // The match whose turns this clock runs: its seats, turn flags, pick
    // control and notices (given by the match controller). The computer
    // seats play on cardManager's table.
    MatchLink controller;
    platform::Handle<CardManager> cardManager;
    platform::Handle<platform::AudioSource> turnSound;

    int32_t ActivePLayersCounT() const { return activePlayers_; }
    void SetActivePLayersCounT(int32_t count) { activePlayers_ = count; }

    void StartNextTurn(int playerIndex);
    platform::Task<> TurnTimer(int index);
    platform::Task<> BotTurnCall(int playerIndex);

    // At a table that the server deals, the server starts every turn: the
    // seat's ring and clock run for the seconds it gives and nothing passes
    // the turn here.
    void ShowServerTurn(int seatIndex, double seconds, bool mine);

    static constexpr const char* kTimeOutDropText = "Time's up: your picked card went to the open pile.";
    static constexpr const char* kTimeOutPassText = "Time's up: your turn passed.";

    // Turns started so far.
    int TurnsStarted() const { return turnsStarted_; }
    // The seat's timer ring; null when the seat has none.
    platform::Image* TimerRing(int seatIndex) const;
    // The seat's clock label, on a badge of its timer ring; null when it has
    // none.
    platform::Text* Clock(int seatIndex) const;

    static constexpr double kBotDropDelay = 1;

private:
    void BotPick(int seatIndex, int pile);
    // Ends the running turn: its ring full, its clock hidden, the next
    // seat's turn started.
    void PassTurn();
    void ResetSeats();
    platform::Task<> ServerTurnClock(double seconds);
    void BotDrop(int seatIndex);

    int32_t activePlayers_ = 0;
    platform::TaskId timerTask_ = 0;
    platform::TaskId botTask_ = 0;
    // The computer seat of the running turn has picked and dropped.
    bool botPlayed_ = false;
    int turnsStarted_ = 0;
};
