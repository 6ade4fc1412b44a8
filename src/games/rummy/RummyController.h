#pragma once
// RummyController: the match controller of the rummy table. It holds the
// room event codes, the seats, the pick control and the turn flags that the
// table, the turn manager and the hand input share (the table and the turn
// manager reach them through the MatchLink it gives them), and runs one match:
// each activation refills the live deck, hides the result panel, plays the
// opening animation and announces the local seat (event 5 to all); the echo
// of event 5 sets up the seats and starts seat 0's turn. DECLARE first asks
// for confirmation, showing the hand's groups with their verdicts; the
// declaration (or another device's declaration or departure) shows the
// result panel with every seat's hand and points and stops the game's time;
// Home leaves the room for the main menu. Short notices of the table (a turn
// that ran out) show on the felt for a few seconds.

#include "games/rummy/MatchLink.h"
#include "games/rummy/RummyEvents.h"
#include "games/rummy/TableResults.h"
#include "games/rummy/TurnFlags.h"
#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Picture.h"
#include "platform/Task.h"
#include "platform/rooms/RoomService.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class Node;
class Text;
}
class CardManager;
class TurnManager;

class RummyController : public platform::Behaviour, public TurnFlags {
public:
    using GameEvents = RummyEvents::GameEvents;
    using enum RummyEvents::GameEvents;

    static constexpr const char* kLossText = "YOU LOSS!";
    static constexpr const char* kMainMenuScene = "Main Menu";
    static constexpr double kActionDelay = 1.5;
    static constexpr float kDealStepSeconds = 0.1f;
    static constexpr float kDealDrop = -80;
    static constexpr double kDealHoldSeconds = 0.4;

    static inline platform::Handle<RummyController> Instance;

    // The result panel; its first child holds the result text, which as
    // supplied is the winning text.
    platform::Handle<platform::Node> winPanel;
    platform::Handle<platform::Node> pickCardBtn;
    // Where the opening animation lays out its cards.
    platform::Handle<platform::Node> playerHand;
    // Seat objects by seat index; each has its timer ring as third child.
    std::vector<platform::Handle<platform::Node>> players;
    platform::Handle<TurnManager> turnManager;
    // The pictures of the opening animation, each shown at arrayCardSize.
    std::vector<platform::PictureRef> arrayCardImages;
    platform::Vec2 arrayCardSize{110, 154};
    platform::Handle<platform::Node> groupBtn;
    // Fires kActionDelay seconds after the first turn starts.
    platform::Event<> action;
    platform::Handle<CardManager> cardManager;

    // The declaration's confirmation: declareHand lists the groups and
    // declareSummary says whether the hand wins.
    platform::Handle<platform::Node> declarePanel;
    platform::Handle<platform::Node> declareHand;
    platform::Handle<platform::Text> declareSummary;
    // Where the result panel lists every seat's hand.
    platform::Handle<platform::Node> resultList;
    platform::Handle<platform::Text> noticeText;
    static constexpr double kNoticeSeconds = 3;
    static constexpr const char* kWinsSummary = "This hand wins: one set and one sequence.";
    static constexpr const char* kJokerWinsSummary =
        "This hand wins: a pure sequence, a second sequence and every card in a group.";
    static constexpr const char* kLosesSummary =
        "Not a winning hand: one set and one sequence are needed. Declaring it now loses the match.";

    // The turn flags isCardPicked, isCardDroped, isMyTurn and isBotTurn are
    // the TurnFlags this controller carries.

    // The seat object of a seat index; null outside the seats.
    platform::Node* Seat(int seatIndex) const;

    void GameStartPoint(const platform::RoomEvent& event);
    void setLocalPlayerPosition();
    void ActivePlayers();
    void SetNewCards();
    platform::Task<> InitCardWithAnimation();
    void SetFirstPlayerTurn(int plyer);
    void ShowCardForWin();
    // At a table that the server deals, the server judges the declaration
    // (set by DealtTableClient).
    std::function<void()> requestDeclare;
    // The end of a match that the server judged: the result text, every
    // seat's row, time stopped.
    void ShowJudgedResult(bool won, const std::vector<TableResults::Row>& rows);
    // DECLARE: shows the confirmation; Confirm declares, Cancel closes it.
    void AskToDeclare();
    void ConfirmDeclare();
    void CancelDeclare();
    void ShowNotice(const std::string& text);
    void Home();
    void HomeGo();

    // The result panel's text; empty without one.
    std::string ResultText() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // The seats, the turn flags, the pick control and the notices, as the
    // table and the turn manager reach them.
    MatchLink Link();
    platform::RoomService* Rooms() const;
    int LocalPlayerIndex() const;
    void ShowResult(bool loss);
    void SetResultText(const std::string& text);
    // Every seat in play: the local hand with its groups, the computer
    // seats' cards, and the points of each.
    void FillResults(bool declaredValid);
    std::string SeatName(int seatIndex) const;

    platform::RoomService* listening_ = nullptr;
    platform::SubscriptionId eventSubscription_ = 0, leftSubscription_ = 0;
};
