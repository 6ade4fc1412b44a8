#pragma once

/*
 * DealtTable: a rummy table whose cards the server keeps. It shuffles the
 * deck (one 52-card deck for two seats, two for four; with jokers, two
 * printed jokers per deck and a wild rank drawn at the deal), deals each
 * seat 13 cards and turns one card face up, and then runs the turns: a
 * seat picks from the closed or the open pile, then drops a card it holds,
 * and the turn passes. Each person hears only its own cards: its hand at
 * the deal, the card it picks from the closed pile; everyone sees the open
 * pile. Every request is checked against the turn and the cards the seat
 * holds, and refused with a reason otherwise.
 *
 * A turn lasts `turnMs`; when it runs out a picked card is dropped, or the
 * turn passes, and the table says which. Computer seats pick and drop
 * within 2 to 4 s. A person who goes away keeps the seat for `graceMs`
 * (its turns run out meanwhile) and may come back in that time; after it
 * a computer seat plays on. A declaration ends the match: the server judges
 * the declared groups with the table's rules and shows every hand.
 *
 * Not thread-safe: the room hub calls it with its lock held. Time is the
 * hub's clock in milliseconds, passed in.
 */

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gameserver {

struct DealtTableSettings {
    int seats = 2;
    bool jokers = false;
    std::int64_t turnMs = 30'000;
    std::int64_t graceMs = 30'000;
    // When it holds exactly the table's cards, the deal lays them out in
    // this order instead of shuffling: 13 to each seat in turn, the open
    // card, then the closed pile from its top.
    std::vector<int> deck;
};

class DealtTable {
public:
    // Events the table sends (sender 0, the server).
    enum Code : int {
        Deal = 60,          // to the person: seat, wild rank (-1), open card, hand...
        TurnStarted = 61,   // seat, seconds left
        Picked = 62,        // seat, pile (0 closed, 1 open), card (0 to others for the closed pile)
        Dropped = 63,       // seat, card, by the clock
        TurnPassed = 64,    // seat: its time ran out without a pick
        Refused = 65,       // to the person: request code, reason
        HandShown = 66,     // seat, points, declared, valid, cards with 0 between groups
        MatchOver = 67,     // declaring seat, valid
        SeatChanged = 68,   // seat, a computer seat now, away
    };
    // Requests from a person.
    // Sync asks for the seat's cards and the turn again (a table that was
    // not yet listening when they came).
    enum Request : int { Pick = 70, Drop = 71, Declare = 72, Sync = 73 };
    enum Reason : int { NotYourTurn = 1, AlreadyPicked = 2, PickFirst = 3, NotYourCard = 4, EmptyPile = 5,
                        BadRequest = 6, MatchEnded = 7 };

    // To the person at a seat; the hub drops what goes to a seat without a
    // connection.
    using Send = std::function<void(int seat, const std::string& text)>;
    // A uniform integer in [0, n).
    using Uniform = std::function<std::uint32_t(std::uint32_t n)>;

    // Seats 0 .. people-1 are people, the rest computer seats.
    DealtTable(DealtTableSettings settings, int people, Uniform uniform);

    void Start(std::int64_t now, const Send& send);
    // A request event of the person at `seat`; false when the code is none
    // of the table's (the hub refuses it).
    bool Handle(int seat, int code, const std::vector<int>& data, std::int64_t now, const Send& send);
    void Tick(std::int64_t now, const Send& send);
    void Away(int seat, std::int64_t now, const Send& send);
    // Back within the grace period: the person hears its cards again.
    bool Return(int seat, std::int64_t now, const Send& send);

    bool Over() const { return over_; }
    // A person holds the seat (present or away within the grace period).
    bool Held(int seat) const;
    bool AnyonePresent() const;
    int Seats() const { return static_cast<int>(seats_.size()); }
    int People() const { return people_; }  // at the start
    const DealtTableSettings& Settings() const { return settings_; }
    int TurnSeat() const { return turnSeat_; }
    int WildRank() const { return wildRank_; }
    // Card ids (1..52, 53 a printed joker).
    const std::vector<int>& Hand(int seat) const { return seats_[seat].hand; }
    const std::vector<int>& OpenPile() const { return open_; }
    std::size_t ClosedPile() const { return closed_.size(); }
    bool IsComputer(int seat) const { return seats_[seat].occupant == Occupant::Computer; }

private:
    enum class Occupant { Person, Away, Computer };
    struct Seat {
        Occupant occupant = Occupant::Computer;
        std::vector<int> hand;
        std::int64_t awaySince = 0;
    };

    static std::string Event(int code, const std::vector<int>& data);
    void ToAll(const Send& send, const std::string& text) const;
    void Refuse(const Send& send, int seat, int request, Reason reason) const;
    void StartTurn(int seat, std::int64_t now, const Send& send);
    void NextTurn(std::int64_t now, const Send& send);
    bool PickFrom(int seat, int pile, const Send& send);
    void DropCard(int seat, int card, bool byClock, std::int64_t now, const Send& send);
    void DeclareHand(int seat, const std::vector<int>& data, const Send& send);
    void SendDeal(int seat, const Send& send) const;

    DealtTableSettings settings_;
    int people_ = 0;
    Uniform uniform_;
    std::vector<Seat> seats_;
    std::vector<int> closed_, open_;
    int wildRank_ = -1;
    int turnSeat_ = 0;
    bool picked_ = false;
    int lastPicked_ = 0;
    std::int64_t turnEnds_ = 0;
    std::int64_t botPickAt_ = 0, botDropAt_ = 0;
    bool over_ = false;
};

}  // namespace gameserver
