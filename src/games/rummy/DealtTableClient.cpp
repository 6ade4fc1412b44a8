/*
 * Turns the server's integer events into changes on the table, and the player's moves into
 * requests. OnEnable reads the room's table, subscribes, installs the request hooks and asks for a
 * sync; OnTableEvent then checks each event and hands it to one of the Show methods. They share
 * the local seat, which turns server seats into places, and the wild rank, which ShowDeal stores
 * and ShowResult judges with. Hands shown at the end are collected in shown_ one event at a time,
 * so they have to arrive before the match-over event that displays them.
 */
#include "games/rummy/DealtTableClient.h"

#include "games/rummy/CardManager.h"
#include "games/rummy/CardView.h"
#include "games/rummy/MeldRules.h"
#include "games/rummy/RummyController.h"
#include "games/rummy/TableLog.h"
#include "games/rummy/TurnManager.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Text.h"

#include <algorithm>

using platform::Node;
using platform::RoomPayload;

namespace {

constexpr int kRanks = 13;

} // namespace

// Rank is ignored for a joker. Otherwise rank 6 of suit 2 becomes 2 x 13 + 6 + 1 = 33, and
// CardOf(33) gets back 32 % 13 = 6 and 32 / 13 = 2.
int DealtTableClient::CardId(int rank, int suit) {
    return suit == MeldRules::kJokerSuit ? kJokerId : suit * kRanks + rank + 1;
}

bool DealtTableClient::CardOf(int id, int& rank, int& suit) {
    if (id == kJokerId) {
        rank = 0;
        suit = MeldRules::kJokerSuit;
        return true;
    }
    // Zero and other ids outside the deck return false and leave rank and suit as they were, so
    // callers must test the result before using them.
    if (id < 1 || id > 52) return false;
    rank = (id - 1) % kRanks;
    suit = (id - 1) / kRanks;
    return true;
}

int DealtTableClient::Place(int seat) const {
    // At least 1, so that the remainder below never divides by zero before a table is known.
    const int n = std::max(table_.seats, 1);
    // The added n keeps the result from going negative: with 4 seats and the local player at seat
    // 2, seat 1 gives (-1 + 4) % 4 = place 3.
    return ((seat - mySeat_) % n + n) % n;
}

std::string DealtTableClient::SeatName(int seat) const {
    if (seat == mySeat_) return "You";
    // Seats below the number of people are numbered from one. Later seats are computers, and their
    // names are looked up by place rather than by server seat, to match the seat objects on this
    // device.
    if (seat < table_.people) return "Player " + std::to_string(seat + 1);
    const int place = Place(seat);
    if (place < static_cast<int>(computerNames.size())) return computerNames[place];
    return "Seat " + std::to_string(seat + 1);
}

void DealtTableClient::OnEnable() {
    rooms_ = engine().services().rooms;
    auto table = rooms_ ? rooms_->CurrentTable() : std::nullopt;
    active_ = table.has_value();
    if (!active_) return;
    table_ = *table;
    mySeat_ = table_.seat;
    // The callbacks hold a handle and test it, so one that fires after this object is gone does
    // nothing.
    platform::Handle<DealtTableClient> self(this);
    subscription_ = rooms_->eventReceived.Subscribe([self](const platform::RoomEvent& event) {
        if (self) self->OnTableEvent(event);
    });
    if (cardManager) {
        cardManager->requestPick = [self](int pile) {
            if (self) self->Request(Pick, {int32_t{pile}});
        };
        cardManager->requestDrop = [self](const CardView& card) {
            if (self) self->Request(Drop, {int32_t{CardId(int(card.cardRank), int(card.cardSuit))}});
        };
        // ShowDeal finds faces by looking in the reference deck, so the printed joker must be in
        // it before a hand with jokers is shown.
        if (table_.jokers && joker) cardManager->cardDeckCopy.cards.push_back(joker);
        // No hand of a computer seat lives here.
        for (int i = 0; i < CardManager::kBotSlots; ++i) cardManager->botHand[i].reset();
        // Equal bounds make the range of computer seats empty.
        cardManager->firstbotIndex = cardManager->lastbotIndex = 0;
    }
    if (controller) {
        controller->requestDeclare = [self] {
            if (self) self->SendDeclaration();
        };
        // The seats in play, named; the local player's first.
        for (int place = 0; place < static_cast<int>(controller->players.size()); ++place) {
            Node* seat = controller->Seat(place);
            if (!seat) continue;
            // Seat objects beyond the table's size are hidden. The name below uses the reverse of
            // Place: with 4 seats and the local player at seat 2, place 3 shows seat (3 + 2) % 4 =
            // 1.
            seat->SetActive(place < table_.seats);
            if (Node* name = seat->Find("Name"))
                if (auto* text = name->GetComponent<platform::Text>())
                    text->text = SeatName((place + mySeat_) % std::max(table_.seats, 1));
        }
    }
    if (turnManager) {
        turnManager->turnDuration = static_cast<float>(table_.turnSeconds);
        turnManager->SetActivePLayersCounT(table_.seats);
    }
    // The deal and the first turn may have come before this table listened.
    Request(Sync, {});
}

