/*
 * Runs a rummy match as a state machine driven by player requests through Handle, the clock
 * through Tick, and connection changes through Away and Return. Start deals and opens seat 0's
 * turn; StartTurn then resets the per-turn state, PickFrom and DropCard move one card each, and a
 * drop or a timeout leads through NextTurn to the next StartTurn. A card is in the closed pile,
 * the open pile or a hand, and the back of each pile vector is its top. DeclareHand sets over_,
 * after which Tick does nothing and Sync is the one request still answered.
 */
#include "rooms/DealtTable.h"

#include "rooms/RummyRules.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace gameserver {

namespace {

constexpr int kHandSize = 13;
constexpr std::int64_t kBotStepMs = 1000;

RummyRules::Card CardOf(int id) { return RummyRules::FromId(id).value_or(RummyRules::Card{}); }

}  // namespace

// Seats beyond `people` keep the default occupant, Computer: four seats with two people leave
// seats 2 and 3 to the computer. A seat count of 0 or less still makes one seat.
DealtTable::DealtTable(DealtTableSettings settings, int people, Uniform uniform)
    : settings_(settings), people_(people), uniform_(std::move(uniform))
{
    seats_.resize(static_cast<std::size_t>(std::max(settings_.seats, 1)));
    for (int s = 0; s < people && s < Seats(); ++s)
        seats_[s].occupant = Occupant::Person;
}

std::string DealtTable::Event(int code, const std::vector<int>& data)
{
    return nlohmann::json{{"op", "event"}, {"code", code}, {"data", data}, {"sender", 0}}.dump();
}

void DealtTable::ToAll(const Send& send, const std::string& text) const
{
    for (int s = 0; s < Seats(); ++s)
        if (seats_[s].occupant == Occupant::Person)
            send(s, text);
}

void DealtTable::Refuse(const Send& send, int seat, int request, Reason reason) const
{
    send(seat, Event(Refused, {request, reason}));
}

// Away counts as held until Tick turns the seat over to the computer. The hub's Leave relies on
// this to keep an empty room for a person who may return.
bool DealtTable::Held(int seat) const
{
    return seat >= 0 && seat < Seats() && seats_[seat].occupant != Occupant::Computer;
}

bool DealtTable::AnyonePresent() const
{
    return std::any_of(seats_.begin(), seats_.end(), [](const Seat& s) { return s.occupant == Occupant::Person; });
}

void DealtTable::SendDeal(int seat, const Send& send) const
{
    // The open card is sent as 0 while that pile is empty, which happens when its single card has
    // just been picked.
    std::vector<int> data{seat, wildRank_, open_.empty() ? 0 : open_.back()};
    data.insert(data.end(), seats_[seat].hand.begin(), seats_[seat].hand.end());
    send(seat, Event(Deal, data));
}

void DealtTable::Start(std::int64_t now, const Send& send)
{
    // Two seats with jokers make 54 cards: 26 are dealt, 1 is opened and 27 stay closed. Four
    // seats with jokers make 108 and leave 55.
    const int decks = Seats() > 2 ? 2 : 1;
    for (int d = 0; d < decks; ++d) {
        for (int id = 1; id <= 52; ++id)
            closed_.push_back(id);
        if (settings_.jokers)
            closed_.insert(closed_.end(), {RummyRules::kJokerId, RummyRules::kJokerId});
    }
    // Sorted copies are compared, so what counts is which cards there are and how many of each,
    // not their order. An empty or partial deck differs and leads to the shuffle.
    std::vector<int> fixed = settings_.deck, all = closed_;
    std::sort(fixed.begin(), fixed.end());
    std::sort(all.begin(), all.end());
    if (fixed == all) {
        // Cards are taken from the back.
        closed_.assign(settings_.deck.rbegin(), settings_.deck.rend());
    } else {
        for (std::size_t i = closed_.size() - 1; i > 0; --i)
            std::swap(closed_[i], closed_[uniform_(static_cast<std::uint32_t>(i + 1))]);
    }
    if (settings_.jokers)
        wildRank_ = static_cast<int>(uniform_(13));
    for (Seat& seat : seats_)
        for (int i = 0; i < kHandSize; ++i) {
            seat.hand.push_back(closed_.back());
            closed_.pop_back();
        }
    open_.push_back(closed_.back());
    closed_.pop_back();
    for (int s = 0; s < Seats(); ++s)
        if (seats_[s].occupant == Occupant::Person)
            SendDeal(s, send);
    StartTurn(0, now, send);
}

