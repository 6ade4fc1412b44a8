#pragma once
// RummyController: the match controller of the rummy table. It holds the
// room event codes, the seats, the pick control and the turn flags that the
// table, the turn manager and the hand input share. The match flow (table
// activation, seat set-up, declaration, leaving) builds on these.

#include "platform/Behaviour.h"
#include "platform/Handle.h"

#include <cstdint>
#include <vector>

namespace platform {
class Node;
}
class CardManager;
class TurnManager;

class RummyController : public platform::Behaviour {
public:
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
    };

    static inline platform::Handle<RummyController> Instance;

    platform::Handle<platform::Node> winPanel;
    platform::Handle<platform::Node> pickCardBtn;
    platform::Handle<platform::Node> playerHand;
    // Seat objects by seat index; each has its timer ring as third child.
    std::vector<platform::Handle<platform::Node>> players;
    platform::Handle<TurnManager> turnManager;
    platform::Handle<platform::Node> groupBtn;
    platform::Handle<CardManager> cardManager;

    bool isCardPicked = false;
    bool isCardDroped = false;
    bool isMyTurn = false;
    bool isBotTurn = false;

    // The seat object of a seat index; null outside the seats.
    platform::Node* Seat(int seatIndex) const;

protected:
    void Awake() override;
    void OnDestroy() override;
};
