/*
 * Runs the match from two sides, room events and button calls. OnEnable subscribes first and then
 * raises SwitchTurn, whose echo reaches GameStartPoint and sets up seats, bots and the first turn.
 * A match ends through ShowCardForWin, a received WinCall or ShowJudgedResult, and all three show
 * the result panel and set the time scale to 0. Callbacks that can outlive the controller hold a
 * Handle to it and test it before use.
 */
#include "games/rummy/RummyController.h"

#include "games/rummy/CardManager.h"
#include "games/rummy/RummyMultiplayer.h"
#include "games/rummy/TableResults.h"
#include "games/rummy/TableLog.h"
#include "games/rummy/TurnManager.h"
#include "lobby/GameManager.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/TaskScheduler.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <utility>

using platform::Node;
using platform::RoomPayload;
using platform::RoomReceivers;

namespace {

// The index test comes first, so a payload that is too short reads as false instead of being
// accessed out of range.
bool IsInt(const RoomPayload& c, size_t i) { return i < c.size() && std::holds_alternative<int32_t>(c[i]); }
bool IsBool(const RoomPayload& c, size_t i) { return i < c.size() && std::holds_alternative<bool>(c[i]); }

} // namespace

Node* RummyController::Seat(int seatIndex) const {
    if (seatIndex < 0 || seatIndex >= static_cast<int>(players.size())) return nullptr;
    return players[seatIndex].Get();
}

platform::RoomService* RummyController::Rooms() const { return engine().services().rooms; }

// Counts from 1, so the seat index is this value minus 1. It is -1 without a room service or
// before an index was set.
int RummyController::LocalPlayerIndex() const { return RummyMultiplayer::LocalPlayerIndex(Rooms()); }

void RummyController::Awake() {
    Instance = this;
    MatchLink link = Link();
    if (cardManager) cardManager->controller = link;
    if (turnManager) turnManager->controller = link;
}

MatchLink RummyController::Link() {
    platform::Handle<RummyController> self(this);
    MatchLink link;
    // The span is a view of players, not a copy, so swapped seats show up at the next call.
    // Callers should not keep it across a change of the vector's size.
    link.seats = [self]() -> MatchLink::Seats {
        if (!self) return {};
        return self->players;
    };
    link.turn = [self]() -> TurnFlags* { return self.Get(); };
    link.closedPileEmpty = [self] {
        if (self && self->pickCardBtn) self->pickCardBtn->SetActive(false);
    };
    link.notice = [self](const std::string& text) {
        if (self) self->ShowNotice(text);
    };
    return link;
}

void RummyController::OnDestroy() {
    // Another controller may have taken over Instance by now, and its entry must stay.
    if (Instance.Get() == this) Instance.Reset();
}

// The subscriptions must be in place before setLocalPlayerPosition raises SwitchTurn, or the echo
// that starts the match could be missed. The opening animation runs as a task alongside.
void RummyController::OnEnable() {
    if (cardManager) cardManager->RefillDeck();
    if (winPanel) winPanel->SetActive(false);
    isMyTurn = false;
    StartTask(InitCardWithAnimation());
    if (platform::RoomService* rooms = Rooms()) {
        listening_ = rooms;
        platform::Handle<RummyController> self(this);
        eventSubscription_ = rooms->eventReceived.Subscribe([self](const platform::RoomEvent& event) {
            if (self) self->GameStartPoint(event);
        });
        // A person whose connection went away is told like one who left.
        // At a table the server deals the seat waits, then a computer plays it.
        leftSubscription_ = rooms->playerLeft.Subscribe([self](const platform::RoomPlayer&) {
            if (self && self->winPanel && !(self->Rooms() && self->Rooms()->CurrentTable()))
                self->winPanel->SetActive(true);
        });
    }
    setLocalPlayerPosition();
}

void RummyController::OnDisable() {
    // listening_ is the very service that was subscribed to, so the ids go back to their owner
    // even if Rooms() gives something else now. Null means there is nothing to undo.
    if (!listening_) return;
    listening_->eventReceived.Unsubscribe(eventSubscription_);
    listening_->playerLeft.Unsubscribe(leftSubscription_);
    listening_ = nullptr;
}

