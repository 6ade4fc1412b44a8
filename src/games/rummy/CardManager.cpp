/*
 * Runs one player's side of the rummy table: it draws and deals from a live deck, lets the player
 * drag and group cards in a row, judges the groups, and shows the other seats' moves as flying
 * cards. Local moves go out as room events or through request hooks; incoming moves are checked
 * before they change the scene. Live decks on different devices are matched by position, so a draw
 * is announced and then erased locally. Grouping is read from the row's children, where separator
 * nodes mark the ends of groups, and the win flag is recomputed from them.
 */
#include "games/rummy/CardManager.h"

#include "games/rummy/CardView.h"
#include "games/rummy/RummyEvents.h"
#include "games/rummy/TableLog.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/TaskScheduler.h"
#include "platform/std/Random.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <string>

using platform::Node;
using platform::RoomPayload;
using platform::RoomReceivers;
using platform::RoomValue;

namespace {

enum class Kind { Int, Bool };

// True when the content is exactly the listed kinds, in order.
bool Shaped(const RoomPayload& content, std::initializer_list<Kind> kinds) {
    // The sizes must match before the loop, which reads one value of the content for each listed
    // kind.
    if (content.size() != kinds.size()) return false;
    size_t i = 0;
    for (Kind k : kinds) {
        // Anything that is not an int32_t passes as Bool.
        bool isInt = std::holds_alternative<int32_t>(content[i++]);
        if (isInt != (k == Kind::Int)) return false;
    }
    return true;
}

// Call only after Shaped has accepted the content: std::get throws when the value holds another
// type.
int32_t IntAt(const RoomPayload& content, size_t i) { return std::get<int32_t>(content[i]); }

} // namespace

// ---- lifecycle ---------------------------------------------------------------

void CardManager::Awake() { instance = this; }

void CardManager::OnDestroy() {
    // Another manager may have taken over the static instance in its Awake, so the handle is
    // cleared only while it still points here.
    if (instance.Get() == this) instance.Reset();
}

platform::RoomService* CardManager::Rooms() const { return engine().services().rooms; }

void CardManager::OnEnable() {
    platform::RoomService* rooms = Rooms();
    if (!rooms) return;
    // Keeps the service that was subscribed to, so that OnDisable undoes both registrations on
    // that same object, and does nothing when there was no service. The callbacks hold a handle
    // and do nothing once the component is gone.
    listening_ = rooms;
    platform::Handle<CardManager> self(this);
    eventSubscription_ = rooms->eventReceived.Subscribe([self](const platform::RoomEvent& event) {
        if (self) self->NetworkingClient_EventReceived(event);
    });
    rooms->RegisterObject(kNetworkObjectId, [self](const platform::RemoteCall& call) {
        if (self) self->OnRemoteCall(call);
    });
}

void CardManager::OnDisable() {
    if (!listening_) return;
    listening_->eventReceived.Unsubscribe(eventSubscription_);
    listening_->UnregisterObject(kNetworkObjectId);
    listening_ = nullptr;
}

void CardManager::Start() {
    // The opening deal: the master client deals on every device, unless the
    // server deals the room's table.
    platform::RoomService* rooms = Rooms();
    // Only the master client gets past this line, so the deal is called once for the room; sending
    // it to All makes it run here too.
    if (!rooms || !rooms->IsMasterClient() || rooms->CurrentTable()) return;
    rooms->Call(kNetworkObjectId, "TestCardDeals", {}, RoomReceivers::All);
    Raise(RummyEvents::DealCard, {int32_t{LocalPlayerIndex()}}, RoomReceivers::Others);
}

int CardManager::LocalPlayerIndex() const {
    platform::RoomService* rooms = Rooms();
    if (!rooms) return -1;
    // PlayerIndex counts from 1, so -1 can stand for a missing service or an unset property.
    return platform::IntProperty(rooms->LocalPlayer().customProperties, "PlayerIndex").value_or(-1);
}

bool CardManager::Raise(uint8_t code, const RoomPayload& content, RoomReceivers receivers) {
    platform::RoomService* rooms = Rooms();
    // Outside a room nothing is sent and the result is false.
    return rooms && rooms->InRoom() && rooms->RaiseEvent(code, content, receivers);
}

void CardManager::OnRemoteCall(const platform::RemoteCall& call) {
    // Calls arrive by name, so these strings must match the ones passed to rooms->Call, spelling
    // included.
    if (call.method == "TestCardDeals" && call.args.empty()) {
        TestCardDeals();
    } else if (call.method == "RemoveFromOtherPLayer" && Shaped(call.args, {Kind::Int})) {
        RemoveFromOtherPLayer(IntAt(call.args, 0));
    } else {
        TableLog::Write("ignored remote call '" + call.method + "' with " + std::to_string(call.args.size()) +
                        " arguments");
    }
}

// ---- decks -------------------------------------------------------------------

CardRef CardManager::Draw() {
    // Draw chooses a card but leaves it in the live deck. The caller must follow with
    // RemoveCardFromDeck, or this device keeps a card that the others have erased.
    int n = static_cast<int>(cardDeck.cards.size());
    if (n == 0) return nullptr;
    int r = engine().Rng().Next(n);
    // The others receive the position and not the card, so the live decks must have the same
    // order. In a full Standard() deck position 13 is the Ace of Diamonds; once a card below it is
    // erased, the same position is the Two of Diamonds.
    if (platform::RoomService* rooms = Rooms(); rooms && rooms->InRoom())
        rooms->Call(kNetworkObjectId, "RemoveFromOtherPLayer", {int32_t{r}}, RoomReceivers::Others);
    return cardDeck.cards[r];
}

