// The table of a room that the server deals: a scripted room service plays
// the server, the table shows what it says and sends its moves as requests.

#include "TableFixture.h"

#include "games/rummy/DealtTableClient.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

using namespace rummytest;
using D = DealtTableClient;

namespace {

// In a dealt room from the start: seat 1 of a table of two people.
class ServerRooms : public platform::RoomService {
public:
    // CurrentTable hands this out, so a fixture that needs another kind of table changes it before
    // SetUp builds the scene.
    platform::RoomTable table{2, 2, 1, false, 30};
    std::vector<platform::RoomEvent> sent;

    bool Connect(const platform::RoomSettings&) override { return true; }
    State CurrentState() const override { return State::InRoom; }
    bool JoinLobby() override { return false; }
    bool JoinOrCreateRoom(const std::string&, const platform::RoomOptions&) override { return false; }
    bool LeaveRoom() override { return false; }
    std::optional<platform::RoomTable> CurrentTable() const override { return table; }
    std::string RoomName() const override { return "Table_1"; }
    int PlayerCount() const override { return 2; }
    int MasterClient() const override { return 1; }
    // PlayerIndex is one above the seat number used in the events: the local player has index 2
    // and sits at seat 1, and seat 0 is shown as "Player 1".
    platform::RoomPlayer LocalPlayer() const override { return {2, true, {{"PlayerIndex", int32_t{2}}}}; }
    std::vector<platform::RoomPlayer> Players() const override {
        return {{1, false, {{"PlayerIndex", int32_t{1}}}}, LocalPlayer()};
    }
    bool SetCustomProperties(int, const platform::RoomProperties&) override { return true; }
    bool RaiseEvent(uint8_t code, const platform::RoomPayload& content, platform::RoomReceivers) override {
        // Requests are only recorded, under the local player's number 2. Nothing answers them by
        // itself, so a test plays the server's reply with FromServer.
        sent.push_back({code, content, 2});
        return true;
    }
    void RegisterObject(int, platform::RemoteCallHandler) override {}
    void UnregisterObject(int) override {}
    // Remote calls are counted apart from events: a count of 0 shows that the table did not deal
    // cards by itself.
    bool Call(int, const std::string&, const platform::RoomPayload&, platform::RoomReceivers) override {
        ++calls;
        return true;
    }
    void Poll() override {}
    int calls = 0;

    // Delivers an event as the server would, with sender 0. Players have the numbers 1 and 2, and
    // the table tells the server's events from theirs by this number.
    void FromServer(int code, std::vector<int> data) {
        platform::RoomPayload payload;
        for (int v : data) payload.push_back(int32_t{v});
        eventReceived.Invoke({static_cast<uint8_t>(code), payload, 0});
    }
};

// Brings the table to the point where the server's first deal is on show and sent is empty, so a
// test counts requests from zero. rooms is declared before platform and table and therefore
// outlives both.
struct DealtTable : ::testing::Test {
    ServerRooms rooms;
    platform::HeadlessPlatform platform;
    RummyTable table;
    LogCapture log;

    // Clubs from the King down (ids 39..27), the King of Diamonds turned up.
    const std::vector<int> clubs{39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27};