void DealtTable::StartTurn(int seat, std::int64_t now, const Send& send)
{
    turnSeat_ = seat;
    picked_ = false;
    lastPicked_ = 0;
    turnEnds_ = now + settings_.turnMs;
    // A computer seat picks 1 to 3 whole seconds in and drops a second later.
    botPickAt_ = now + kBotStepMs * (1 + static_cast<std::int64_t>(uniform_(3)));
    // Both times are set on a person's turn too, since Tick may hand that seat to the computer
    // before the turn ends. With now at 10000 and a draw of 2, the pick is due at 13000 and the
    // drop at 14000.
    botDropAt_ = botPickAt_ + kBotStepMs;
    ToAll(send, Event(TurnStarted, {seat, static_cast<int>((settings_.turnMs + 999) / 1000)}));
}

void DealtTable::NextTurn(std::int64_t now, const Send& send)
{
    StartTurn((turnSeat_ + 1) % Seats(), now, send);
}

bool DealtTable::PickFrom(int seat, int pile, const Send& send)
{
    int card = 0;
    if (pile == 0) {
        // The size check leaves at least one card to move, so closed_.size() - 1 below cannot wrap
        // around. With 5, 9, 20 in open_, 20 on top, 5 and 9 go to closed_ and 20 stays.
        if (closed_.empty() && open_.size() > 1) {
            // The open pile but its top card is shuffled into the closed pile.
            closed_.assign(open_.begin(), open_.end() - 1);
            open_.erase(open_.begin(), open_.end() - 1);
            for (std::size_t i = closed_.size() - 1; i > 0; --i)
                std::swap(closed_[i], closed_[uniform_(static_cast<std::uint32_t>(i + 1))]);
        }
        if (closed_.empty())
            return false;
        card = closed_.back();
        closed_.pop_back();
    } else {
        if (open_.empty())
            return false;
        card = open_.back();
        open_.pop_back();
    }
    seats_[seat].hand.push_back(card);
    picked_ = true;
    lastPicked_ = card;
    // Only the picker learns a card from the closed pile.
    const std::string mine = Event(Picked, {seat, pile, card});
    const std::string theirs = Event(Picked, {seat, pile, pile == 0 ? 0 : card});
    for (int s = 0; s < Seats(); ++s)
        if (seats_[s].occupant == Occupant::Person)
            send(s, s == seat ? mine : theirs);
    return true;
}

// The card must be in the hand, because erasing the end iterator is undefined: Handle checks for
// it, and Tick passes a card the seat holds. With two decks a hand may hold an id twice; one copy
// leaves.
void DealtTable::DropCard(int seat, int card, bool byClock, std::int64_t now, const Send& send)
{
    auto& hand = seats_[seat].hand;
    hand.erase(std::find(hand.begin(), hand.end(), card));
    open_.push_back(card);
    ToAll(send, Event(Dropped, {seat, card, byClock ? 1 : 0}));
    NextTurn(now, send);
}

