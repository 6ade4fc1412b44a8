#pragma once
// The room event codes of the rummy table. The match controller names them
// as its own (RummyController::DropCard); the table and the turn clock raise
// and read them from here.

#include <cstdint>

struct RummyEvents {
    enum GameEvents : uint8_t {
        SwitchTurn = 5,
        leaveRoom = 6,
        DropCard = 50,
        PickCardOpenDeck = 51,
        DealCard = 52,
        PickCardCloseDeck = 53,
        WinCall = 54,
        EmptyCloseDeck = 55,
        pickCardByBotCloseDeck = 56,
        DropCardByBot = 57,
        pickCardByBotOpenDeck = 58,
        // The codes of a table that the server deals (DealtTableClient).
        DealtFirst = 60,
        DealtLast = 73,
    };
};