CardRef CardManager::GetRandomCardFromDeck() { return Draw(); }

CardRef CardManager::GetRandomCardFromDeckForBot() { return Draw(); }

void CardManager::RemoveCardFromDeck(const CardRef& card) {
    // CardRef compares by pointer, so this finds the very record that was drawn and not just an
    // equal rank and suit. A card that is already gone changes nothing.
    auto it = std::find(cardDeck.cards.begin(), cardDeck.cards.end(), card);
    if (it != cardDeck.cards.end()) cardDeck.cards.erase(it);
}

void CardManager::RemoveFromOtherPLayer(int index) {
    // The index was chosen on another device, so it is measured against this deck as it is now;
    // erasing at or past the end would be undefined behaviour.
    if (index < 0 || index >= static_cast<int>(cardDeck.cards.size())) {
        TableLog::Write("ignored removal of position " + std::to_string(index) + " from a live deck of " +
                        std::to_string(cardDeck.cards.size()));
        return;
    }
    cardDeck.cards.erase(cardDeck.cards.begin() + index);
}

void CardManager::DealCardsToPlayer(int numberOfCards) {
    // Each card is erased before the next draw, so that draw cannot pick the same entry. An empty
    // deck ends the deal early with a shorter hand.
    for (int i = 0; i < numberOfCards; ++i) {
        CardRef card = GetRandomCardFromDeck();
        if (!card) return;
        playerHand.cards.push_back(card);
        RemoveCardFromDeck(card);
    }
}

// Searches the reference copy because the live deck loses its cards as they are drawn. The result
// is null for a card the copy does not hold.
CardRef CardManager::FindCardInDeckCopy(Rank rank, Suit suit) const {
    for (const auto& card : cardDeckCopy.cards)
        if (card->cardRank == rank && card->cardSuit == suit) return card;
    return nullptr;
}

// Copies the pointers and not the records, so comparison by identity still works after a refill.
// It also restores the reference order that the positions sent by Draw rely on.
void CardManager::RefillDeck() { cardDeck.cards = cardDeckCopy.cards; }

// Null covers both a seat outside the slots and a slot with no hand yet. The slot keeps ownership,
// so the pointer is no longer valid once CreateBotHand replaces the hand.
BotHand* CardManager::GetBotHand(int seatIndex) const {
    if (seatIndex < 0 || seatIndex >= kBotSlots) return nullptr;
    return botHand[seatIndex].get();
}

void CardManager::CreateBotHand(int seatIndex) {
    if (seatIndex < 0 || seatIndex >= kBotSlots) return;
    botHand[seatIndex] = std::make_unique<BotHand>();
}

// ---- grouping and validation ---------------------------------------------------

bool CardManager::IsSeparator(const Node& child) { return child.GetComponent<platform::LayoutElement>() != nullptr; }

std::vector<Node*> CardManager::RowChildren() const {
    std::vector<Node*> children;
    if (!cardHolder) return children;
    for (int i = 0; i < cardHolder->ChildCount(); ++i) children.push_back(cardHolder->GetChild(i));
    return children;
}

// Brings the raised cards to the front of the row and closes them off with a separator. The stable
// partition keeps the order among the raised cards and among the rest, which matters because a
// sequence is judged in row order.
void CardManager::GroupSelectedCards() {
    if (!cardHolder) return;
    Node& row = *cardHolder;
    std::vector<Node*> sorted = RowChildren();
    auto raised = [](Node* child) {
        if (IsSeparator(*child)) return false;
        auto* view = child->GetComponent<CardView>();
        return view && view->isCardUp;
    };
    std::stable_partition(sorted.begin(), sorted.end(), raised);
    for (size_t i = 0; i < sorted.size(); ++i) sorted[i]->SetSiblingIndex(static_cast<int>(i));
    int raisedCount = static_cast<int>(std::count_if(sorted.begin(), sorted.end(), raised));
    if (raisedCount == 0) return;

    // With three cards raised they hold positions 0 to 2, so p is 2 and the separator goes to
    // position 3 under the name "Space 3".
    int p = raisedCount - 1;
    if (separatorTemplate) {
        Node* separator = engine().Build([&] { return separatorTemplate(row); });
        if (separator) {
            separator->SetSiblingIndex(p + 1);
            separator->SetName("Space " + std::to_string(p + 1));
        }
    }
    // The list was read before the separator was built and does not contain it. ValidateGroups
    // reads the row itself, so the new separator does count there.
    FindDoubleSpace(sorted);
    for (Node* child : sorted)
        if (auto* view = child->GetComponent<CardView>()) view->isCardUp = false;
    if (horizontalLayout) horizontalLayout->SetEnabled(true);
    if (sizeFitter) sizeFitter->SetEnabled(true);
}

// Tidies the separators after a change to the row, then recounts the groups. A separator at either
// end of the list divides nothing and is destroyed.
void CardManager::FindDoubleSpace(const std::vector<Node*>& children) {
    if (!children.empty()) {
        if (IsSeparator(*children.front())) engine().Destroy(children.front());
        if (IsSeparator(*children.back())) engine().Destroy(children.back());
    }
    for (size_t i = 0; i + 1 < children.size(); ++i) {
        Node* first = children[i];
        Node* second = children[i + 1];
        // The list may be older than the row, so being neighbours in it is not enough: both
        // separators must still share a parent and sit at consecutive positions. One such pair is
        // handled per call.
        if (IsSeparator(*first) && IsSeparator(*second) && first->Parent() == second->Parent() &&
            second->GetSiblingIndex() == first->GetSiblingIndex() + 1) {
            engine().Destroy(second);
            break;
        }
    }
    DeleteLastLayoutElement();
    ValidateGroups();
}