void RummyController::setLocalPlayerPosition() {
    // The server seats and starts a table it deals.
    if (platform::RoomService* rooms = Rooms(); rooms && rooms->CurrentTable()) return;
    int32_t local = LocalPlayerIndex();
    // The second person's own seat (seat index 1) takes the first place.
    if (local == 2 && players.size() >= 2) std::swap(players[0], players[1]);
    platform::RoomService* rooms = Rooms();
    // Sent to All so that this device receives it too; the setup happens on receipt, not here.
    // Outside a room nothing is raised.
    if (rooms && rooms->InRoom()) rooms->RaiseEvent(SwitchTurn, {local}, RoomReceivers::All);
}

// A case that returns is done with the event. One that breaks has found a payload of the wrong
// shape and falls through to the log line at the end.
void RummyController::GameStartPoint(const platform::RoomEvent& event) {
    const RoomPayload& c = event.content;
    switch (event.code) {
    case SwitchTurn: {
        if (c.size() != 1 || !IsInt(c, 0)) break;
        platform::RoomService* rooms = Rooms();
        if (!rooms || rooms->PlayerCount() < 1) return;
        // Seats and the player count must be set before the turn manager starts seat 0.
        ActivePlayers();
        if (turnManager) turnManager->StartNextTurn(0);
        Invoke("SetNewCards", kActionDelay, [this] { SetNewCards(); });
        return;
    }
    case leaveRoom:
        if (c.size() != 1 || !IsInt(c, 0)) break;
        if (winPanel) winPanel->SetActive(true);
        return;
    case WinCall:
        if (c.size() != 2 || !IsInt(c, 0) || !IsBool(c, 1)) break;
        FillResults(false);
        // The value says whether the sender's hand won, which is this player's loss: true shows
        // the loss text, false leaves the winning text. The local hand did not declare, so
        // FillResults gets false and counts its points.
        ShowResult(std::get<bool>(c[1]));
        engine().SetTimeScale(0);
        return;
    case EmptyCloseDeck:
        if (c.size() != 1 || !IsInt(c, 0)) break;
        if (pickCardBtn) pickCardBtn->SetActive(false);
        return;
    default:
        return;  // the table's
    }
    TableLog::Write("ignored room event " + std::to_string(event.code) + " with " + std::to_string(c.size()) +
                    " values of the wrong shape");
}

// Opens the seats and gives each one without a person a bot hand. With four seats and one person,
// bots sit at 1, 2 and 3; firstbotIndex, where 0 means not set yet, becomes 1, and lastbotIndex
// becomes 4, one past the last bot.
void RummyController::ActivePlayers() {
    const int n = GameManager::isTwo ? 2 : 4;
    platform::RoomService* rooms = Rooms();
    const int people = rooms ? rooms->PlayerCount() : 0;
    for (int i = 0; i < n; ++i) {
        if (Node* seat = Seat(i)) seat->SetActive(true);
        if (i < people || !cardManager) continue;
        if (cardManager->firstbotIndex == 0) cardManager->firstbotIndex = i;
        cardManager->CreateBotHand(i);
    }
    if (cardManager) cardManager->lastbotIndex = n;
    if (turnManager) turnManager->SetActivePLayersCounT(n);
}

void RummyController::SetNewCards() { action.Invoke(); }

// The argument is ignored; the turn goes to seat 0 whatever is passed.
void RummyController::SetFirstPlayerTurn(int) {
    if (turnManager) turnManager->StartNextTurn(0);
}