void DealtTableClient::OnDisable() {
    if (rooms_ && subscription_) rooms_->eventReceived.Unsubscribe(subscription_);
    // Cleared so that a second disable does not unsubscribe the same id again.
    subscription_ = 0;
}

void DealtTableClient::Request(int code, const RoomPayload& data) {
    // Outside a room the request is dropped without a message.
    if (rooms_ && rooms_->InRoom()) rooms_->RaiseEvent(static_cast<uint8_t>(code), data, platform::RoomReceivers::Others);
}

void DealtTableClient::SendDeclaration() {
    if (!cardManager) return;
    // The group sizes packed four bits each, the first lowest; then the cards.
    RoomPayload data{int32_t{0}};
    uint32_t packed = 0;
    int shift = 0;
    for (const auto& group : cardManager->RowGroups()) {
        // 32 bits hold eight sizes of four bits, each at most 15. A larger size would spill into
        // its neighbour and a ninth has no room, so the hand is logged and nothing is sent.
        if (shift >= 32 || group.cards.size() > 15) return TableLog::Write("a hand of too many groups to declare");
        // Groups of 3, 3, 4 and 3 cards pack to 0x3433, read from the lowest digit up.
        packed |= static_cast<uint32_t>(group.cards.size()) << shift;
        shift += 4;
        for (const auto& c : group.cards) data.push_back(int32_t{CardId(c.rank, c.suit)});
    }
    // Slot 0 was reserved at the start, because the sizes are complete only after the loop has
    // appended the cards.
    data[0] = static_cast<int32_t>(packed);
    Request(Declare, data);
}

void DealtTableClient::OnTableEvent(const platform::RoomEvent& event) {
    // Only the server (sender 0) speaks for a dealt table.
    if (event.sender != 0 || event.code < Deal || event.code > SeatChanged) return;
    std::vector<int> v;
    for (const auto& value : event.content) {
        // One value that is not an int32 discards the whole event, so the cases below can index
        // plain integers.
        if (!std::holds_alternative<int32_t>(value)) return;
        v.push_back(std::get<int32_t>(value));
    }
    // Each case calls this before it reads v. An event that is too short is logged and changes
    // nothing.
    auto need = [&](size_t n) {
        if (v.size() >= n) return true;
        TableLog::Write("ignored dealt-table event " + std::to_string(event.code) + " with " +
                        std::to_string(v.size()) + " values");
        return false;
    };
    switch (event.code) {
    case Deal:
        if (need(3)) ShowDeal(v);
        return;
    case TurnStarted:
        if (need(2) && turnManager) turnManager->ShowServerTurn(Place(v[0]), v[1], v[0] == mySeat_);
        return;
    case Picked:
        if (need(3)) ShowPick(v[0], v[1], v[2]);
        return;
    case Dropped:
        if (need(3)) ShowDrop(v[0], v[1], v[2] != 0);
        return;
    case TurnPassed:
        if (!need(1) || !controller) return;
        controller->ShowNotice(v[0] == mySeat_ ? TurnManager::kTimeOutPassText
                                               : "Time's up: " + SeatName(v[0]) + "'s turn passed.");
        return;
    case Refused:
        if (!need(2) || !controller) return;
        // No card came, so the flag that ShowPick raises for a granted pick is put down.
        if (v[0] == Pick) controller->isCardPicked = false;
        controller->ShowNotice(kRefusedText);
        // A drop already shows on the pile here: the server's cards again.
        if (v[0] == Drop) Request(Sync, {});
        return;
    case SeatChanged:
        if (!need(3) || !controller || v[0] == mySeat_) return;
        // The computer flag is tested before the away flag, so an event with both set reports the
        // takeover. With neither set the player has returned.
        controller->ShowNotice(v[1] ? "A computer plays for " + SeatName(v[0]) + " now."
                               : v[2] ? SeatName(v[0]) + " went away; the seat waits."
                                      : SeatName(v[0]) + " is back.");
        return;
    case HandShown: {
        // The seat indexes shown_ below, so it is checked against the table size first.
        if (!need(4) || v[0] < 0 || v[0] >= table_.seats) return;
        shown_.resize(static_cast<size_t>(table_.seats));
        Shown& s = shown_[v[0]];
        // Replaces what was held for the seat and starts with one empty group, so that
        // groups.back() is valid for the first card.
        s = Shown{v[1], v[2] != 0, v[3] != 0, {{}}};
        for (size_t i = 4; i < v.size(); ++i) {
            // A zero ends a group: ids 5, 6, 7, 0, 20, 21 give {5, 6, 7} and {20, 21}. Empty
            // groups from repeated or trailing zeros are skipped in ShowResult.
            if (v[i] == 0) s.groups.emplace_back();
            else s.groups.back().push_back(v[i]);
        }
        return;
    }
    case MatchOver:
        if (need(2)) ShowResult(v[0], v[1] != 0);
        return;
    default:
        return;
    }
}