void CardManager::DeleteLastLayoutElement() {
    if (!cardHolder) return;
    int separators = 0;
    for (int i = 0; i < cardHolder->ChildCount(); ++i) {
        Node* child = cardHolder->GetChild(i);
        // Counts from the left and stops at the fifth separator, so one call destroys one at most.
        if (IsSeparator(*child) && ++separators == 5) {
            engine().Destroy(child);
            return;
        }
    }
}

// Only the cards of RowGroups are used here; its messages are dropped and JudgeHand weighs the
// whole hand under the table's rules.
MeldRules::Hand CardManager::JudgeRow() const {
    std::vector<std::vector<MeldRules::Card>> groups;
    for (const RowGroup& g : RowGroups()) groups.push_back(g.cards);
    return MeldRules::JudgeHand(groups, rules);
}

// Recounts sets and sequences from the row and updates UserCanWin. With jokers MeldRules judges
// the hand as a whole; otherwise each group goes through IsGroupValid, and winning needs exactly
// setCount sets and sequenceCount sequences.
void CardManager::ValidateGroups() {
    if (rules.jokers) {
        const MeldRules::Hand hand = JudgeRow();
        validSets = validSequences = 0;
        for (const auto& g : hand.groups) {
            validSets += g.kind == MeldRules::Kind::Set;
            validSequences += g.IsSequence();
        }
        if (SetcounTxt) SetcounTxt->text = "Set " + std::to_string(validSets);
        if (SequenceCountxt) SequenceCountxt->text = "Sequence " + std::to_string(validSequences);
        UserCanWin = hand.valid;
        return;
    }
    int sets = 0, sequences = 0, seen = 0, last = 0;
    // The counts depend on these exact texts, which IsGroupValid returns and RowPoints compares as
    // well; a change to one must be made in all three.
    auto count = [&](const ValidationResult& result) {
        if (result.message == "ValidSet") ++sets;
        else if (result.message == "ValidSequence") ++sequences;
    };
    std::vector<const CardView*> group;
    int n = cardHolder ? cardHolder->ChildCount() : 0;
    // Each separator closes the group on its left, which is collected backwards to the previous
    // separator or the start of the row. Two separators side by side give an empty group, which
    // fails the size test and counts for nothing.
    for (int p = 0; p < n; ++p) {
        if (!IsSeparator(*cardHolder->GetChild(p))) continue;
        group.clear();
        for (int q = p - 1; q >= 0; --q) {
            Node* child = cardHolder->GetChild(q);
            if (IsSeparator(*child)) break;
            if (auto* view = child->GetComponent<CardView>()) group.push_back(view);
        }
        seen += static_cast<int>(group.size());
        count(IsGroupValid(group));
        last = p;
    }
    // No separator follows the last group, so it is judged only when 9 or 10 cards lie before it.
    // Thirteen cards split 3-3-3-4 have 9 there and 4-3-3-3 have 10; both leave a last group of a
    // permitted size. Without separators seen stays 0 and nothing is judged.
    if (seen == 9 || seen == 10) {
        group.clear();
        for (int q = last + 1; q < n; ++q)
            if (auto* view = cardHolder->GetChild(q)->GetComponent<CardView>()) group.push_back(view);
        count(IsGroupValid(group));
    }
    validSets = sets;
    validSequences = sequences;
    if (SetcounTxt) SetcounTxt->text = "Set " + std::to_string(sets);
    if (SequenceCountxt) SequenceCountxt->text = "Sequence " + std::to_string(sequences);
    UserCanWin = sets == setCount && sequences == sequenceCount;
}

// Makes the same walk as ValidateGroups but returns the cards and verdict of each group and skips
// empty ones. Both must keep the same 9-or-10 rule for the last group, or the messages and the
// counts would disagree.
std::vector<CardManager::RowGroup> CardManager::RowGroups() const {
    std::vector<RowGroup> groups;
    if (!cardHolder) return groups;
    auto cardOf = [](const CardView& v) {
        return MeldRules::Card{static_cast<int>(v.cardRank), static_cast<int>(v.cardSuit)};
    };
    // Starting last at -1 lets a row without separators come out as one group that begins at
    // position 0.
    int seen = 0, last = -1;
    std::vector<const CardView*> group;
    const int n = cardHolder->ChildCount();
    for (int p = 0; p < n; ++p) {
        if (!IsSeparator(*cardHolder->GetChild(p))) continue;
        group.clear();
        for (int q = p - 1; q >= 0; --q) {
            Node* child = cardHolder->GetChild(q);
            if (IsSeparator(*child)) break;
            if (auto* view = child->GetComponent<CardView>()) group.push_back(view);
        }
        seen += static_cast<int>(group.size());
        last = p;
        if (group.empty()) continue;
        RowGroup g{{}, IsGroupValid(group).message};
        // The walk collected the cards from right to left, so reading them in reverse restores the
        // order of the row.
        for (auto it = group.rbegin(); it != group.rend(); ++it) g.cards.push_back(cardOf(**it));
        groups.push_back(std::move(g));
    }
    group.clear();
    for (int q = last + 1; q < n; ++q)
        if (auto* view = cardHolder->GetChild(q)->GetComponent<CardView>()) group.push_back(view);
    if (!group.empty()) {
        RowGroup g{{}, seen == 9 || seen == 10 ? IsGroupValid(group).message : "Not grouped."};
        for (const CardView* view : group) g.cards.push_back(cardOf(*view));
        groups.push_back(std::move(g));
    }
    // A table with jokers judges every group, the last one too.
    if (rules.jokers)
        for (RowGroup& g : groups) g.message = MeldRules::JudgeGroup(g.cards, rules).reason;
    return groups;
}