platform::Task<> RummyController::InitCardWithAnimation() {
    if (!playerHand || arrayCardImages.empty()) co_return;
    const float w = arrayCardSize.x;
    // With the default width of 110 the first card lands at x = -293.3, and each further one 56.7
    // to the right: a third of the width plus 20.
    float x = -8 * w / 3;
    for (size_t i = 0; i < arrayCardImages.size(); ++i) {
        // The node can be destroyed while the task waits, so it is tested again after each wait.
        if (!playerHand) co_return;
        Node* copy = playerHand->CreateChild("DealCard" + std::to_string(i));
        copy->rect.sizeDelta = arrayCardSize;
        auto* image = copy->AddComponent<platform::Image>();
        image->sprite = arrayCardImages[i];
        // Keeps the animated pictures from catching pointer hits meant for the cards.
        image->raycastTarget = false;
        copy->rect.anchoredPosition = {0, 0};
        engine().Tweens().MoveAnchored(*copy, {x, kDealDrop}, kDealStepSeconds).SetEase(platform::Ease::Linear);
        co_await platform::WaitSeconds(kDealStepSeconds);
        x += w / 3 + 20;
    }
    // The dealt backs give way to the hand's faces.
    co_await platform::WaitSeconds(kDealHoldSeconds);
    if (!playerHand) co_return;
    for (int i = 0; i < playerHand->ChildCount(); ++i) engine().Destroy(playerHand->GetChild(i));
}

std::string RummyController::ResultText() const {
    Node* first = winPanel && winPanel->ChildCount() > 0 ? winPanel->GetChild(0) : nullptr;
    auto* text = first ? first->GetComponent<platform::Text>() : nullptr;
    return text ? text->text : std::string();
}

void RummyController::SetResultText(const std::string& value) {
    Node* first = winPanel && winPanel->ChildCount() > 0 ? winPanel->GetChild(0) : nullptr;
    if (auto* text = first ? first->GetComponent<platform::Text>() : nullptr) text->text = value;
}

void RummyController::ShowResult(bool loss) {
    if (!winPanel) return;
    if (declarePanel) declarePanel->SetActive(false);
    winPanel->SetActive(true);
    // A win writes nothing, because the panel's own text is already the winning one.
    if (loss) SetResultText(kLossText);
}

std::string RummyController::SeatName(int seatIndex) const {
    Node* seat = Seat(seatIndex);
    Node* name = seat ? seat->Find("Name") : nullptr;
    auto* text = name ? name->GetComponent<platform::Text>() : nullptr;
    // A seat without a name label is numbered from 1: index 2 gives "Seat 3".
    return text ? text->text : "Seat " + std::to_string(seatIndex + 1);
}

void RummyController::FillResults(bool declaredValid) {
    if (!resultList || !cardManager) return;
    CardManager& table = *cardManager;
    // A card that the deck copy does not know is drawn as a card back.
    auto faces = [&table](int rank, int suit) -> platform::PictureRef {
        CardRef card = table.FindCardInDeckCopy(static_cast<CardData::Rank>(rank), static_cast<CardData::Suit>(suit));
        return card ? card->cardImage : table.cardBack;
    };
    // The turn manager's count is preferred, since players may hold more seats than are in play.
    // Before a count is set, all seats are listed.
    const int seats = turnManager && turnManager->ActivePLayersCounT() > 0 ? turnManager->ActivePLayersCounT()
                                                                           : static_cast<int>(players.size());
    // An unset index of -1 gives -2 here, which matches no seat, so no row is taken for the local
    // hand.
    const int localSeat = LocalPlayerIndex() - 1;
    std::vector<TableResults::Row> rows;
    for (int s = 0; s < seats; ++s) {
        TableResults::Row row;
        row.name = SeatName(s);
        if (s == localSeat) {
            for (const auto& g : table.RowGroups()) {
                row.groups.push_back(g.cards);
                row.verdicts.push_back(g.message);
            }
            row.caption = std::to_string(declaredValid ? 0 : table.RowPoints()) + " points";
        } else if (BotHand* hand = table.GetBotHand(s)) {
            std::vector<MeldRules::Card> cards;
            for (const CardRef& c : hand->cards)
                cards.push_back({static_cast<int>(c->cardRank), static_cast<int>(c->cardSuit)});
            // The whole bot hand is passed as a single group with a default verdict. The points
            // are counted before the cards are moved into the row.
            row.caption = std::to_string(MeldRules::Points({cards}, {MeldRules::Group{}}, {})) + " points";
            row.groups.push_back(std::move(cards));
        } else {
            // Another person's cards are not held on this device.
            row.caption = "hand not shown";
        }
        rows.push_back(std::move(row));
    }
    TableResults::Fill(*resultList, rows, faces);
}