// The values are the local seat, the wild rank, the open pile's top card, then the ids of the
// hand.
void DealtTableClient::ShowDeal(const std::vector<int>& v) {
    if (!cardManager) return;
    CardManager& table = *cardManager;
    mySeat_ = v[0];
    wildRank_ = v[1];
    // A table without jokers gets -1 as its wild rank, whatever the server sent. The rules are set
    // before ValidateGroups judges the row at the end.
    table.rules = {table_.jokers, table_.jokers ? wildRank_ : -1};
    if (wildText) {
        static const char* const kRanks[] = {"Aces", "Twos", "Threes", "Fours", "Fives", "Sixes", "Sevens",
                                             "Eights", "Nines", "Tens", "Jacks", "Queens", "Kings"};
        const bool wild = table_.jokers && wildRank_ >= 0 && wildRank_ < 13;
        wildText->node().SetActive(table_.jokers);
        wildText->text = wild ? std::string("Jokers: ") + kRanks[wildRank_] + " are wild" : "Jokers";
    }
    // Destroy takes effect at the end of the frame, so the child count and indexes hold still
    // during this loop.
    if (Node* row = table.cardHolder.Get())
        for (int i = 0; i < row->ChildCount(); ++i) engine().Destroy(row->GetChild(i));
    table.playerHand.cards.clear();
    for (size_t i = 3; i < v.size(); ++i) {
        int rank = 0, suit = 0;
        if (!CardOf(v[i], rank, suit)) continue;
        // A card that the reference deck does not hold is left out of the hand.
        if (CardRef card = table.FindCardInDeckCopy(CardData::Rank(rank), CardData::Suit(suit)))
            table.playerHand.cards.push_back(card);
    }
    table.playerHand.DisplayCards(table.cardTemplate);
    // The open pile as it stands: its top card.
    if (Node* pile = table.dropCardArea.Get()) {
        for (int i = 0; i < pile->ChildCount(); ++i) engine().Destroy(pile->GetChild(i));
        int rank = 0, suit = 0;
        // An id that is no card, such as 0, leaves the pile without a new top.
        if (CardOf(v[2], rank, suit))
            if (CardView* top = PlayerHand::MakeCardView(table.cardTemplate, *pile)) {
                CardRef card = table.FindCardInDeckCopy(CardData::Rank(rank), CardData::Suit(suit));
                // Without a reference record the card back is drawn, but the view still carries
                // the true rank and suit.
                top->SetFromRaiseEvent(card ? card->cardImage : table.cardBack, CardData::Rank(rank), CardData::Suit(suit));
                top->IscardOnOpenDeck = true;
            }
    }
    table.ValidateGroups();
}