int CardManager::RowPoints() const {
    if (rules.jokers) return JudgeRow().points;
    std::vector<std::vector<MeldRules::Card>> cards;
    std::vector<MeldRules::Group> judged;
    for (const RowGroup& g : RowGroups()) {
        cards.push_back(g.cards);
        // The verdict texts are turned back into kinds for MeldRules. Any other text, "Not
        // grouped." included, becomes Invalid.
        MeldRules::Kind kind = g.message == "ValidSet"        ? MeldRules::Kind::Set
                               : g.message == "ValidSequence" ? MeldRules::Kind::Sequence
                                                              : MeldRules::Kind::Invalid;
        judged.push_back({kind, g.message});
    }
    return MeldRules::Points(cards, judged, {});
}

// Judges a group by its distinct suits and ranks. The Sevens of Hearts, Clubs and Spades give
// three suits and one rank, which is a set; one suit leads to the sequence test, and two suits
// always fail.
ValidationResult CardManager::IsGroupValid(const std::vector<const CardView*>& group) {
    // The size test also keeps the four-entry arrays below within bounds.
    if (group.size() != 3 && group.size() != 4) return {false, "Invalid group size."};
    Suit suits[4];
    Rank ranks[4];
    int suitCount = 0, rankCount = 0;
    for (const CardView* card : group) {
        if (std::find(suits, suits + suitCount, card->cardSuit) == suits + suitCount) suits[suitCount++] = card->cardSuit;
        if (std::find(ranks, ranks + rankCount, card->cardRank) == ranks + rankCount) ranks[rankCount++] = card->cardRank;
    }
    if (suitCount >= 3) {
        if (rankCount == 1) return {true, "ValidSet"};
        return {false, "Invalid group."};
    }
    if (suitCount == 1) {
        for (int i = 1; i < rankCount; ++i) {
            // Steps of either sign are accepted because a group before a separator arrives from
            // right to left: Five, Six, Seven is read as Seven, Six, Five with steps of -1. The
            // Ace is 0 and the King 12, so King to Ace is a step of -12 and fails.
            int step = static_cast<int>(ranks[i]) - static_cast<int>(ranks[i - 1]);
            if (step != 1 && step != -1) return {false, "Invalid sequence."};
        }
        return {true, "ValidSequence"};
    }
    return {false, "Invalid group."};
}

void CardManager::ArrangeCardsInSubsets() {
    if (horizontalLayout) horizontalLayout->SetEnabled(false);
    AddSpaceBetweenSets(horizontalLayout.Get());
    AddSpaceBetweenSets(horizontalLayout.Get());
    if (horizontalLayout) horizontalLayout->SetEnabled(true);
}

void CardManager::AddSpaceBetweenSets(platform::LayoutGroup*) {
    if (!cardHolder) return;
    auto* element = cardHolder->GetComponent<platform::LayoutElement>();
    if (!element) element = cardHolder->AddComponent<platform::LayoutElement>();
    // A negative width counts as 0 before the addition: from -1, the two calls in
    // ArrangeCardsInSubsets give 500 and then 1000. The width grows again each time that method
    // runs.
    element->preferredWidth = std::max(element->preferredWidth, 0.f) + 500;
}

// ---- table moves ---------------------------------------------------------------

bool CardManager::ValidCard(int rank, int suit, const char* what) {
    // Callers cast these numbers to enums, and some come from other devices, so the range is
    // tested first: ranks 0 to 12 and suits 0 to 4 pass.
    if (CardData::ValidRank(rank) && CardData::ValidSuit(suit)) return true;
    TableLog::Write(std::string("ignored ") + what + " with rank " + std::to_string(rank) + " and suit " +
                    std::to_string(suit));
    return false;
}

Node* CardManager::SeatOrLog(int seatIndex, const char* what) const {
    Node* seat = controller.Seat(seatIndex);
    if (!seat) TableLog::Write(std::string("ignored ") + what + " for seat " + std::to_string(seatIndex));
    return seat;
}

// Builds the placeholder on first use and returns the same node while it lives. Null means there
// was no template, no parent or no node built, so callers must test the result.
Node* CardManager::GetDummyCard() {
    if (!dummyCard_ && dummyCardTemplate) {
        Node* parent = parentHolder ? parentHolder.Get() : cardHolder.Get();
        if (!parent) return nullptr;
        Node* dummy = engine().Build([&] { return dummyCardTemplate(*parent); });
        if (dummy) {
            dummy->SetName("DummyCard");
            dummy->SetActive(false);
        }
        dummyCard_ = dummy;
    }
    return dummyCard_.Get();
}

void CardManager::ParkDummyCard() {
    Node* dummy = GetDummyCard();
    if (!dummy) return;
    dummy->SetActive(false);
    // Hiding the placeholder does not take it out of the row's child list, so it is also moved to
    // parentHolder when there is one.
    if (parentHolder) dummy->SetParent(parentHolder.Get());
}

CardView* CardManager::NewCardView(Node& parent, const Template& from) {
    return PlayerHand::MakeCardView(from, parent);
}

