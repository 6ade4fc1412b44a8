/*
 * Checks a match from seating to the way home, and the connection code beneath it. The RummyMatch
 * cases build one or two Devices on a RoomHub and run frames by hand; an event raised on one
 * device shows on another only after that device's own frames, hence the pairs of Frame calls
 * before many checks. The Connection fixture leaves the table out and runs RummyMultiplayer on a
 * bare client, with GameManager added for entering a room. GameManager's flags and
 * RummyMultiplayer's events are static and outlive a test, so they are reset or unsubscribed at
 * the end.
 */
#include "TableFixture.h"

#include "games/rummy/RummyMultiplayer.h"
#include "lobby/GameManager.h"
#include "platform/Engine.h"
#include "platform/tween/TweenEngine.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

using namespace rummytest;
using G = RummyController;

namespace {

// The table's way home lands in a scene of this name.
void RegisterMenu(platform::Engine& engine, int* loads) {
    // The pointer is captured by value, so the counter has to stay alive for as long as the engine
    // may load this scene.
    engine.RegisterScene(G::kMainMenuScene, [loads](platform::Engine& e) {
        ++*loads;
        e.CreateRoot("Menu");
    });
}

TEST(RummyMatch, SeatsFollowTheTableSizeAndTheFirstTurnIsSeatZerosTheLocalPlayers) {
    for (bool two : {true, false}) {
        platform::RoomHub hub;
        Device d(hub, 1);
        d.BuildTable(4);
        // Set after the table is built and before its first frame, because the seats are set up
        // when the table's own announcement comes back in that frame.
        GameManager::isTwo = two;  // the lobby's choice decides, whatever the table was built for
        // The seats are switched off first, so a seat found active below was activated by the
        // set-up and not left on by the builder.
        for (Node* seat : d.table.seats) seat->SetActive(false);
        d.Frame();  // the table announced its seat when it woke; it sets up on the echo
        ASSERT_EQ(d.EventsWithCode(G::SwitchTurn), 1);
        EXPECT_EQ(d.events[0].content, (RoomPayload{int32_t{1}}));
        const int n = two ? 2 : 4;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(d.table.seats[i]->ActiveSelf(), i < n) << two << " seat " << i;
        EXPECT_EQ(d.turns().ActivePLayersCounT(), n);
        EXPECT_EQ(d.cards().firstbotIndex, 1);
        // The bot range is half-open, from 1 up to but not including n: two seats give one bot at
        // seat 1, four seats give bots at 1, 2 and 3. Seat 0 is the local player's and opens the
        // match.
        EXPECT_EQ(d.cards().lastbotIndex, n);
        for (int i = 1; i < n; ++i) EXPECT_NE(d.cards().GetBotHand(i), nullptr) << i;
        EXPECT_EQ(d.turns().currentPlayerIndex, 0);
        EXPECT_TRUE(d.match().isMyTurn);
        EXPECT_FALSE(d.match().isBotTurn);
    }
    // The flag is static, so a value left behind would decide the table size of later tests in the
    // same process.
    GameManager::isTwo = false;
}

TEST(RummyMatch, ActionFiresOneAndAHalfSecondsAfterTheFirstTurn) {
    platform::RoomHub hub;
    Device d(hub, 1);
    d.BuildTable(4);
    int fired = 0;
    d.match().action.Subscribe([&] { ++fired; });
    d.Frame();
    d.Frame();
    // Brackets the delay from both sides. With the two frames before it, about 1.48 s have passed
    // here and nothing may have fired; 0.1 s later the 1.5 s mark is behind and the action has
    // fired exactly once.
    d.Advance(1.45);
    EXPECT_EQ(fired, 0);
    d.Advance(0.1);
    EXPECT_EQ(fired, 1);
}

// Person 2 holds player entry 1. Building the table swaps entries 0 and 1 on that device, so entry
// 1 points at seats[0] there, while device a keeps the plain order. The swap is checked before a
// frame has run, and so before an announcement can have come back.
TEST(RummyMatch, TheSecondPersonTakesTheFirstSeatObjectBeforeAnnouncing) {
    platform::RoomHub hub;
    Device a(hub, 1), b(hub, 2);
    a.BuildTable(4);
    b.BuildTable(4);
    EXPECT_EQ(b.match().players[0].Get(), b.table.seats[1]);
    EXPECT_EQ(b.match().players[1].Get(), b.table.seats[0]);
    EXPECT_EQ(a.match().players[0].Get(), a.table.seats[0]);
    for (int i = 0; i < 3; ++i) {
        a.Frame();
        b.Frame();
    }
    // Both announcements reach both devices; the deal is the master's.
    EXPECT_EQ(a.EventsWithCode(G::SwitchTurn), 2);
    EXPECT_EQ(b.EventsWithCode(G::SwitchTurn), 2);
    EXPECT_EQ(b.events[0].content, (RoomPayload{int32_t{1}}));
    EXPECT_EQ(b.events[1].content, (RoomPayload{int32_t{2}}));
    EXPECT_EQ(b.cards().firstbotIndex, 1) << "the table's preset";
    EXPECT_EQ(b.EventsWithCode(G::DealCard), 1);
    EXPECT_EQ(a.HandCards().size(), 13u);
    // The turn goes by player entry and not by seat object: entry 0 is person 1 on both devices,
    // so b waits although its own person sits on seats[0].
    EXPECT_FALSE(b.match().isMyTurn) << "seat 0 is the first person's";
    EXPECT_TRUE(a.match().isMyTurn);
}

TEST(RummyMatch, DeclaringShowsTheResultAndStopsTime) {
    struct Case {
        bool canWin;
        const char* text;
    } cases[] = {{false, "YOU LOSS!"}, {true, "YOU WON!"}};
    // Each case gets a fresh hub and devices, because declaring sets the time scale to 0 and
    // nothing in this flow sets it back.
    for (const Case& c : cases) {
        platform::RoomHub hub;
        Device a(hub, 1), b(hub, 2);
        a.BuildTable(4);
        b.BuildTable(4);
        a.Frame();
        b.Frame();
        a.cards().UserCanWin = c.canWin;
        // A declaration may come from any validation state; keep it as set.
        a.match().ShowCardForWin();
        EXPECT_TRUE(a.table.winPanel->ActiveSelf());
        EXPECT_EQ(a.match().ResultText(), c.text);
        EXPECT_EQ(a.engine().TimeScale(), 0);

        // The other device hears it: a winning declaration there is a loss here.
        b.Frame();
        b.Frame();
        ASSERT_EQ(b.EventsWithCode(G::WinCall), 1);
        EXPECT_EQ(a.EventsWithCode(G::WinCall), 0) << "sent to the others";
        // The payload carries the declaring player's index and whether the declaration was valid.
        // The receiver shows the opposite of the sender, so a failed declaration by a makes b the
        // winner.
        EXPECT_EQ(b.events.back().content, (RoomPayload{int32_t{1}, c.canWin}));
        EXPECT_TRUE(b.table.winPanel->ActiveSelf());
        EXPECT_EQ(b.match().ResultText(), c.canWin ? "YOU LOSS!" : "YOU WON!");
        EXPECT_EQ(b.engine().TimeScale(), 0);
    }
}

TEST(RummyMatch, StoppedTimeHoldsTheTurnTimer) {
    platform::RoomHub hub;
    Device d(hub, 1);
    d.BuildTable(4);
    d.Frame();
    d.Frame();
    d.Advance(5);
    d.match().ShowCardForWin();
    // Turn count and ring fill are sampled after time has stopped; a further 60 s would be ample
    // for a running timer to move either of them.
    int turns = d.turns().TurnsStarted();
    float fill = d.turns().TimerRing(0)->fillAmount;
    d.Advance(60);
    EXPECT_EQ(d.turns().TurnsStarted(), turns);
    EXPECT_EQ(d.turns().TimerRing(0)->fillAmount, fill);
}

TEST(RummyMatch, EventsOfAnotherDeviceEndTheMatchOrEmptyThePile) {
    platform::RoomHub hub;
    Device a(hub, 1), b(hub, 2);
    a.BuildTable(4);
    a.Frame();
    // Capture starts once the table is up, so the three lines counted below belong to the three
    // malformed events.
    LogCapture log;
    // Wrong shapes change nothing.
    b.client.RaiseEvent(G::leaveRoom, {true}, RoomReceivers::Others);
    b.client.RaiseEvent(G::WinCall, {int32_t{2}}, RoomReceivers::Others);
    b.client.RaiseEvent(G::EmptyCloseDeck, {}, RoomReceivers::Others);
    a.Frame();
    a.Frame();
    EXPECT_FALSE(a.table.winPanel->ActiveSelf());
    EXPECT_TRUE(a.table.pickButton->node().ActiveSelf());
    EXPECT_EQ(a.engine().TimeScale(), 1);
    EXPECT_EQ(log.lines.size(), 3u);

    // Well formed, the same event hides the pick button, since the closed pile has nothing left to
    // pick.
    b.client.RaiseEvent(G::EmptyCloseDeck, {int32_t{2}}, RoomReceivers::Others);
    a.Frame();
    a.Frame();
    EXPECT_FALSE(a.table.pickButton->node().ActiveSelf());

    // The other person left: the panel shows as supplied, time runs on.
    b.client.RaiseEvent(G::leaveRoom, {int32_t{2}}, RoomReceivers::Others);
    a.Frame();
    a.Frame();
    EXPECT_TRUE(a.table.winPanel->ActiveSelf());
    EXPECT_EQ(a.match().ResultText(), "YOU WON!");
    // Unlike a declaration, the other person's leaving shows the panel without stopping time.
    EXPECT_EQ(a.engine().TimeScale(), 1);
}

TEST(RummyMatch, APersonWhoseConnectionGoesAwayEndsTheMatchLikeOneWhoLeft) {
    platform::RoomHub hub;
    Device a(hub, 1);
    // Held by pointer so that the device can be destroyed in the middle of the test. It raises no
    // leaveRoom itself; the room's own notice of the loss has to end the match.
    auto b = std::make_unique<Device>(hub, 2);
    a.BuildTable(4);
    a.Frame();
    b.reset();
    a.Frame();
    a.Frame();
    EXPECT_TRUE(a.table.winPanel->ActiveSelf());
    EXPECT_EQ(a.match().ResultText(), "YOU WON!");
}

TEST(RummyMatch, HomeTellsTheOthersLeavesTheRoomAndLoadsTheMenu) {
    platform::RoomHub hub;
    Device a(hub, 1), b(hub, 2);
    int loads = 0;
    RegisterMenu(a.engine(), &loads);
    a.BuildTable(4);
    a.Frame();
    // Declaring first stops time, so the check below can show that Home leaves the time scale at
    // 0.
    a.match().ShowCardForWin();
    a.match().Home();
    a.Frame();
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(a.client.InRoom());
    EXPECT_EQ(a.engine().TimeScale(), 0) << "the menu's wallet manager restores it";
    b.Frame();
    b.Frame();
    ASSERT_GE(b.EventsWithCode(G::leaveRoom), 1);
    EXPECT_EQ(hub.PlayersIn("Room_1"), 1);
}

TEST(RummyMatch, HomeWorksWithTheRoomServiceGone) {
    auto hub = std::make_unique<platform::RoomHub>();
    Device d(*hub, 1);
    int loads = 0;
    RegisterMenu(d.engine(), &loads);
    d.BuildTable(4);
    d.Frame();
    // The hub goes away while the device still has its client. Home must then not depend on an
    // answer from the room to reach the menu scene.
    hub.reset();
    d.Advance(1);
    d.match().Home();
    d.Frame();
    EXPECT_EQ(loads, 1);
}

TEST(RummyMatch, TheOpeningDealSlidesThirteenCardsOutOneAfterAnother) {
    platform::RoomHub hub;
    Device d(hub, 1);
    d.BuildTable(4);
    Node* deal = d.table.root->Find("OpeningDeal");
    ASSERT_NE(deal, nullptr);
    const float w = RummyTable::kCardSize.x;
    d.Frame();
    EXPECT_EQ(deal->ChildCount(), 1);
    // One back is out after the first frame, and 1.58 s later all thirteen are out and at rest but
    // not yet removed.
    d.Advance(0.1 * 13 + 0.28);
    ASSERT_EQ(deal->ChildCount(), 13);
    for (int i = 0; i < 13; ++i) {
        platform::Vec2 p = deal->GetChild(i)->rect.anchoredPosition;
        // The first back rests at -8w/3 and each next one w/3 + 20 further right, so the last, i =
        // 12, ends at 4w/3 + 240.
        EXPECT_NEAR(p.x, -8 * w / 3 + i * (w / 3 + 20), 1e-3) << i;
        EXPECT_NEAR(p.y, -80, 1e-3) << i;
    }
    d.Advance(0.5);
    int left = 0;
    // Counts the backs not marked destroyed, so one that is still listed as a child while it waits
    // for removal does not count as left.
    for (int i = 0; i < deal->ChildCount(); ++i) left += !deal->GetChild(i)->IsDestroyed();
    EXPECT_EQ(left, 0) << "the backs give way to the dealt hand";
}

// Runs the connection component on an in-process client with no table. The hub is declared first
// and so destroyed last, after the client that refers to it.
struct Connection : ::testing::Test {
    platform::RoomHub hub;
    platform::InProcessRoomClient client{hub};
    platform::HeadlessPlatform platform;
    RummyMultiplayer* rooms = nullptr;
    int joined = 0, failed = 0;
    platform::SubscriptionId joinedId = 0, failedId = 0;

