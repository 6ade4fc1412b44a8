#include "games/rummy/RummyController.h"

#include "platform/Node.h"

platform::Node* RummyController::Seat(int seatIndex) const {
    if (seatIndex < 0 || seatIndex >= static_cast<int>(players.size())) return nullptr;
    return players[seatIndex].Get();
}

void RummyController::Awake() { Instance = this; }

void RummyController::OnDestroy() {
    if (Instance.Get() == this) Instance.Reset();
}
