#pragma once
// DealtTableClient: plays the rummy table of a room whose cards the server
// keeps. It is quiet in other rooms. The server tells this device only its
// own hand and the open pile, starts every turn and answers every move; the
// table here shows what it says: the deal, each seat's picks and drops (a
// card from the closed pile stays face down for the others), the turn's
// clock, a turn that ran out, a seat gone away or taken over by a computer,
// and at the end every seat's hand with its points. The local player's
// pick, drop and declaration go to the server as requests (the table's
// request hooks), the declaration as the groups of the hand row.
//
// Seats are numbered by the server; the seat objects are turned so that the
// local player's seat is the first.

#include "games/rummy/CardData.h"
#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/rooms/RoomService.h"

#include <string>
#include <vector>

namespace platform {
class Text;
}
class CardManager;
class RummyController;
class TurnManager;

class DealtTableClient : public platform::Behaviour {
public:
    // The server's events and the requests to it.
    enum Code : int {
        Deal = 60,
        TurnStarted = 61,
        Picked = 62,
        Dropped = 63,
        TurnPassed = 64,
        Refused = 65,
        HandShown = 66,
        MatchOver = 67,
        SeatChanged = 68,
        Pick = 70,
        Drop = 71,
        Declare = 72,
        Sync = 73,
    };
    static constexpr int kJokerId = 53;
    static constexpr const char* kRefusedText = "The table did not take that move.";

    platform::Handle<RummyController> controller;
    platform::Handle<CardManager> cardManager;
    platform::Handle<TurnManager> turnManager;
    // The names of the seat objects by place, the local player's first.
    std::vector<std::string> computerNames;
    // The printed joker's record, added to the reference deck at a table
    // with jokers; the wild rank's label on the table.
    CardRef joker;
    platform::Handle<platform::Text> wildText;

    bool Active() const { return active_; }
    int LocalSeat() const { return mySeat_; }
    // The seat object's index for a seat of the server.
    int Place(int seat) const;

    void OnTableEvent(const platform::RoomEvent& event);
    void SendDeclaration();

    // Card ids as the server numbers them: suit x 13 + rank + 1, 53 a joker.
    static int CardId(int rank, int suit);
    static bool CardOf(int id, int& rank, int& suit);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowDeal(const std::vector<int>& v);
    void ShowPick(int seat, int pile, int card);
    void ShowDrop(int seat, int card, bool byClock);
    void ShowResult(int declarer, bool valid);
    std::string SeatName(int seat) const;
    void Request(int code, const platform::RoomPayload& data);

    platform::RoomService* rooms_ = nullptr;
    platform::SubscriptionId subscription_ = 0;
    bool active_ = false;
    platform::RoomTable table_;
    int mySeat_ = 0;
    int wildRank_ = -1;
    struct Shown {
        int points = 0;
        bool declared = false, valid = false;
        std::vector<std::vector<int>> groups;
    };
    std::vector<Shown> shown_;
};