    void SetUp() override {
        // The client is attached before the component is built, so the engine already has a room
        // client when the component starts.
        client.Attach(platform.engine());
        joinedId = RummyMultiplayer::OnjoinRoom.Subscribe([this] { ++joined; });
        failedId = RummyMultiplayer::OnjoinRoomFailed.Subscribe([this] { ++failed; });
        platform.engine().Build([&] {
            rooms = platform.engine().CreateRoot("Services")->AddComponent<RummyMultiplayer>();
        });
    }
    void TearDown() override {
        // The handlers capture this fixture, while the events are static and live on; left
        // subscribed, they would be called on a destroyed object in the next test.
        RummyMultiplayer::OnjoinRoom.Unsubscribe(joinedId);
        RummyMultiplayer::OnjoinRoomFailed.Unsubscribe(failedId);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) platform.Frame();
    }
    int Index() const { return RummyMultiplayer::LocalPlayerIndex(&client); }
};

TEST_F(Connection, ConnectsJoinsTheLobbyAndNumbersThePersonInARoom) {
    EXPECT_EQ(RummyMultiplayer::Instance.Get(), rooms);
    Frames(2);
    EXPECT_TRUE(client.InLobby());
    EXPECT_EQ(Index(), -1);
    EXPECT_EQ(joined, 0) << "lobby property changes open nothing";

    // A second person joins first, so this one is number 2.
    platform::InProcessRoomClient other(hub);
    other.Connect({});
    other.Poll();
    other.JoinLobby();
    other.Poll();
    other.JoinOrCreateRoom("Room_5", {2, true});
    other.Poll();
    client.JoinOrCreateRoom("Room_5", {2, true});
    Frames(2);
    // Being second in the room gives index 2. Outside a room the index reads -1, as before joining
    // and after leaving.
    EXPECT_EQ(Index(), 2);
    EXPECT_EQ(joined, 1) << "setting the index raised it";

    // Any later change of any player's properties raises it again.
    other.SetLocalProperties({{"Colour", int32_t{3}}});
    Frames(2);
    EXPECT_EQ(joined, 2);

    // A full room fails.
    platform::InProcessRoomClient third(hub);
    third.Connect({});
    third.Poll();
    third.JoinLobby();
    third.Poll();
    // Gives up the place in Room_5 so that third can take it. With the limit of 2 reached by other
    // and third, the later attempt to come back must fail. Leaving also drops the client out of
    // the lobby, hence the JoinLobby before that attempt.
    rooms->LeaveRoom();
    Frames(2);
    EXPECT_EQ(Index(), -1);
    client.JoinLobby();
    Frames(2);
    third.JoinOrCreateRoom("Room_5", {2, true});
    third.Poll();
    client.JoinOrCreateRoom("Room_5", {2, true});
    Frames(2);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(Index(), -1);
}