void CardManager::ShowFace(CardView& view, Rank rank, Suit suit) {
    if (CardRef card = FindCardInDeckCopy(rank, suit)) {
        view.SetFromRaiseEvent(card->cardImage, rank, suit);
        return;
    }
    TableLog::Write("no card of rank " + std::to_string(static_cast<int>(rank)) + " and suit " +
                    std::to_string(static_cast<int>(suit)) + " in the reference deck; showing the back");
    // The back replaces only the picture: the view is still given the rank and suit.
    view.SetFromRaiseEvent(cardBack, rank, suit);
}

void CardManager::SetLastPickedCard(Node* card) {
    if (!card) return;
    lastPickedCard = card->GetComponent<CardView>();
}

// Builds the picked card as a child of the row straight away, so it counts in grouping even before
// it lands. The size fitter stays off during the flight and is turned on again at the end.
void CardManager::ShowLocalPick(int rank, int suit) {
    ParkDummyCard();
    if (!cardHolder) return;
    CardView* view = NewCardView(*cardHolder, cardTemplate);
    if (!view) return;
    ShowFace(*view, static_cast<Rank>(rank), static_cast<Suit>(suit));
    SetLastPickedCard(&view->node());
    if (horizontalLayout) horizontalLayout->SetEnabled(true);
    if (sizeFitter) sizeFitter->SetEnabled(false);
    platform::Handle<Node> card(&view->node());
    platform::Handle<CardManager> self(this);
    engine()
        .Tweens()
        .Move(view->node(), cardHolder->Position(), kFlightSeconds)
        .SetEase(platform::Ease::OutQuad)
        .OnComplete([card, self] {
            // The card, the manager or the row may be gone by the time the flight ends, so all
            // three are tested before use.
            if (!card || !self || !self->cardHolder) return;
            if (card->Parent() != self->cardHolder.Get()) card->SetParent(self->cardHolder.Get());
            card->rect.localScale = {1, 1, 1};
            if (self->sizeFitter) self->sizeFitter->SetEnabled(true);
        });
}

// Takes a card from the closed pile in one of two ways: when requestPick is set the choice is left
// to the server, otherwise this device draws from its own live deck.
void CardManager::PickMe() {
    TurnFlags* flags = controller.Turn();
    if (!flags) return;
    TurnFlags& turn = *flags;
    if (requestPick) {
        // The server answers with the card, or refuses.
        if (turn.isMyTurn && !turn.isCardPicked) {
            // Set before the request goes out, so a second call while the answer is on its way
            // asks for nothing.
            turn.isCardPicked = true;
            requestPick(0);
        }
        return;
    }
    if (turn.isMyTurn && !turn.isCardPicked) {
        // An empty deck yields no card and leaves isCardPicked false.
        if (CardRef card = GetRandomCardFromDeck()) {
            turn.isCardPicked = true;
            PickedCardByMeFromCloseDeck(static_cast<int>(card->cardRank), static_cast<int>(card->cardSuit));
            RemoveCardFromDeck(card);
        }
    }
    if (turn.isCardPicked && turn.isCardDroped) turn.isMyTurn = false;
    // Tested after the removal above, so taking the last card reports the empty pile within the
    // same call.
    if (cardDeck.cards.empty()) {
        controller.ClosedPileEmpty();
        Raise(RummyEvents::EmptyCloseDeck, {int32_t{LocalPlayerIndex()}}, RoomReceivers::Others);
    }
}

void CardManager::PickedCardByMeFromCloseDeck(int rank, int suit) {
    if (!ValidCard(rank, suit, "closed-pile pick")) return;
    ShowLocalPick(rank, suit);
    // The event names the player but not the card, so the other devices can show only a back.
    Raise(RummyEvents::PickCardCloseDeck, {int32_t{LocalPlayerIndex()}}, RoomReceivers::Others);
}

void CardManager::PickedCardByMeFromOpenDeck(int rank, int suit) {
    if (!ValidCard(rank, suit, "open-pile pick")) return;
    ShowLocalPick(rank, suit);
    // The input code passes the open pile's card as the selected card.
    int32_t takenRank = rank, takenSuit = suit;
    bool onOpenPile = true;
    // A selected card's own rank and suit are sent in place of the arguments. The receiver's shape
    // check relies on the order rank, suit, PlayerIndex, flag.
    if (CardView* taken = selectedCard.Get()) {
        takenRank = static_cast<int32_t>(taken->cardRank);
        takenSuit = static_cast<int32_t>(taken->cardSuit);
        onOpenPile = taken->IscardOnOpenDeck;
    }
    Raise(RummyEvents::PickCardOpenDeck, {takenRank, takenSuit, int32_t{LocalPlayerIndex()}, onOpenPile},
          RoomReceivers::Others);
}

void CardManager::DropZone(Node* dropTarget) {
    if (!dropTarget) return;
    CardView* card = selectedCard.Get();
    if (!card) return;
    Node& node = card->node();
    // A card still flying into the row lands there first, so its flight
    // cannot pull it back off the pile.
    engine().Tweens().StopAll(node, true);
    node.SetParent(dropTarget);
    node.SetLocalPosition({0, 0});
    node.rect.localScale = {1, 1, 1};
    // With a server hook set, the hook is called in place of raising the room event.
    if (requestDrop) return requestDrop(*card);
    Raise(RummyEvents::DropCard,
          {static_cast<int32_t>(card->cardRank), static_cast<int32_t>(card->cardSuit), int32_t{LocalPlayerIndex()}},
          RoomReceivers::Others);
}