// For another seat, a pick from the closed pile needs no known card, while an open one does. The
// local player's own pick is shown only when its card is known, whichever pile it came from.
void DealtTableClient::ShowPick(int seat, int pile, int card) {
    if (!cardManager) return;
    CardManager& table = *cardManager;
    int rank = 0, suit = 0;
    const bool known = CardOf(card, rank, suit);
    if (seat != mySeat_) {
        if (pile == 0) table.PickedCardByOpponentFromClosDeck(Place(seat));
        else if (known) table.PickedCardByOpponentFromOpenDeck(rank, suit, Place(seat));
        return;
    }
    if (!known) return;
    // The open pile's top goes away here, because ShowLocalPick makes a new view for the row
    // instead of moving the old one.
    if (pile == 1) table.DestroyLastChild(table.dropCardArea.Get());
    if (controller) controller->isCardPicked = true;
    table.ShowLocalPick(rank, suit);
}

void DealtTableClient::ShowDrop(int seat, int card, bool byClock) {
    if (!cardManager) return;
    CardManager& table = *cardManager;
    int rank = 0, suit = 0;
    if (!CardOf(card, rank, suit)) return;
    if (seat != mySeat_) {
        if (byClock && controller)
            controller->ShowNotice("Time's up: " + SeatName(seat) + "'s picked card went to the open pile.");
        return table.DropCardByOpponent(rank, suit, Place(seat));
    }
    if (!byClock) return;  // the local drop is on the pile already
    // The clock dropped the picked card: it leaves the row for the pile.
    CardView* view = table.lastPickedCard.Get();
    // The last picked view is used only if it matches the server's card. Otherwise the row is
    // searched from its right end, so of two equal cards the rightmost goes; without a row the
    // index starts at -1 and the loop does not run.
    if (!view || int(view->cardRank) != rank || int(view->cardSuit) != suit) {
        view = nullptr;
        for (int i = table.cardHolder ? table.cardHolder->ChildCount() - 1 : -1; i >= 0 && !view; --i)
            if (auto* v = table.cardHolder->GetChild(i)->GetComponent<CardView>();
                v && int(v->cardRank) == rank && int(v->cardSuit) == suit)
                view = v;
    }
    if (view && table.dropCardArea) {
        Node& node = view->node();
        // The view itself moves to the pile, so offset, scale and the raised flag from the row are
        // reset, and it is marked as an open-pile card.
        node.SetParent(table.dropCardArea.Get());
        node.SetLocalPosition({0, 0});
        node.rect.localScale = {1, 1, 1};
        view->isCardUp = false;
        view->IscardOnOpenDeck = true;
        // The card has left the hand, so it must not be remembered as the last pick.
        table.lastPickedCard.Reset();
    }
    if (controller) controller->ShowNotice(TurnManager::kTimeOutDropText);
    // The row's children are read after the card has moved out, so the spacing pass works on what
    // remains.
    table.FindDoubleSpace(table.RowChildren());
}

void DealtTableClient::ShowResult(int declarer, bool valid) {
    if (!controller) return;
    const MeldRules::Table rules{table_.jokers, wildRank_};
    std::vector<TableResults::Row> rows;
    // Seats whose hand never arrived get an empty entry, shown with 0 points and no groups.
    shown_.resize(static_cast<size_t>(table_.seats));
    for (int place = 0; place < table_.seats; ++place) {
        // Rows follow place order, so the local player's comes first.
        const int seat = (place + mySeat_) % table_.seats;
        const Shown& s = shown_[seat];
        TableResults::Row row;
        row.name = SeatName(seat);
        for (const auto& ids : s.groups) {
            std::vector<MeldRules::Card> cards;
            for (int id : ids) {
                int rank = 0, suit = 0;
                if (CardOf(id, rank, suit)) cards.push_back({rank, suit});
            }
            if (cards.empty()) continue;
            // The verdict is taken before the cards are moved into the row, and both lists grow
            // together so that each verdict lines up with its group. Hands that were not declared
            // are not judged.
            row.verdicts.push_back(s.declared ? MeldRules::JudgeGroup(cards, rules).reason : "Not declared");
            row.groups.push_back(std::move(cards));
        }
        row.caption = std::to_string(s.points) + " points";
        rows.push_back(std::move(row));
    }
    const bool mine = declarer == mySeat_;
    // The local player wins by a valid declaration of their own (true == true) or by another
    // seat's invalid one (false == false). The two mixed cases are losses.
    controller->ShowJudgedResult(mine == valid, rows);
}