// The counter starts at 1 and goes up with each call. A second component leaves Instance pointing
// at the first, and its node is gone after one frame.
TEST_F(Connection, NextPlayerIndexCountsUpAndASecondCopyRemovesItself) {
    EXPECT_EQ(rooms->GetNextPlayerIndex(), 1);
    EXPECT_EQ(rooms->GetNextPlayerIndex(), 2);
    EXPECT_EQ(rooms->GetNextPlayerIndex(), 3);
    Node* copy = nullptr;
    platform.engine().Build([&] {
        copy = platform.engine().CreateRoot("Services2");
        copy->AddComponent<RummyMultiplayer>();
    });
    Frames(1);
    EXPECT_EQ(RummyMultiplayer::Instance.Get(), rooms);
    EXPECT_EQ(platform.engine().Find("Services2"), nullptr);
}

TEST_F(Connection, TheLobbyEntersARoomOnlyFromTheLobby) {
    GameManager* lobby = nullptr;
    Node* loading = nullptr;
    int rummyLoads = 0;
    platform.engine().RegisterScene("Rummy", [&](platform::Engine& e) {
        ++rummyLoads;
        e.CreateRoot("Table");
    });
    platform.engine().Build([&] {
        Node* menu = platform.engine().CreateRoot("Menu");
        loading = menu->CreateChild("RummyLoading");
        loading->SetActive(false);
        lobby = menu->AddComponent<GameManager>();
        // The lobby reaches the connection only through these two event pointers: a successful
        // join leads to the Rummy scene, a failed one hides the waiting panel.
        lobby->rummyloading = loading;
        lobby->joinRoomEvent = &RummyMultiplayer::OnjoinRoom;
        lobby->joinRoomFailedEvent = &RummyMultiplayer::OnjoinRoomFailed;
    });
    lobby->SetRoomPlayer(true);
    EXPECT_TRUE(GameManager::isTwo);
    EXPECT_TRUE(GameManager::homeFromRummy);

    // The menu stays through the scene loads of this test.
    platform.engine().DontDestroyOnLoad(loading);

    lobby->OpenGameInScene("ignored");  // not connected yet: nothing
    EXPECT_FALSE(loading->ActiveSelf());
    Frames(2);
    ASSERT_TRUE(client.InLobby());
    // In the lobby the press shows the waiting panel at once; the frames that follow create the
    // room, number the person 1, load the scene once and hide the panel again.
    lobby->OpenGameInScene("ignored");
    EXPECT_TRUE(loading->ActiveSelf());
    Frames(3);
    EXPECT_EQ(hub.RoomCount(), 1);
    EXPECT_EQ(Index(), 1);
    EXPECT_EQ(rummyLoads, 1);
    EXPECT_FALSE(loading->ActiveSelf());

    // Back from a room the service is connected but out of the lobby: the
    // first press only joins the lobby, the second enters a room.
    rooms->LeaveRoom();
    Frames(2);
    ASSERT_TRUE(client.IsConnected());
    ASSERT_FALSE(client.InLobby());
    // This press leaves the panel hidden and the room count at 0, since the client is connected
    // but has to rejoin the lobby before it can enter a room.
    lobby->OpenGameInScene("ignored");
    EXPECT_FALSE(loading->ActiveSelf());
    Frames(2);
    EXPECT_TRUE(client.InLobby());
    EXPECT_EQ(hub.RoomCount(), 0);
    EXPECT_EQ(rummyLoads, 1);
    lobby->OpenGameInScene("ignored");
    Frames(3);
    EXPECT_EQ(hub.RoomCount(), 1);
    EXPECT_EQ(rummyLoads, 2);

    // A room that cannot be joined hides the waiting panel and stays put.
    GameManager::gameManager->rummyloading->SetActive(true);
    // Raises the failure event by hand, so the lobby's reaction is checked without having to fill
    // a room first.
    RummyMultiplayer::OnjoinRoomFailed.Invoke();
    EXPECT_FALSE(loading->ActiveSelf());
    GameManager::isTwo = GameManager::homeFromRummy = false;
}

} // namespace