void CardManager::AutoDropCard() {
    // Only a card picked in the turn that is ending is dropped; an earlier
    // turn's pick that the player kept stays in the hand.
    if (TurnFlags* turn = controller.Turn(); turn && !turn->isCardPicked) return;
    // The handle reads as null if the card has been destroyed since it was picked.
    CardView* card = lastPickedCard.Get();
    if (!card || !dropCardArea) return;
    Node& node = card->node();
    engine().Tweens().StopAll(node, true);
    node.SetParent(dropCardArea.Get());
    node.SetLocalPosition({0, 0});
    node.rect.localScale = {1, 1, 1};
    card->isCardUp = false;
    card->IscardOnOpenDeck = true;
    Raise(RummyEvents::DropCard,
          {static_cast<int32_t>(card->cardRank), static_cast<int32_t>(card->cardSuit), int32_t{LocalPlayerIndex()}},
          RoomReceivers::Others);
    // Forgets the card, so a further call cannot drop it again.
    lastPickedCard.Reset();
}

// ---- hand input -------------------------------------------------------------------

namespace {

CardView* ViewAt(const Node& row, int index) {
    // Null stands for a position outside the row as well as for a child without a CardView; in
    // both cases the drag has no neighbour to swap with on that side.
    if (index < 0 || index >= row.ChildCount()) return nullptr;
    return row.GetChild(index)->GetComponent<CardView>();
}

} // namespace

// Lifts a card out of the row for dragging. The dummy takes its position first, so the neighbours
// keep theirs: with a parentHolder, lifting the card at 4 leaves the dummy at 4, previousCard at 3
// and nextCard at 5. The old position is stored on the card, for OnCardRelease to use if the card
// has to go back.
void CardManager::SelectCard(CardView* card) {
    if (!card || !cardHolder) return;
    Node& row = *cardHolder;
    Node& node = card->node();
    if (node.Parent() != &row) return;
    selectedCard = card;
    const int i = node.GetSiblingIndex();
    card->SetChildIndex(i);
    if (Node* dummy = GetDummyCard()) {
        dummy->SetActive(true);
        if (dummy->Parent() != &row) dummy->SetParent(&row);
        dummy->SetSiblingIndex(i);
        // It takes the card's place until the row is laid out again.
        dummy->SetPosition(node.Position());
    }
    node.SetParent(parentHolder ? parentHolder.Get() : &row, true);
    childCount = row.ChildCount();
    nextCard = i + 1 < childCount ? ViewAt(row, i + 1) : nullptr;
    previousCard = i >= 1 ? ViewAt(row, i - 1) : nullptr;
}

void CardManager::MoveSelectedCard(platform::Vec2 pointer) {
    CardView* card = selectedCard.Get();
    if (!card) return;
    // The position is set first because both checks compare against it. Each check passes one
    // neighbour at most per call.
    card->node().SetPosition({pointer.x, pointer.y, 0});
    CheckWithNextCard();
    CheckWithPreviousCard();
}

void CardManager::CheckWithNextCard() {
    CardView* card = selectedCard.Get();
    CardView* next = nextCard.Get();
    Node* dummy = dummyCard_.Get();
    if (!card || !next || !dummy || !cardHolder || next->node().Parent() != cardHolder.Get()) return;
    // The dragged card must be strictly to the right; an equal x swaps in neither check, so
    // resting level with a neighbour does not make the two flip back and forth.
    if (card->node().Position().x <= next->node().Position().x) return;
    // Read before the moves, which change it. With the dummy at 4 and the next card at 5, the two
    // trade places, the passed card becomes previousCard and position 6 supplies the new nextCard.
    // Swaps do not alter the number of children, so childCount still holds.
    const int j = next->node().GetSiblingIndex();
    next->node().SetSiblingIndex(dummy->GetSiblingIndex());
    dummy->SetSiblingIndex(j);
    previousCard = next;
    nextCard = j + 1 < childCount ? ViewAt(*cardHolder, j + 1) : nullptr;
}

void CardManager::CheckWithPreviousCard() {
    CardView* card = selectedCard.Get();
    CardView* previous = previousCard.Get();
    Node* dummy = dummyCard_.Get();
    if (!card || !previous || !dummy || !cardHolder || previous->node().Parent() != cardHolder.Get()) return;
    if (card->node().Position().x >= previous->node().Position().x) return;
    // The same trade towards the left: with the dummy at 5 and the previous card at 4, the dummy
    // ends at 4, the passed card becomes nextCard and position 3 supplies the new previousCard.
    const int j = previous->node().GetSiblingIndex();
    previous->node().SetSiblingIndex(dummy->GetSiblingIndex());
    dummy->SetSiblingIndex(j);
    nextCard = previous;
    previousCard = j >= 1 ? ViewAt(*cardHolder, j - 1) : nullptr;
}

