#pragma once
// MatchLink: what the rummy table (CardManager) and its turn clock
// (TurnManager) need of the match they serve, given to them by the match
// controller that holds them: its seat objects, its turn flags, the pick
// control to hide once the closed pile is empty, and the short notices on
// the felt. Each call reads empty or does nothing when it was not given or
// the match is gone.

#include "games/rummy/TurnFlags.h"
#include "platform/Handle.h"

#include <functional>
#include <span>
#include <string>

namespace platform {
class Node;
}

struct MatchLink {
    using Seats = std::span<const platform::Handle<platform::Node>>;

    std::function<Seats()> seats;
    std::function<TurnFlags*()> turn;
    std::function<void()> closedPileEmpty;
    std::function<void(const std::string& text)> notice;

    // The seat object of a seat index; null outside the seats.
    platform::Node* Seat(int seatIndex) const;
    int SeatCount() const;
    TurnFlags* Turn() const { return turn ? turn() : nullptr; }
    void ClosedPileEmpty() const {
        if (closedPileEmpty) closedPileEmpty();
    }
    void Notice(const std::string& text) const {
        if (notice) notice(text);
    }
};