bool DealtTable::Handle(int seat, int code, const std::vector<int>& data, std::int64_t now, const Send& send)
{
    // False is kept for codes that are not the table's; a refused request still gives true.
    if (code != Pick && code != Drop && code != Declare && code != Sync)
        return false;
    if (seat < 0 || seat >= Seats() || seats_[seat].occupant != Occupant::Person)
        return true;
    if (code == Sync) {
        SendDeal(seat, send);
        // Rounded up, so 1 ms left is sent as 1 second and 0 means that the time is up.
        const int left = static_cast<int>(std::max<std::int64_t>(0, turnEnds_ - now + 999) / 1000);
        if (!over_)
            send(seat, Event(TurnStarted, {turnSeat_, left}));
        return true;
    }
    auto refuse = [&](Reason reason) {
        Refuse(send, seat, code, reason);
        return true;
    };
    if (over_)
        return refuse(MatchEnded);
    if (code == Declare) {
        DeclareHand(seat, data, send);
        return true;
    }
    if (seat != turnSeat_)
        return refuse(NotYourTurn);
    if (data.size() != 1)
        return refuse(BadRequest);
    if (code == Pick) {
        if (picked_)
            return refuse(AlreadyPicked);
        if (data[0] != 0 && data[0] != 1)
            return refuse(BadRequest);
        if (!PickFrom(seat, data[0], send))
            return refuse(EmptyPile);
        return true;
    }
    if (!picked_)
        return refuse(PickFirst);
    const auto& hand = seats_[seat].hand;
    if (std::find(hand.begin(), hand.end(), data[0]) == hand.end())
        return refuse(NotYourCard);
    DropCard(seat, data[0], false, now, send);
    return true;
}

// Up to the comparison with the held cards, a refusal leaves the match as it was. After that the
// match ends, whether the groups prove valid or not.
void DealtTable::DeclareHand(int seat, const std::vector<int>& data, const Send& send)
{
    // data: the group sizes packed four bits each (the first group lowest),
    // then the cards group after group.
    if (data.empty())
        return Refuse(send, seat, Declare, BadRequest);
    std::vector<int> cards(data.begin() + 1, data.end());
    std::vector<std::vector<RummyRules::Card>> groups;
    std::uint32_t packed = static_cast<std::uint32_t>(data[0]);
    std::size_t taken = 0;
    // Sizes 4, 3, 3, 3 arrive as 0x3334: the low four bits give 4, the shift leaves 0x333, and so
    // on down to 0.
    while (taken < cards.size() && packed != 0) {
        std::size_t size = packed & 0xf;
        packed >>= 4;
        if (taken + size > cards.size())
            return Refuse(send, seat, Declare, BadRequest);
        groups.emplace_back();
        for (std::size_t i = taken; i < taken + size; ++i) {
            auto card = RummyRules::FromId(cards[i]);
            if (!card)
                return Refuse(send, seat, Declare, BadRequest);
            groups.back().push_back(*card);
        }
        taken += size;
    }
    // Cards and sizes must run out together; a rest of either means that the sizes do not describe
    // the cards.
    if (taken != cards.size() || packed != 0)
        return Refuse(send, seat, Declare, BadRequest);
    // The declared cards must be the seat's own, every one of them.
    std::vector<int> held = seats_[seat].hand, declared = cards;
    // Only the copies are sorted; `cards` keeps the declared order, which HandShown needs below.
    std::sort(held.begin(), held.end());
    std::sort(declared.begin(), declared.end());
    if (held != declared)
        return Refuse(send, seat, Declare, NotYourCard);

    const RummyRules::Table rules{settings_.jokers, wildRank_};
    const RummyRules::Hand verdict = RummyRules::JudgeHand(groups, rules);
    over_ = true;
    for (int s = 0; s < Seats(); ++s) {
        std::vector<int> shown{s, 0, s == seat ? 1 : 0, s == seat && verdict.valid ? 1 : 0};
        if (s == seat) {
            shown[1] = verdict.valid ? 0 : RummyRules::kPointCap;
            std::size_t at = 0;
            for (const auto& g : groups) {
                // Groups 1, 2, 3 and 7, 8, 9 are shown as 1, 2, 3, 0, 7, 8, 9; no card has the id
                // 0.
                if (at != 0)
                    shown.push_back(0);
                for (std::size_t i = 0; i < g.size(); ++i)
                    shown.push_back(cards[at + i]);
                at += g.size();
            }
        } else {
            // A hand that was not declared counts whole; a wrong
            // declaration costs only the declarer.
            std::vector<RummyRules::Card> whole;
            for (int id : seats_[s].hand)
                whole.push_back(CardOf(id));
            shown[1] = verdict.valid ? RummyRules::Points({whole}, {RummyRules::Group{}}, rules) : 0;
            shown.insert(shown.end(), seats_[s].hand.begin(), seats_[s].hand.end());
        }
        ToAll(send, Event(HandShown, shown));
    }
    ToAll(send, Event(MatchOver, {seat, verdict.valid ? 1 : 0}));
}