void CardManager::OnCardRelease(Node* dropTarget) {
    if (CardView* card = selectedCard.Get(); card && cardHolder) {
        Node& node = card->node();
        Node& row = *cardHolder;
        Node* dummy = GetDummyCard();
        if (dummy) dummy->SetActive(false);
        node.SetParent(&row, true);
        // Height alone decides: a card more than kReturnDistance above or below the dummy goes
        // back to the index stored by SelectCard, and a closer one takes the dummy's place.
        const bool farOff = dummy && std::abs(node.Position().y - dummy->Position().y) > kReturnDistance;
        if (!dummy || farOff) {
            // The dummy leaves the row before the stored index is applied, because as an extra
            // child it could shift the card by one. In the other branch its index is needed first,
            // so it leaves afterwards.
            if (dummy && parentHolder) dummy->SetParent(parentHolder.Get());
            node.SetSiblingIndex(card->ChildIndex());
        } else {
            node.SetSiblingIndex(dummy->GetSiblingIndex());
            if (parentHolder) dummy->SetParent(parentHolder.Get());
        }
        // A null target leaves the card in the row. DropZone reads selectedCard, so the selection
        // may be cleared only after this call.
        DropZone(dropTarget);
        node.rect.localScale = {1, 1, 1};
        selectedCard.Reset();
        previousCard.Reset();
        nextCard.Reset();
    }
    // Runs even when no card was selected, so separators and counts are refreshed at each release.
    FindDoubleSpace(RowChildren());
}

CardView* CardManager::TopOfOpenPile() const {
    if (!dropCardArea) return nullptr;
    for (int i = dropCardArea->ChildCount() - 1; i >= 0; --i) {
        Node* child = dropCardArea->GetChild(i);
        if (child->IsDestroyed()) continue;
        // Only the topmost child still in play is considered: if it has no CardView the result is
        // null, and the cards below are not tried.
        return child->GetComponent<CardView>();
    }
    return nullptr;
}

void CardManager::DestroyLastChild(Node* pile) {
    if (!pile) return;
    // A card already removed this frame is still a child until the frame
    // ends; the top card is the last one still in play.
    for (int i = pile->ChildCount() - 1; i >= 0; --i) {
        Node* child = pile->GetChild(i);
        if (child->IsDestroyed()) continue;
        engine().Destroy(child);
        return;
    }
}

// Shared ending for both kinds of pick by another seat: the node flies to the seat, shrinks there,
// stays for kShownAtSeatSeconds and is destroyed. The callbacks capture the engine and not the
// manager, so they do not depend on the manager still existing.
void CardManager::FlyToSeat(Node& card, Node& seat) {
    platform::Handle<Node> flying(&card);
    platform::Handle<Node> target(&seat);
    platform::Engine* eng = &engine();
    eng->Tweens()
        .Move(card, seat.Position(), kFlightSeconds)
        .SetEase(platform::Ease::OutQuad)
        .OnComplete([flying, target, eng] {
            if (!flying || !target) return;
            flying->SetParent(target.Get());
            flying->rect.anchoredPosition = {0, 0};
            flying->rect.localScale = {kSeatCardScale, kSeatCardScale, 1};
            // This tween is only a timer: its step function ignores the value, and the work is
            // done on completion.
            eng->Tweens().Value(*flying, 0, 1, kShownAtSeatSeconds, [](float) {}).OnComplete([flying, eng] {
                if (flying) eng->Destroy(flying.Get());
            });
        });
}

void CardManager::PickedCardByOpponentFromOpenDeck(int rank, int suit, int playerIndex) {
    if (!ValidCard(rank, suit, "open-pile pick by another seat")) return;
    Node* seat = SeatOrLog(playerIndex, "open-pile pick");
    if (!seat || !dropCardArea) return;
    ParkDummyCard();
    // The old top has to go before the new view is built, because the new view becomes the pile's
    // last child and would be the one destroyed.
    DestroyLastChild(dropCardArea.Get());
    CardView* view = NewCardView(*dropCardArea, cardTemplate);
    if (!view) return;
    view->node().rect.anchoredPosition = {0, 0};
    ShowFace(*view, static_cast<Rank>(rank), static_cast<Suit>(suit));
    FlyToSeat(view->node(), *seat);
}

// Only shows the move. The card itself leaves this device's live deck through the separate
// RemoveFromOtherPLayer call.
void CardManager::PickedCardByOpponentFromClosDeck(int playerIndex) {
    Node* seat = SeatOrLog(playerIndex, "closed-pile pick");
    if (!seat || !closeCardArea || !cardBackTemplate) return;
    ParkDummyCard();
    Node& pile = *closeCardArea;
    Node* back = engine().Build([&] { return cardBackTemplate(pile); });
    if (!back) return;
    back->rect.anchoredPosition = {0, 0};
    FlyToSeat(*back, *seat);
}

void CardManager::DropCardByOpponent(int rank, int suit, int playerIndex) {
    if (!ValidCard(rank, suit, "drop by another seat")) return;
    Node* seat = SeatOrLog(playerIndex, "drop");
    if (!seat || !dropCardArea) return;
    // The view starts as a child of the seat and joins the pile only on landing, so until then
    // TopOfOpenPile still gives the card beneath.
    CardView* view = NewCardView(*seat, cardTemplate);
    if (!view) return;
    view->node().rect.anchoredPosition = {0, 0};
    ShowFace(*view, static_cast<Rank>(rank), static_cast<Suit>(suit));
    view->IscardOnOpenDeck = true;
    platform::Handle<Node> card(&view->node());
    platform::Handle<Node> pile(dropCardArea);
    engine()
        .Tweens()
        .Move(view->node(), dropCardArea->Position(), kFlightSeconds)
        .SetEase(platform::Ease::OutQuad)
        .OnComplete([card, pile] {
            if (!card || !pile) return;
            card->SetParent(pile.Get());
            card->rect.anchoredPosition = {0, 0};
            card->rect.localScale = {1, 1, 1};
        });
}

// ---- the opening deal ------------------------------------------------------------