// The rows arrive complete, so FillResults is bypassed and only the card pictures are looked up
// locally. Without a list the panel still opens and time still stops.
void RummyController::ShowJudgedResult(bool won, const std::vector<TableResults::Row>& rows) {
    if (resultList && cardManager) {
        CardManager& table = *cardManager;
        TableResults::Fill(*resultList, rows, [&table](int rank, int suit) -> platform::PictureRef {
            CardRef card = table.FindCardInDeckCopy(static_cast<CardData::Rank>(rank), static_cast<CardData::Suit>(suit));
            return card ? card->cardImage : table.cardBack;
        });
    }
    ShowResult(!won);
    engine().SetTimeScale(0);
}

void RummyController::AskToDeclare() {
    // Without a panel to ask on, or a table to judge, the declaration goes ahead at once.
    if (!declarePanel || !cardManager) return ShowCardForWin();
    CardManager& table = *cardManager;
    // Runs ahead of the reads of RowGroups and UserCanWin below, so that the panel shows the
    // verdicts of this check.
    table.ValidateGroups();
    TableResults::Row row;
    row.name = "Your hand";
    for (const auto& g : table.RowGroups()) {
        row.groups.push_back(g.cards);
        row.verdicts.push_back(g.message);
    }
    row.caption = table.UserCanWin ? "" : std::to_string(table.RowPoints()) + " points";
    if (declareHand)
        TableResults::Fill(*declareHand, {row}, [&table](int rank, int suit) -> platform::PictureRef {
            CardRef card = table.FindCardInDeckCopy(static_cast<CardData::Rank>(rank), static_cast<CardData::Suit>(suit));
            return card ? card->cardImage : table.cardBack;
        });
    if (declareSummary) {
        // Without jokers both outcomes have a fixed text; with jokers a losing hand gets the
        // reason that JudgeRow gives.
        if (!table.rules.jokers) declareSummary->text = table.UserCanWin ? kWinsSummary : kLosesSummary;
        else if (table.UserCanWin) declareSummary->text = kJokerWinsSummary;
        else declareSummary->text = "Not a winning hand: " + table.JudgeRow().reason + " Declaring it now loses the match.";
    }
    declarePanel->SetActive(true);
}

void RummyController::ConfirmDeclare() {
    if (declarePanel) declarePanel->SetActive(false);
    ShowCardForWin();
}

void RummyController::CancelDeclare() {
    if (declarePanel) declarePanel->SetActive(false);
}

void RummyController::ShowNotice(const std::string& text) {
    if (!noticeText) return;
    noticeText->text = text;
    noticeText->node().SetActive(true);
    // Drops the timer of an earlier notice. With notices at 0 and 2 seconds, the label hides at 5
    // seconds and not at 3.
    CancelInvoke("HideNotice");
    platform::Handle<platform::Text> notice = noticeText;
    Invoke("HideNotice", kNoticeSeconds, [notice] {
        if (notice) notice->node().SetActive(false);
    });
}

void RummyController::ShowCardForWin() {
    // Where this is set, nothing is decided here; the result comes back through ShowJudgedResult.
    if (requestDeclare) return requestDeclare();
    const bool canWin = cardManager && cardManager->UserCanWin;
    FillResults(canWin);
    platform::RoomService* rooms = Rooms();
    // Goes to Others alone, as this device shows its own result below. The receivers read canWin
    // as their loss.
    if (rooms && rooms->InRoom()) rooms->RaiseEvent(WinCall, {LocalPlayerIndex(), canWin}, RoomReceivers::Others);
    ShowResult(!canWin);
    engine().SetTimeScale(0);
}

void RummyController::Home() {
    platform::RoomService* rooms = Rooms();
    // The server tells a dealt table's others itself.
    if (rooms && rooms->InRoom() && !rooms->CurrentTable())
        rooms->RaiseEvent(leaveRoom, {LocalPlayerIndex()}, RoomReceivers::Others);
    // The leave event above has to go out first, while the room can still be reached.
    // RummyMultiplayer leaves through its own service pointer; the direct call is for a scene
    // without it.
    if (RummyMultiplayer::Instance) RummyMultiplayer::Instance->LeaveRoom();
    else if (rooms) rooms->LeaveRoom();
    HomeGo();
}

void RummyController::HomeGo() { engine().LoadScene(kMainMenuScene); }