    void SetUp() override {
        // The room service must be in place before the scene is built and its first frame runs,
        // since the table sends its Sync request through it.
        platform.engine().services().rooms = &rooms;
        GameManager::isTwo = true;
        platform.engine().Build([&] { table = RummyTable::Build(*platform.engine().CreateRoot("Scene"), {}, 2); });
        Frame();
        // The table asks for its cards once it listens.
        ASSERT_EQ(rooms.sent.size(), 1u);
        EXPECT_EQ(rooms.sent[0].code, D::Sync);
        rooms.sent.clear();
        // A deal holds the receiving seat, the wild rank (-1 for none), the open card and then the
        // hand in row order. Ids run from 1 in suits of 13, ace first: Hearts from 1, Diamonds
        // from 14, Clubs from 27, Spades from 40. So 26 is the King of Diamonds.
        std::vector<int> deal{1, -1, 26};
        deal.insert(deal.end(), clubs.begin(), clubs.end());
        rooms.FromServer(D::Deal, deal);
        Frame();
    }
    void TearDown() override { platform.engine().services().rooms = nullptr; }
    void Frame() { platform.Frame(); }
    void Advance(double s) { platform.Advance(s); }
    std::vector<CardView*> Hand() { return Device::CardsUnder(table.handRow); }
    std::vector<CardView*> Pile() { return Device::CardsUnder(table.openPile); }
    static std::string Face(const CardView* v) { return CardView::FaceName(v->cardRank, v->cardSuit); }
    // place is the position on the screen, not the seat: the local player is at place 0, so here
    // seat 1 is place 0 and seat 0 is place 1.
    std::string SeatName(int place) {
        return table.seats[place]->Find("Name")->GetComponent<platform::Text>()->text;
    }
};

TEST_F(DealtTable, TheServersDealIsShownAndNothingIsDealtHere) {
    ASSERT_EQ(Hand().size(), 13u);
    EXPECT_EQ(Face(Hand().front()), "Card-KC");
    EXPECT_EQ(Face(Hand().back()), "Card-AC");
    ASSERT_EQ(Pile().size(), 1u);
    EXPECT_EQ(Face(Pile().front()), "Card-KD");
    EXPECT_TRUE(Pile().front()->IscardOnOpenDeck);
    EXPECT_EQ(rooms.calls, 0) << "no deal of its own";
    EXPECT_TRUE(rooms.sent.empty()) << "no seat announcement either";
    EXPECT_EQ(SeatName(0), "You");
    EXPECT_EQ(SeatName(1), "Player 1");
    EXPECT_TRUE(table.seats[1]->ActiveSelf());
    EXPECT_FALSE(table.seats[2]->ActiveSelf());
}

TEST_F(DealtTable, TheLocalMovesGoToTheServerAndItsAnswersAreShown) {
    // A pick out of turn must not even reach the server.
    table.cardManager->PickMe();
    EXPECT_TRUE(rooms.sent.empty()) << "not the local player's turn";
    // TurnStarted carries the seat and the seconds on its clock.
    rooms.FromServer(D::TurnStarted, {1, 30});
    Frame();
    EXPECT_TRUE(table.controller->isMyTurn);
    EXPECT_EQ(table.turnManager->Clock(0)->text, "30");
    EXPECT_TRUE(table.turnManager->TimerRing(0)->Enabled()) << "the local seat's ring";

    table.closedPileButton->onClick.Invoke();
    // The second click comes before any answer, so the table itself has to remember that it has
    // already asked.
    table.closedPileButton->onClick.Invoke();
    ASSERT_EQ(rooms.sent.size(), 1u) << "one request a turn";
    EXPECT_EQ(rooms.sent[0].code, D::Pick);
    // The 0 names the closed pile as the source; a pick from the open pile is reported with 1.
    EXPECT_EQ(rooms.sent[0].content, (RoomPayload{int32_t{0}}));
    EXPECT_EQ(Hand().size(), 13u) << "the card comes from the server";
    // Seat, source pile and card: 25 is the Queen of Diamonds. The wait that follows gives the
    // card time to reach the row.
    rooms.FromServer(D::Picked, {1, 0, 25});
    Advance(0.6);
    ASSERT_EQ(Hand().size(), 14u);
    EXPECT_EQ(Face(Hand().back()), "Card-QD");

    CardManager& cards = *table.cardManager;
    cards.selectedCard = Hand().front();
    table.controller->isCardDroped = true;
    // The drop moves the card on the screen at once and sends its id, 39 for the King of Clubs,
    // without waiting for the answer.
    cards.DropZone(table.openPile);
    ASSERT_EQ(rooms.sent.size(), 2u);
    EXPECT_EQ(rooms.sent[1].code, D::Drop);
    EXPECT_EQ(rooms.sent[1].content, (RoomPayload{int32_t{39}}));
    // The server confirms a drop the table has already shown. The pile must stay at the King of
    // Diamonds and the King of Clubs; adding the card again would make three.
    rooms.FromServer(D::Dropped, {1, 39, 0});
    Frame();
    EXPECT_EQ(Pile().size(), 2u) << "the echo of the local drop adds nothing";
    EXPECT_EQ(Face(Pile().back()), "Card-KC");
}

TEST_F(DealtTable, AnotherSeatsMovesAndTheClocksDropAreShown) {
    rooms.FromServer(D::TurnStarted, {0, 30});
    Frame();
    EXPECT_FALSE(table.controller->isMyTurn);
    EXPECT_TRUE(table.turnManager->TimerRing(1)->Enabled()) << "seat 0 sits at the second place";
    // Card 0 is no real id, as ids start at 1: another seat's pick from the closed pile is told
    // without its face, and only a back can be shown.
    rooms.FromServer(D::Picked, {0, 0, 0});
    // Stops partway through the flight, while the moving card still exists.
    Advance(0.2);
    EXPECT_GE(table.seats[1]->ChildCount() + table.closedPile->ChildCount(), 4) << "a card back flies";
    // 44 is the Five of Spades (40 + 4). The last value 1 says that the clock dropped it, which
    // brings up the notice; a drop by the player has 0 there.
    rooms.FromServer(D::Dropped, {0, 44, 1});
    Advance(0.6);
    EXPECT_EQ(Face(Pile().back()), "Card-5S");
    EXPECT_EQ(table.notice->text, "Time's up: Player 1's picked card went to the open pile.");

    // The local turn: a pick, then the clock drops it.
    rooms.FromServer(D::TurnStarted, {1, 30});
    // This time the source is 1, so the Five of Spades leaves the open pile for the local hand and
    // uncovers the King of Diamonds.
    rooms.FromServer(D::Picked, {1, 1, 44});
    Advance(0.6);
    EXPECT_EQ(Hand().size(), 14u);
    EXPECT_EQ(Face(Pile().back()), "Card-KD") << "the picked card left the pile";
    // Here the local table sent no drop, so unlike the echo of its own move this event must take
    // the card out of the hand and put it on the pile.
    rooms.FromServer(D::Dropped, {1, 44, 1});
    Frame();
    EXPECT_EQ(Hand().size(), 13u);
    EXPECT_EQ(Face(Pile().back()), "Card-5S");
    EXPECT_EQ(table.notice->text, TurnManager::kTimeOutDropText);
    rooms.FromServer(D::TurnPassed, {0});
    EXPECT_EQ(table.notice->text, "Time's up: Player 1's turn passed.");
}

TEST_F(DealtTable, TheDeclarationGoesAsGroupsAndTheServersJudgementEndsTheMatch) {
    // Group K-Q-J of clubs: the raised cards move to the front.
    for (int i = 0; i < 3; ++i) Hand()[i]->isCardUp = true;
    table.cardManager->GroupSelectedCards();
    Frame();
    table.declareButton->onClick.Invoke();
    table.confirmDeclareButton->onClick.Invoke();
    ASSERT_EQ(rooms.sent.size(), 1u);
    EXPECT_EQ(rooms.sent[0].code, D::Declare);
    // The first value packs the group sizes, four bits each with the first group lowest: 3 + 10 x
    // 16 = 163 for a group of three and the ten cards left over. The ids follow in row order.
    RoomPayload expected{int32_t{3 | (10 << 4)}};
    for (int id : clubs) expected.push_back(int32_t{id});
    EXPECT_EQ(rooms.sent[0].content, expected);
    EXPECT_FALSE(table.winPanel->ActiveSelf()) << "the server judges";

    // Seat 1 (here) declared wrongly; seat 0 pays nothing.
    std::vector<int> mine{1, 80, 1, 0, 39, 38, 37, 0};
    mine.insert(mine.end(), clubs.begin() + 3, clubs.end());
    // Seat 0's hand arrives first, yet the panel lists the local player in Row0. Ids 1 to 13 are
    // the Hearts, so the ace of this hand is the AH looked up at the end.
    rooms.FromServer(D::HandShown, {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    rooms.FromServer(D::HandShown, mine);
    // The match ends with seat 1's declaration judged as lost, the 0; only now may the win panel
    // open and time stop.
    rooms.FromServer(D::MatchOver, {1, 0});
    Frame();
    EXPECT_TRUE(table.winPanel->ActiveSelf());
    EXPECT_EQ(table.controller->ResultText(), "YOU LOSS!");
    EXPECT_EQ(platform.engine().TimeScale(), 0);
    auto text = [&](const std::string& path) { return table.root->Find(path)->GetComponent<platform::Text>()->text; };
    EXPECT_EQ(text("WinPanel/Hands/Row0/Name"), "You");
    EXPECT_EQ(text("WinPanel/Hands/Row0/Caption"), "80 points");
    EXPECT_EQ(text("WinPanel/Hands/Row0/Group0/Verdict"), "Sequence");
    EXPECT_EQ(text("WinPanel/Hands/Row1/Name"), "Player 1");
    EXPECT_EQ(text("WinPanel/Hands/Row1/Caption"), "0 points");
    EXPECT_NE(table.root->Find("WinPanel/Hands/Row1/Group0/AH"), nullptr) << "the other hand is shown";
}

TEST_F(DealtTable, ARefusedDropAsksForTheServersCardsAgain) {
    rooms.FromServer(D::TurnStarted, {1, 30});
    rooms.FromServer(D::Picked, {1, 0, 25});
    Advance(0.6);
    CardManager& cards = *table.cardManager;
    cards.selectedCard = Hand().front();
    cards.DropZone(table.openPile);
    // The card has already left the row, 14 - 1 = 13, before the server has said anything, so a
    // refusal leaves the table out of step.
    ASSERT_EQ(Hand().size(), 13u);
    rooms.FromServer(D::Refused, {D::Drop, 1});  // the clock was first
    EXPECT_EQ(table.notice->text, D::kRefusedText);
    ASSERT_EQ(rooms.sent.back().code, D::Sync);
    // The server's view after its clock won: the picked Queen of Diamonds (25) lies open and the
    // King of Clubs is still in the hand. The new deal has to replace both row and pile, not add
    // to them.
    std::vector<int> again{1, -1, 25};
    again.insert(again.end(), clubs.begin(), clubs.end());
    rooms.FromServer(D::Deal, again);
    Frame();
    EXPECT_EQ(Hand().size(), 13u);
    EXPECT_EQ(Face(Hand().front()), "Card-KC") << "the hand as the server has it";
    ASSERT_EQ(Pile().size(), 1u);
    EXPECT_EQ(Face(Pile().front()), "Card-QD");
}

TEST_F(DealtTable, EventsFromAnotherThanTheServerChangeNothing) {
    platform::RoomPayload forged{int32_t{1}, int32_t{0}, int32_t{52}};
    // Code and values are well formed, and only the sender, 1 instead of 0, is wrong. Taken as
    // real, the pick would add a fourteenth card and the deal would replace the hand by the King
    // of Spades alone.
    rooms.eventReceived.Invoke({D::Picked, forged, 1});
    rooms.eventReceived.Invoke({D::Deal, {int32_t{1}, int32_t{-1}, int32_t{26}, int32_t{52}}, 1});
    Advance(0.6);
    EXPECT_EQ(Hand().size(), 13u);
    EXPECT_EQ(Face(Hand().front()), "Card-KC");
}

} // namespace

namespace {

struct JokerTable : DealtTable {
    void SetUp() override {
        // Set first, because the base SetUp builds the table and plays the first deal.
        rooms.table.jokers = true;
        DealtTable::SetUp();
    }
};

TEST_F(JokerTable, JokersShowTheirFaceTheWildRankIsSaidAndTheRowIsJudgedByTheJokerRules) {
    // Wild Fives; the hand: 3-4-5 of Hearts, 9-10 of Spades with a joker,
    // Queens of Diamonds and Clubs with a wild Five, 2-2-2 and a King.
    rooms.FromServer(D::Deal, {1, 4, 26, 3, 4, 5, 48, 49, D::kJokerId, 25, 38, 18, 2, 15, 28, 13});
    Frame();
    ASSERT_EQ(Hand().size(), 13u);
    EXPECT_EQ(Face(Hand()[5]), "Card-JK");
    EXPECT_NE(table.cardManager->FindCardInDeckCopy(CardData::Rank::Ace, CardData::Suit::Joker), nullptr)
        << "the joker's own record and face, not the card back";
    for (const auto& line : log.lines) EXPECT_EQ(line.find("showing the back"), std::string::npos) << line;
    EXPECT_TRUE(table.dealtTable->wildText->node().ActiveSelf());
    EXPECT_EQ(table.dealtTable->wildText->text, "Jokers: Fives are wild");

    // Groups of 3, 3, 3, 3 and the King left over.
    CardManager& cards = *table.cardManager;
    // The views are kept from before the grouping, since that reorders the row and Hand() would
    // then give other cards at these indexes.
    const std::vector<CardView*> dealt = Hand();
    for (int g = 3; g >= 0; --g) {  // grouping puts the raised cards first
        // For g = 3 this raises cards 9 to 11, the Twos; g = 0 comes last and puts 3-4-5 of Hearts
        // at the front of the row.
        for (int i = 0; i < 3; ++i) dealt[3 * g + i]->isCardUp = true;
        cards.GroupSelectedCards();
        Frame();
    }
    EXPECT_FALSE(cards.UserCanWin) << "the King is in no group";
    // The sequences are 3-4-5 and 9-10 with the joker; the sets are the Queens with the wild Five
    // and the three Twos.
    EXPECT_EQ(table.sequenceLabel->text, "Sequence 2");
    EXPECT_EQ(table.setLabel->text, "Set 2");
    table.declareButton->onClick.Invoke();
    EXPECT_EQ(table.controller->declareSummary->text,
              "Not a winning hand: Every card must be in a valid group. Declaring it now loses the match.");
    EXPECT_EQ(table.root->Find("DeclarePanel/Panel/Hand/Row0/Group0/Verdict")->GetComponent<platform::Text>()->text,
              "Pure sequence");
    // Cards in valid groups cost nothing, so only the King's 10 points remain.
    EXPECT_EQ(table.root->Find("DeclarePanel/Panel/Hand/Row0/Caption")->GetComponent<platform::Text>()->text,
              "10 points");
}

} // namespace
