#pragma once
// CardManager: the rummy table controller. It keeps the reference deck and
// the live deck (draws pick a random position of the live deck; the other
// devices of the room are told the position through a remote call so their
// live decks stay identical), the local hand and the computer seats' hands,
// groups and validates the hand row, makes the local player's picks and
// drops, and shows every seat's moves when their room events arrive.
//
// Input from the room is checked before it changes anything: events with
// the wrong content, unknown codes, seats outside the table, ranks or suits
// outside their enumerations and positions outside the live deck are
// ignored and logged once each (TableLog). A person's move (drop, pick
// from either pile) names the mover's PlayerIndex, which must be the
// sending player's own.
//
// Removals from the row take effect at the end of the frame (Engine::Destroy):
// a pass that runs in the same frame still sees them in their places.

#include "games/rummy/BotHand.h"
#include "games/rummy/CardDeck.h"
#include "games/rummy/MatchLink.h"
#include "games/rummy/MeldRules.h"
#include "games/rummy/PlayerHand.h"
#include "games/rummy/ValidationResult.h"
#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Task.h"
#include "platform/rooms/RoomService.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class ContentSizeFitter;
class HorizontalLayoutGroup;
class LayoutGroup;
class Node;
class Text;
}
class CardView;

class CardManager : public platform::Behaviour {
public:
    using Template = PlayerHand::Template;
    using Rank = CardData::Rank;
    using Suit = CardData::Suit;

    // The table's networked object in the room.
    static constexpr int kNetworkObjectId = 1;
    static constexpr int kBotSlots = 10;
    static constexpr int kCardsPerHand = 13;
    static constexpr float kFlightSeconds = 0.5f;
    static constexpr float kSeatCardScale = 0.6f;
    static constexpr float kShownAtSeatSeconds = 1.0f;
    static constexpr double kSecondPlayerDealDelay = 1.5;
    static constexpr double kBotFirstCardDelay = 2;

    static inline platform::Handle<CardManager> instance;

    // Decks and hands.
    CardDeck cardDeckCopy;
    CardDeck cardDeck;
    PlayerHand playerHand;
    std::array<std::unique_ptr<BotHand>, kBotSlots> botHand;
    // Computer seats of the opening deal: firstbotIndex <= seat < lastbotIndex.
    int firstbotIndex = 0;
    int lastbotIndex = 0;

    // The match this table serves: its seats, turn flags and pick control
    // (given by the match controller).
    MatchLink controller;
    // Table objects, supplied by the scene.
    platform::Handle<platform::Node> dropCardArea;   // the open pile
    platform::Handle<platform::Node> closeCardArea;  // the closed pile
    platform::Handle<platform::Node> cardHolder;     // the hand row
    platform::Handle<platform::Node> parentHolder;   // the drag layer
    Template cardTemplate, dummyCardTemplate, cardBackTemplate, separatorTemplate;
    platform::PictureRef cardBack;  // shown for a card the reference deck does not hold
    platform::Handle<platform::HorizontalLayoutGroup> horizontalLayout;
    platform::Handle<platform::ContentSizeFitter> sizeFitter;
    platform::Handle<platform::Text> SetcounTxt, SequenceCountxt;

    const int setCount = 1;
    const int sequenceCount = 1;
    bool UserCanWin = false;
    // The table's rules: plain unless the server deals a table with jokers
    // (then every group of the row is judged, the last one too, and the
    // hand wins by the joker rules).
    MeldRules::Table rules;
    // Counts of the last validation pass.
    int validSets = 0, validSequences = 0;

    platform::Handle<CardView> lastPickedCard;
    platform::Handle<CardView> selectedCard;

    // Hand input: the card being handled floats in the drag layer while the
    // placeholder holds its place in the row; previousCard and nextCard are
    // the views either side of the placeholder.
    static constexpr float kReturnDistance = 80;
    platform::Handle<CardView> previousCard;
    platform::Handle<CardView> nextCard;
    int childCount = 0;
    CardView* SelectedCard() const { return selectedCard.Get(); }
    platform::Node* ParentHolder() const { return parentHolder.Get(); }
    void SelectCard(CardView* card);
    void MoveSelectedCard(platform::Vec2 pointer);
    void CheckWithNextCard();
    void CheckWithPreviousCard();
    void OnCardRelease(platform::Node* dropTarget);

