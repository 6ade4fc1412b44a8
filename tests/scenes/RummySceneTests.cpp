// A whole Rummy match by hand through the UI driver: log in, choose a
// four-seat table, pick, group a set and a sequence, drop a card, declare,
// see the result and go home to the menu. The table is dealt by the
// reference server's hub over loopback, at once (no wait for other people)
// and in a fixed order of the development server: the first seat's hand
// holds a set and a sequence.

#include "SceneFixture.h"

#include "games/rummy/CardManager.h"
#include "games/rummy/CardView.h"
#include "games/rummy/RummyController.h"
#include "games/rummy/RummyMultiplayer.h"
#include "games/rummy/TurnManager.h"
#include "platform/Engine.h"
#include "platform/rooms/NetworkRoomClient.h"
#include "platform/rooms/RoomService.h"
#include "platform/std/Random.h"
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <optional>

namespace scenetest {
namespace {

const std::string kTable = "Rummy/RummyTable/";

// Two decks (a table of four): the first seat is dealt the Kings of Spades,
// Diamonds and Clubs, 4-5-6 of Spades and seven cards that make nothing;
// the closed pile starts with the Two of Hearts, a card it does not hold.
std::vector<int> FixedDeck() {
    const std::vector<int> first{52, 26, 39, 43, 44, 45, 5, 22, 37, 3, 34, 12, 20};
    std::vector<int> deck = first, rest;
    for (int copy = 0; copy < 2; ++copy)
        for (int id = 1; id <= 52; ++id) rest.push_back(id);
    for (int id : first) rest.erase(std::find(rest.begin(), rest.end(), id));
    deck.insert(deck.end(), rest.begin(), rest.end());
    return deck;
}

struct Groups {
    std::vector<CardView*> set, sequence;
};

// A set (one rank, three suits) and a sequence (one suit, three ranks in a
// row) of different cards, if the hand holds them.
std::optional<Groups> FindGroups(const std::vector<CardView*>& hand) {
    const int n = static_cast<int>(hand.size());
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            for (int c = b + 1; c < n; ++c) {
                CardView *x = hand[a], *y = hand[b], *z = hand[c];
                if (x->cardRank != y->cardRank || y->cardRank != z->cardRank) continue;
                std::vector<CardView*> set{x, y, z};
                for (CardView* s : hand) {
                    if (std::count(set.begin(), set.end(), s)) continue;
                    auto find = [&](int rank) -> CardView* {
                        for (CardView* v : hand)
                            if (!std::count(set.begin(), set.end(), v) && v->cardSuit == s->cardSuit &&
                                static_cast<int>(v->cardRank) == rank)
                                return v;
                        return nullptr;
                    };
                    int r = static_cast<int>(s->cardRank);
                    CardView* second = find(r + 1);
                    CardView* third = find(r + 2);
                    if (second && third) return Groups{set, {s, second, third}};
                }
            }
    return std::nullopt;
}

class RummyScene : public SceneFixture {
public:
    void ConfigureServer(gameserver::ServerConfig& config) override {
        config.roomMatchWaitSeconds = 0;
        config.developmentRummyDeck = FixedDeck();
    }
    // Frames with short real waits: the room hub answers over loopback.
    bool WaitFor(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    std::vector<CardView*> Hand() {
        std::vector<CardView*> out;
        platform::Node* row = Find(kTable + "CardHolder");
        if (!row) return out;
        for (int i = 0; i < row->ChildCount(); ++i) {
            platform::Node* child = row->GetChild(i);
            if (child->IsDestroyed()) continue;
            if (auto* v = child->GetComponent<CardView>()) out.push_back(v);
        }
        return out;
    }
    std::string PathOf(const CardView* card) { return kTable + "CardHolder/" + card->node().Name(); }
    void Tap(const std::vector<CardView*>& cards) {
        for (CardView* c : cards) Press(PathOf(c));
    }
    // Drags a card sideways by dx along the row, in steps of a frame.
    void Slide(CardView* card, float dx) {
        auto& events = app->Engine().Events();
        platform::Vec2 from = platform::UiDriver::CentreOf(card->node());
        events.QueuePointerDown(from);
        Frames(1);
        for (int i = 1; i <= 6; ++i) {
            events.QueuePointerMove(from + platform::Vec2{dx * i / 6, 0});
            Frames(1);
        }
        events.QueuePointerUp(from + platform::Vec2{dx, 0});
        Frames(2);
    }
    // Puts the first three cards of the row in rank order by dragging each
    // lower card left past its neighbour, as a player would.
    void SortFirstThree() {
        for (int pass = 0; pass < 3; ++pass)
            for (int j = 0; j < 2; ++j) {
                auto hand = Hand();
                if (hand[j]->cardRank > hand[j + 1]->cardRank) Slide(hand[j + 1], -130);
            }
    }
};

TEST_F(RummyScene, APlayerPlaysAWholeMatchByHandAndGoesHome) {
    StartApp();
    ASSERT_TRUE(Settle());
    LogInByHand(kDemoPhone, kDemoPassword);
    ASSERT_TRUE(Until([&] { return MenuShown() && Find("Main/Menu/GameRow/Rummy"); }));
    platform::RoomService& rooms = app->Rooms();
    ASSERT_TRUE(WaitFor([&] { return rooms.InLobby(); }));

    Press("Main/Menu/GameRow/Rummy");
    ASSERT_TRUE(Active("Main/Menu/Game3"));
    Press("Main/Menu/Game3/Panel/FourPlayers");
    EXPECT_TRUE(GameManager::homeFromRummy);
    EXPECT_FALSE(GameManager::isTwo);
    // The loading shows until the table is joined, which the frames of the
    // press itself may already have done.
    EXPECT_TRUE(Active("Main/Menu/RummyLoading") || rooms.InRoom());
    ASSERT_TRUE(WaitFor([&] { return Find("Rummy/RummyTable") != nullptr; }));
    EXPECT_EQ(Find("Main"), nullptr) << "the menu scene is gone";
    EXPECT_EQ(RummyMultiplayer::LocalPlayerIndex(&rooms), 1);
    EXPECT_EQ(rooms.PlayerCount(), 1);

    // The deal comes over the network: a few frames of game time, with real
    // time between them for a busy machine.
    bool handDealt = false;
    for (int i = 0; i < 150 && !handDealt; ++i) {
        handDealt = Hand().size() == 13u;
        if (!handDealt) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_TRUE(handDealt);
    Frames(30);  // the opening deal's cards have given way
    for (int seat = 0; seat < 4; ++seat) EXPECT_TRUE(Active(kTable + "Seats/Seat" + std::to_string(seat))) << seat;
    RummyController& match = *RummyController::Instance;
    ASSERT_TRUE(WaitFor([&] { return match.isMyTurn; })) << "seat 0 plays first";

    // Pick from the closed pile: the server sends the card.
    Press(kTable + "PickCardBtn");
    ASSERT_TRUE(WaitFor([&] { return Hand().size() == 14u; }));
    Advance(0.6);
    EXPECT_TRUE(match.isCardPicked);
    CardView* picked = CardManager::instance->lastPickedCard.Get();
    ASSERT_NE(picked, nullptr);

    // Group a set and a sequence out of the dealt cards.
    std::vector<CardView*> dealt = Hand();
    dealt.erase(std::remove(dealt.begin(), dealt.end(), picked), dealt.end());
    auto groups = FindGroups(dealt);
    ASSERT_TRUE(groups) << "the fixed deal holds a set and a sequence";
    Tap(groups->set);
    for (CardView* c : groups->set) EXPECT_TRUE(c->isCardUp) << c->node().Name();
    Press(kTable + "GroupBtn");
    Frames(2);
    EXPECT_EQ(TextOf(kTable + "SetCount"), "Set 1");
    Tap(groups->sequence);
    Press(kTable + "GroupBtn");
    Frames(2);
    SortFirstThree();
    for (int i = 0; i < 2; ++i) EXPECT_LT(Hand()[i]->cardRank, Hand()[i + 1]->cardRank);
    EXPECT_EQ(TextOf(kTable + "SetCount"), "Set 1");
    EXPECT_EQ(TextOf(kTable + "SequenceCount"), "Sequence 1");

    // Drop the picked card on the open pile: the player's part of the turn is over.
    auto r = driver->Drag(PathOf(picked), kTable + "OpenPile");
    ASSERT_TRUE(r) << r.error;
    Frames(2);
    EXPECT_EQ(picked->node().Parent(), Find(kTable + "OpenPile"));
    EXPECT_EQ(Hand().size(), 13u);
    EXPECT_FALSE(match.isMyTurn);
    EXPECT_EQ(TextOf(kTable + "SequenceCount"), "Sequence 1");

    // Declare, confirm, and see the result; the game's time stands still.
    Press(kTable + "DeclareBtn");
    EXPECT_TRUE(Active(kTable + "DeclarePanel"));
    EXPECT_EQ(TextOf(kTable + "DeclarePanel/Panel/Summary"), RummyController::kWinsSummary);
    Press(kTable + "DeclarePanel/Panel/Confirm");
    ASSERT_TRUE(WaitFor([&] { return Active(kTable + "WinPanel"); })) << "the server judges";
    EXPECT_EQ(TextOf(kTable + "WinPanel/Hands/Row0/Caption"), "0 points");
    EXPECT_EQ(TextOf(kTable + "WinPanel/Hands/Row1/Caption"), "80 points") << "a computer seat's whole hand, capped";
    EXPECT_EQ(TextOf(kTable + "WinPanel/Result"), "YOU WON!");
    EXPECT_EQ(app->Engine().TimeScale(), 0);

    // Home: the room is left and the menu shows at once, at normal time.
    Press(kTable + "WinPanel/Home");
    ASSERT_TRUE(Until([&] { return Find("Main/Menu") != nullptr; }, 10));
    Frames(1);
    EXPECT_EQ(Find("Rummy"), nullptr);
    EXPECT_TRUE(MenuShown()) << "the loading screen is skipped";
    EXPECT_FALSE(GameManager::homeFromRummy);
    EXPECT_EQ(app->Engine().TimeScale(), 1);
    EXPECT_FALSE(rooms.InRoom());
    EXPECT_TRUE(WaitFor([&] { return RummyMultiplayer::LocalPlayerIndex(&rooms) == -1; }));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(MenuShown());
}

TEST_F(RummyScene, ATwoSeatTableAndALosingDeclaration) {
    StartApp();
    ASSERT_TRUE(Settle());
    LogInByHand(kDemoPhone, kDemoPassword);
    ASSERT_TRUE(Until([&] { return MenuShown() && Find("Main/Menu/GameRow/Rummy"); }));
    ASSERT_TRUE(WaitFor([&] { return app->Rooms().InLobby(); }));
    Press("Main/Menu/GameRow/Rummy");
    Press("Main/Menu/Game3/Panel/TwoPlayers");
    ASSERT_TRUE(WaitFor([&] { return Hand().size() == 13u; }));
    EXPECT_TRUE(GameManager::isTwo);
    EXPECT_TRUE(Active(kTable + "Seats/Seat1"));
    EXPECT_FALSE(Active(kTable + "Seats/Seat2"));
    EXPECT_FALSE(Active(kTable + "Seats/Seat3"));
    Press(kTable + "DeclareBtn");
    EXPECT_EQ(TextOf(kTable + "DeclarePanel/Panel/Summary"), RummyController::kLosesSummary);
    Press(kTable + "DeclarePanel/Panel/Confirm");
    ASSERT_TRUE(WaitFor([&] { return Active(kTable + "WinPanel"); }));
    EXPECT_EQ(TextOf(kTable + "WinPanel/Result"), "YOU LOSS!");
    EXPECT_EQ(TextOf(kTable + "WinPanel/Hands/Row0/Caption"), "80 points");
    EXPECT_EQ(TextOf(kTable + "WinPanel/Hands/Row1/Name"), "Meera") << "the computer seat's row";
    EXPECT_EQ(Find(kTable + "WinPanel/Hands/Row2"), nullptr) << "two seats, two rows";
    Press(kTable + "WinPanel/Home");
    ASSERT_TRUE(Until([&] { return Find("Main/Menu") != nullptr; }, 10));
    Frames(1);
    EXPECT_TRUE(MenuShown());
}

} // namespace
} // namespace scenetest

namespace scenetest {
namespace {

// The lobby's wait for a table with people, on the server's own wait.
class RummyQueue : public RummyScene {
public:
    void ConfigureServer(gameserver::ServerConfig&) override {}
};

TEST_F(RummyQueue, TheWaitingPanelShowsWhoJoinedAndCountsDown) {
    StartApp();
    ASSERT_TRUE(Settle());
    LogInByHand(kDemoPhone, kDemoPassword);
    ASSERT_TRUE(Until([&] { return MenuShown() && Find("Main/Menu/GameRow/Rummy"); }));
    ASSERT_TRUE(WaitFor([&] { return app->Rooms().InLobby(); }));
    Press("Main/Menu/GameRow/Rummy");
    Press("Main/Menu/Game3/Panel/TwoPlayers");
    EXPECT_TRUE(Active("Main/Menu/RummyLoading"));
    ASSERT_TRUE(WaitFor([&] { return !TextOf("Main/Menu/RummyLoading/Panel/Players").empty(); }));
    EXPECT_EQ(TextOf("Main/Menu/RummyLoading/Panel/Players").rfind("Joined 1 of 2: ", 0), 0u)
        << TextOf("Main/Menu/RummyLoading/Panel/Players");
    EXPECT_EQ(TextOf("Main/Menu/RummyLoading/Panel/Countdown"),
              "The table starts in 20 s; computer players take the empty seats.");
    Advance(5.3);  // the label is updated four times a second
    EXPECT_EQ(TextOf("Main/Menu/RummyLoading/Panel/Countdown"),
              "The table starts in 15 s; computer players take the empty seats.");
    EXPECT_EQ(Find("Rummy"), nullptr) << "still in the lobby";
}

} // namespace
} // namespace scenetest

namespace scenetest {
namespace {

// Short turns of the server's clock, a table at once.
class RummyClock : public RummyScene {
public:
    void ConfigureServer(gameserver::ServerConfig& config) override {
        config.roomMatchWaitSeconds = 0;
        config.roomTurnSeconds = 2;
    }
};

TEST_F(RummyClock, ATurnThatRunsOutOnTheServerDropsThePickedCardAndTheTableSaysSo) {
    StartApp();
    ASSERT_TRUE(Settle());
    LogInByHand(kDemoPhone, kDemoPassword);
    ASSERT_TRUE(Until([&] { return MenuShown() && Find("Main/Menu/GameRow/Rummy"); }));
    ASSERT_TRUE(WaitFor([&] { return app->Rooms().InLobby(); }));
    Press("Main/Menu/GameRow/Rummy");
    Press("Main/Menu/Game3/Panel/TwoPlayers");
    ASSERT_TRUE(WaitFor([&] { return Hand().size() == 13u && RummyController::Instance->isMyTurn; }));
    Press(kTable + "ClosedPile/Stack2");
    ASSERT_TRUE(WaitFor([&] { return Hand().size() == 14u; })) << "tapping the closed pile picks";
    ASSERT_TRUE(WaitFor([&] { return Hand().size() == 13u; }, 2000)) << "the clock drops it";
    EXPECT_TRUE(Active(kTable + "Notice"));
    EXPECT_EQ(TextOf(kTable + "Notice"), TurnManager::kTimeOutDropText);
    // The computer seat plays within 4 s, and the turn comes back.
    ASSERT_TRUE(WaitFor([&] { return RummyController::Instance->isMyTurn; }, 3000));
}

} // namespace
} // namespace scenetest

namespace scenetest {
namespace {

class RummyReturn : public RummyScene {
public:
    void ConfigureServer(gameserver::ServerConfig& config) override { config.roomMatchWaitSeconds = 0; }
    std::vector<std::string> Faces() {
        std::vector<std::string> names;
        for (CardView* c : Hand()) names.push_back(c->node().Name());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(RummyReturn, APlayerWhoseConnectionDroppedComesBackToItsSeatWithinTheGrace) {
    StartApp();
    ASSERT_TRUE(Settle());
    LogInByHand(kDemoPhone, kDemoPassword);
    ASSERT_TRUE(Until([&] { return MenuShown() && Find("Main/Menu/GameRow/Rummy"); }));
    platform::RoomService& rooms = app->Rooms();
    ASSERT_TRUE(WaitFor([&] { return rooms.InLobby(); }));
    Press("Main/Menu/GameRow/Rummy");
    Press("Main/Menu/Game3/Panel/TwoPlayers");
    ASSERT_TRUE(WaitFor([&] { return Hand().size() == 13u; }));
    const std::vector<std::string> dealt = Faces();
    const std::string room = rooms.RoomName();

    auto* network = dynamic_cast<platform::NetworkRoomClient*>(&rooms);
    ASSERT_NE(network, nullptr);
    network->Disconnect();
    ASSERT_TRUE(WaitFor([&] { return !rooms.IsConnected(); }));
    Press(kTable + "HomeBtn");
    ASSERT_TRUE(Until([&] { return Find("Main/Menu") != nullptr; }, 10));
    ASSERT_TRUE(WaitFor([&] { return rooms.InLobby(); }, 1500)) << "connected again with the resumed login";
    Press("Main/Menu/GameRow/Rummy");
    Press("Main/Menu/Game3/Panel/TwoPlayers");
    ASSERT_TRUE(WaitFor([&] { return Hand().size() == 13u; }));
    EXPECT_EQ(rooms.RoomName(), room) << "the same table";
    EXPECT_EQ(Faces(), dealt) << "and the same cards";
    EXPECT_EQ(RummyMultiplayer::LocalPlayerIndex(&rooms), 1);
}

} // namespace
} // namespace scenetest