void DealtTable::Tick(std::int64_t now, const Send& send)
{
    if (over_)
        return;
    // Seats whose grace has run out change first, so that the computer step below can already act
    // for them in this tick. At most one turn ends per call, because each path that ends one
    // returns.
    for (int s = 0; s < Seats(); ++s) {
        Seat& seat = seats_[s];
        if (seat.occupant != Occupant::Away || now - seat.awaySince < settings_.graceMs)
            continue;
        seat.occupant = Occupant::Computer;
        ToAll(send, Event(SeatChanged, {s, 1, 0}));
        if (s == turnSeat_) {
            // With a pick due at 2000 and the takeover at 10000, the pick moves to 10000 and the
            // drop to 11000. If the person had already picked, only the drop remains.
            botPickAt_ = std::max(botPickAt_, now);
            botDropAt_ = std::max(botDropAt_, botPickAt_ + kBotStepMs);
        }
    }
    if (IsComputer(turnSeat_)) {
        if (!picked_ && now >= botPickAt_) {
            // The pile is drawn at random, with the other as fallback; if neither gives a card,
            // picked_ stays false and the turn runs out by its clock.
            int pile = static_cast<int>(uniform_(2));
            if (!PickFrom(turnSeat_, pile, send))
                PickFrom(turnSeat_, 1 - pile, send);
        }
        if (picked_ && now >= botDropAt_) {
            const auto& hand = seats_[turnSeat_].hand;
            return DropCard(turnSeat_, hand[uniform_(static_cast<std::uint32_t>(hand.size()))], false, now, send);
        }
    }
    if (now < turnEnds_)
        return;
    // lastPicked_ is still in the hand here, since a drop would have started a new turn and
    // cleared picked_.
    if (picked_)
        return DropCard(turnSeat_, lastPicked_, true, now, send);
    ToAll(send, Event(TurnPassed, {turnSeat_}));
    NextTurn(now, send);
}

void DealtTable::Away(int seat, std::int64_t now, const Send& send)
{
    // Only a present person can go away, so a repeated call does not restart the grace period.
    if (seat < 0 || seat >= Seats() || seats_[seat].occupant != Occupant::Person)
        return;
    seats_[seat].occupant = Occupant::Away;
    seats_[seat].awaySince = now;
    ToAll(send, Event(SeatChanged, {seat, 0, 1}));
}

bool DealtTable::Return(int seat, std::int64_t now, const Send& send)
{
    if (seat < 0 || seat >= Seats() || seats_[seat].occupant != Occupant::Away || over_)
        return false;
    // Set before the sends, so that ToAll reaches the returning person as well.
    seats_[seat].occupant = Occupant::Person;
    SendDeal(seat, send);
    const int left = static_cast<int>(std::max<std::int64_t>(0, turnEnds_ - now + 999) / 1000);
    send(seat, Event(TurnStarted, {turnSeat_, left}));
    ToAll(send, Event(SeatChanged, {seat, 0, 0}));
    return true;
}

}  // namespace gameserver