    // Decks.
    CardRef GetRandomCardFromDeck();
    CardRef GetRandomCardFromDeckForBot();
    void RemoveCardFromDeck(const CardRef& card);
    void RemoveFromOtherPLayer(int index);
    void DealCardsToPlayer(int numberOfCards);
    // The first record of the reference deck with that rank and suit.
    CardRef FindCardInDeckCopy(Rank rank, Suit suit) const;
    // Refills the live deck from the reference deck, in reference order.
    void RefillDeck();
    BotHand* GetBotHand(int seatIndex) const;
    void CreateBotHand(int seatIndex);

    // Grouping and validation.
    void GroupSelectedCards();
    void FindDoubleSpace(const std::vector<platform::Node*>& children);
    void DeleteLastLayoutElement();
    void ValidateGroups();
    // The hand row judged as a whole by the table's rules.
    MeldRules::Hand JudgeRow() const;
    static ValidationResult IsGroupValid(const std::vector<const CardView*>& group);
    void ArrangeCardsInSubsets();
    void AddSpaceBetweenSets(platform::LayoutGroup* layoutGroup);
    static bool IsSeparator(const platform::Node& child);
    // The row's groups as the validation pass sees them, left to right,
    // each with its message; the cards after the last separator come last,
    // with "Not grouped." when the pass does not judge them. Empty groups
    // are left out.
    struct RowGroup {
        std::vector<MeldRules::Card> cards;
        std::string message;
    };
    std::vector<RowGroup> RowGroups() const;
    // The points of the row as it stands (face cards and aces 10, cap 80).
    int RowPoints() const;
    std::vector<platform::Node*> RowChildren() const;

    // At a table that the server deals, the local player's moves go to it
    // as requests instead (set by DealtTableClient): a pick from a pile (0
    // closed, 1 open), a drop of a card of the hand.
    std::function<void(int pile)> requestPick;
    std::function<void(const CardView& card)> requestDrop;
    // Shows a card the local player picked: a new view flies into the row.
    void ShowLocalPick(int rank, int suit);

    // Table moves.
    void PickMe();
    void PickedCardByMeFromCloseDeck(int rank, int suit);
    void PickedCardByMeFromOpenDeck(int rank, int suit);
    void DropZone(platform::Node* dropTarget);
    void AutoDropCard();
    void PickedCardByOpponentFromOpenDeck(int rank, int suit, int playerIndex);
    void PickedCardByOpponentFromClosDeck(int playerIndex);
    void DropCardByOpponent(int rank, int suit, int playerIndex);
    void DestroyLastChild(platform::Node* pile);
    // The open pile's top card: its last child still in play.
    CardView* TopOfOpenPile() const;
    void SetLastPickedCard(platform::Node* card);
    platform::Node* GetDummyCard();
    void TestCardDeals();
    void SpawnCard();
    platform::Task<> AssignOneCardToBotAtStart(int botindex);
    void NetworkingClient_EventReceived(const platform::RoomEvent& event);

    // The local player's "PlayerIndex" in the room, -1 without one.
    int LocalPlayerIndex() const;
    // The "PlayerIndex" of the player who sent an event, -1 when unknown.
    int SenderPlayerIndex(const platform::RoomEvent& event) const;
    bool Raise(uint8_t code, const platform::RoomPayload& content, platform::RoomReceivers receivers);

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    CardRef Draw();
    platform::RoomService* Rooms() const;
    void OnRemoteCall(const platform::RemoteCall& call);
    void ParkDummyCard();
    CardView* NewCardView(platform::Node& parent, const Template& from);
    // Gives a view the face of the reference lookup, or the card back.
    void ShowFace(CardView& view, Rank rank, Suit suit);
    void FlyToSeat(platform::Node& card, platform::Node& seat);
    platform::Node* SeatOrLog(int seatIndex, const char* what) const;
    static bool ValidCard(int rank, int suit, const char* what);

    platform::RoomService* listening_ = nullptr;
    platform::SubscriptionId eventSubscription_ = 0;
    platform::Handle<platform::Node> dummyCard_;
};
