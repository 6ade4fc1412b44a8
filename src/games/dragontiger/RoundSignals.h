#pragma once
// RoundSignals: the Dragon Tiger round as the table's pieces hear it, one
// copy for all table screens. DTcontroller raises the events and sets the
// flags (and names them as its own); the bets, the decorative players and
// the chip bar listen here without knowing the controller.

#include "platform/Event.h"

struct RoundSignals {
    static inline bool betStart = false;
    static inline bool mover = false;
    static inline platform::Event<> betActionStart;
    static inline platform::Event<> WinerCall;
    static inline platform::Event<> starCall;
    static inline platform::Event<> startWinerSpriteMove;
};