void CardManager::TestCardDeals() {
    int local = LocalPlayerIndex();
    // The second player's deal starts later, so the two hands are not drawn at the same moment;
    // the positions sent by Draw name the same card only while the live decks match. A device with
    // another PlayerIndex deals itself no hand here.
    if (local == 1) SpawnCard();
    else if (local == 2) Invoke("SpawnCard", kSecondPlayerDealDelay, [this] { SpawnCard(); });
    // The upper bound is exclusive: 2 and 4 would serve seats 2 and 3.
    for (int b = firstbotIndex; b < lastbotIndex; ++b) StartTask(AssignOneCardToBotAtStart(b));
}

void CardManager::SpawnCard() {
    // Destroyed children keep their positions until the frame ends, so the loop reaches each of
    // them without skipping.
    if (cardHolder)
        for (int i = 0; i < cardHolder->ChildCount(); ++i) engine().Destroy(cardHolder->GetChild(i));
    // The hand holds this deal only, also when a table deals a second time.
    playerHand.cards.clear();
    DealCardsToPlayer(kCardsPerHand);
    playerHand.DisplayCards(cardTemplate);
}

platform::Task<> CardManager::AssignOneCardToBotAtStart(int botindex) {
    co_await platform::WaitSeconds(kBotFirstCardDelay);
    // Looked up after the wait, so a hand created or replaced during the delay is the one that
    // gets the card. Without a hand nothing is drawn and the deck is unchanged.
    BotHand* hand = GetBotHand(botindex);
    if (!hand) {
        TableLog::Write("no hand for computer seat " + std::to_string(botindex) + " at the deal");
        co_return;
    }
    CardRef card = GetRandomCardFromDeckForBot();
    if (!card) co_return;
    hand->cards.push_back(card);
    RemoveCardFromDeck(card);
}

// ---- room events -------------------------------------------------------------------

int CardManager::SenderPlayerIndex(const platform::RoomEvent& event) const {
    // Turns the sender's actor number into the PlayerIndex held in that player's properties. The
    // result is -1 when the sender is not among the room's players or has no such property.
    platform::RoomService* rooms = Rooms();
    if (!rooms) return -1;
    for (const auto& player : rooms->Players())
        if (player.actorNumber == event.sender)
            return platform::IntProperty(player.customProperties, "PlayerIndex").value_or(-1);
    return -1;
}

// A person's move goes through three steps in a fixed order: shape, sender, then the move itself.
// The shape must come first because the sender check already reads a value from the content.
void CardManager::NetworkingClient_EventReceived(const platform::RoomEvent& event) {
    const RoomPayload& c = event.content;
    auto bad = [&] {
        TableLog::Write("ignored room event " + std::to_string(event.code) + " with " + std::to_string(c.size()) +
                        " values of the wrong shape");
    };
    // A person's move names its own PlayerIndex; it must be the sender's.
    auto impostor = [&](size_t at) {
        int32_t claimed = IntAt(c, at);
        if (claimed == SenderPlayerIndex(event)) return false;
        TableLog::Write("ignored room event " + std::to_string(event.code) + " naming PlayerIndex " +
                        std::to_string(claimed) + " from another player");
        return true;
    };
    // Returning before the switch keeps these codes from being logged as unknown.
    if (event.code >= RummyEvents::DealtFirst && event.code <= RummyEvents::DealtLast) return;  // the dealt table's
    switch (event.code) {
    case RummyEvents::DropCard:
        if (!Shaped(c, {Kind::Int, Kind::Int, Kind::Int})) return bad();
        if (impostor(2)) return;
        // PlayerIndex counts from 1 and seats from 0, so player 2 sits at seat 1.
        return DropCardByOpponent(IntAt(c, 0), IntAt(c, 1), IntAt(c, 2) - 1);
    case RummyEvents::PickCardOpenDeck:
        if (!Shaped(c, {Kind::Int, Kind::Int, Kind::Int, Kind::Bool})) return bad();
        if (impostor(2)) return;
        return PickedCardByOpponentFromOpenDeck(IntAt(c, 0), IntAt(c, 1), IntAt(c, 2) - 1);
    case RummyEvents::DealCard:
        // Nothing more to do here: the deal itself arrives as the remote call "TestCardDeals".
        if (!Shaped(c, {Kind::Int})) return bad();
        return;
    case RummyEvents::PickCardCloseDeck:
        if (!Shaped(c, {Kind::Int})) return bad();
        if (impostor(0)) return;
        return PickedCardByOpponentFromClosDeck(IntAt(c, 0) - 1);
    case RummyEvents::pickCardByBotCloseDeck:
        if (!Shaped(c, {Kind::Int})) return bad();
        // Moves of computer seats carry the seat index itself, so 2 means seat 2: nothing is
        // subtracted, and there is no PlayerIndex to compare with the sender.
        return PickedCardByOpponentFromClosDeck(IntAt(c, 0));
    case RummyEvents::DropCardByBot:
        if (!Shaped(c, {Kind::Int, Kind::Int, Kind::Int})) return bad();
        return DropCardByOpponent(IntAt(c, 0), IntAt(c, 1), IntAt(c, 2));
    case RummyEvents::pickCardByBotOpenDeck:
        if (!Shaped(c, {Kind::Int, Kind::Int, Kind::Int})) return bad();
        return PickedCardByOpponentFromOpenDeck(IntAt(c, 0), IntAt(c, 1), IntAt(c, 2));
    case RummyEvents::SwitchTurn:
    case RummyEvents::leaveRoom:
    case RummyEvents::WinCall:
    case RummyEvents::EmptyCloseDeck:
        return;  // the match controller's
    default:
        TableLog::Write("ignored room event with unknown code " + std::to_string(event.code));
    }
}
