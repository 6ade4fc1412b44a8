/*
 * Looks seats up afresh on each call through the seats callback; an unset callback counts as no
 * seats.
 */
#include "games/rummy/MatchLink.h"

#include "platform/Node.h"

platform::Node* MatchLink::Seat(int seatIndex) const {
    Seats all = seats ? seats() : Seats{};
    if (seatIndex < 0 || seatIndex >= static_cast<int>(all.size())) return nullptr;
    return all[static_cast<size_t>(seatIndex)].Get();
}

int MatchLink::SeatCount() const { return seats ? static_cast<int>(seats().size()) : 0; }
