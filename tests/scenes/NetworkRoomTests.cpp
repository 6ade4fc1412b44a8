// Two devices at one rummy table over the reference server's room hub on
// loopback: each has its own engine, its own network connection and the
// table the scene builder makes; the first to join is the master and deals.

#include "SceneFixture.h"
#include "accounts/Players.h"
#include "accounts/Sessions.h"
#include "db/Database.h"

#include "games/rummy/CardManager.h"
#include "games/rummy/CardView.h"
#include "games/rummy/RummyController.h"
#include "games/rummy/RummyTable.h"
#include "games/rummy/TurnManager.h"
#include "platform/Engine.h"
#include "platform/rooms/NetworkRoomClient.h"
#include "platform/rooms/SocketRoomLink.h"

namespace scenetest {
namespace {

using platform::NetworkRoomClient;
using G = RummyController;

// One player's device. Members are destroyed in reverse order, so the table and the platform with
// its engine go before the client. The event handler holds a pointer to this object, so a device
// must stay at one address; the tests keep each in a unique_ptr.
struct NetDevice {
    NetworkRoomClient client;
    platform::HeadlessPlatform platform;
    std::vector<platform::RoomEvent> events;
    RummyTable table;

    NetDevice(std::uint16_t port, const std::string& token) : client(platform::SocketRoomLink::To({"127.0.0.1", port, "/socket"}), [token] { return token; }) {
        client.Attach(platform.engine());
        client.eventReceived.Subscribe([this](const platform::RoomEvent& e) { events.push_back(e); });
    }
    void Frame() { platform.Frame(); }
    // Each comparison adds 0 or 1. Events are kept for the device's whole life, so waiting for a
    // count of 1 means the first such event since it was made, not since the last check.
    int Count(int code) const {
        int n = 0;
        for (const auto& e : events) n += e.code == code;
        return n;
    }
    // Children already marked as destroyed can still hang under their parent, so they are skipped,
    // as are nodes without a CardView. The result keeps the child order.
    std::vector<CardView*> Under(const platform::Node* parent) const {
        std::vector<CardView*> out;
        for (int i = 0; i < parent->ChildCount(); ++i)
            if (!parent->GetChild(i)->IsDestroyed())
                if (auto* v = parent->GetChild(i)->GetComponent<CardView>()) out.push_back(v);
        return out;
    }
};

// The fixture's app supplies the server and the login, while the devices run on engines of their
// own. Until is used to wait for the app's screens and Run for the devices.
class NetworkRooms : public SceneFixture {
public:
    std::unique_ptr<NetDevice> a, b;

    // Frames of both devices with short real waits, until done (bounded).
    bool Run(const std::function<bool()>& done, int maxFrames = 600) {
        // The condition is tested before each frame and once more after the last. The sleeps give
        // the loopback connection real time to deliver: 600 frames take at least 1.2 s, 900 at
        // least 1.8 s. Device a must exist; b may be null.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            a->Frame();
            if (b) b->Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    // Starts the app as well, so call it once per test and before using the server's database.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    std::string Token() {
        StartApp();
        EXPECT_TRUE(Settle());
        LogInByHand(kDemoPhone, kDemoPassword);
        EXPECT_TRUE(Until([&] { return MenuShown(); }));
        return GameAPIs::GetSessionToken();
    }
    // A session of a second player, made in the server's database: one player
    // holds one seat of a room.
    std::string OtherPlayersToken() {
        std::string error;
        auto database = gameserver::Database::Open((dir / "server" / "gameserver.db").string(), error);
        EXPECT_TRUE(database) << error;
        // EXPECT does not stop the function, and the database is dereferenced below. A failure
        // here or in Sessions::Create gives an empty token, with which Connect refuses, so
        // EnterRoom then fails at its first step.
        if (!database) return {};
        const std::int64_t now = std::time(nullptr);
        std::int64_t id = gameserver::Players::Create(*database, "9000000002", "Second player", "unused", 0, now);
        EXPECT_GT(id, 0);
        return gameserver::Sessions::Create(*database, id, now, 3600, 5).value_or("");
    }
    // Each step waits for the state the next one needs: connected, in the lobby, in the room. Run
    // also steps the other device if there is one, so it keeps handling its messages meanwhile.
    void EnterRoom(NetDevice& d, int playerIndex) {
        ASSERT_TRUE(d.client.Connect({}));
        ASSERT_TRUE(Run([&] { return d.client.CurrentState() == platform::RoomService::State::Connected; }));
        d.client.JoinLobby();
        ASSERT_TRUE(Run([&] { return d.client.InLobby(); }));
        // Set before the join so that the other player receives them together with the new
        // arrival.
        d.client.SetLocalProperties({{"PlayerIndex", int32_t{playerIndex}}});
        // Both devices give the same name, so the first call creates the room and the second joins
        // it.
        d.client.JoinOrCreateRoom("Room_77", {2, true});
        ASSERT_TRUE(Run([&] { return d.client.InRoom(); }));
    }
};

TEST_F(NetworkRooms, NobodyLoggedInConnectsNothingAndALogoutEndsTheConnection) {
    const std::string token = Token();
    a = std::make_unique<NetDevice>(server->Port(), "");
    EXPECT_FALSE(a->client.Connect({})) << "no token, no connection";
    EXPECT_EQ(a->client.CurrentState(), platform::RoomService::State::Disconnected);

    a = std::make_unique<NetDevice>(server->Port(), token);
    ASSERT_TRUE(a->client.Connect({}));
    ASSERT_TRUE(Run([&] { return a->client.CurrentState() == platform::RoomService::State::Connected; }));
    Press("Main/Menu/Header/Settings");
    // The logout happens in the app, not on the device; the two are linked only by the session
    // token. The device then needs frames of its own to notice the closed connection.
    Press("Main/Menu/Settings/Panel/Logout");
    ASSERT_TRUE(Until([&] { return Active("Main/Loading/LoginPanel/LoginForm/Phone"); }));
    EXPECT_TRUE(Run([&] { return a->client.CurrentState() == platform::RoomService::State::Disconnected; }))
        << "the hub closes the connection of the ended session";
}

TEST_F(NetworkRooms, TwoClientsSeeEachOthersMovesAndTheMastersDeal) {
    const std::string token = Token();
    ASSERT_FALSE(token.empty());
    const std::uint16_t port = server->Port();
    a = std::make_unique<NetDevice>(port, token);
    b = std::make_unique<NetDevice>(port, OtherPlayersToken());
    // The order decides the roles: a enters first and so becomes the master, which the checks and
    // the deal below count on.
    EnterRoom(*a, 1);
    EnterRoom(*b, 2);
    ASSERT_TRUE(Run([&] { return a->client.PlayerCount() == 2 && b->client.PlayerCount() == 2; }));
    EXPECT_EQ(a->client.MasterClient(), a->client.LocalPlayer().actorNumber);
    EXPECT_FALSE(b->client.IsMasterClient());
    ASSERT_TRUE(Run([&] {
        auto players = a->client.Players();
        // The size is tested first because it guards the index. Entry 1 is the second to join, b,
        // which entered with PlayerIndex 2.
        return players.size() == 2 && platform::IntProperty(players[1].customProperties, "PlayerIndex") == 2;
    })) << "properties travel with the join";

    // B's table first, then the master's, whose first frame deals.
    GameManager::isTwo = false;
    b->platform.engine().Build([&] { b->table = RummyTable::Build(*b->platform.engine().CreateRoot("Scene"), {}, 4); });
    a->platform.engine().Build([&] { a->table = RummyTable::Build(*a->platform.engine().CreateRoot("Scene"), {}, 4); });
    ASSERT_TRUE(Run([&] { return a->Under(a->table.handRow).size() == 13u; }));
    // The 13 cards dealt and the 39 left make 52. At this point only the master's hand has left
    // b's deck, as b draws its own later.
    ASSERT_TRUE(Run([&] { return b->Count(G::DealCard) == 1 && b->table.cardManager->cardDeck.cards.size() == 39u; }))
        << "the master's draws reach the other's deck";
    EXPECT_EQ(a->table.cardManager->cardDeck.cards.size(), 39u);
    ASSERT_TRUE(Run([&] { return b->Under(b->table.handRow).size() == 13u; }, 900)) << "B deals itself 1.5 s later";

    // A picks from the closed pile and drops: B sees both (events 53 and 50).
    a->table.controller->isMyTurn = true;
    // The turn flag is set by hand above, so the test need not wait for the table to pass the
    // turn. The pick makes a hand of 13 + 1 = 14.
    a->table.cardManager->PickMe();
    ASSERT_TRUE(Run([&] { return b->Count(G::PickCardCloseDeck) == 1; }));
    ASSERT_TRUE(Run([&] { return a->Under(a->table.handRow).size() == 14u; }));
    CardView* drop = a->Under(a->table.handRow)[3];
    // DropZone is given only the pile, so the card to drop is handed over through selectedCard.
    a->table.cardManager->selectedCard = drop;
    a->table.cardManager->DropZone(a->table.openPile);
    ASSERT_TRUE(Run([&] { return b->Under(b->table.openPile).size() == 1u; }, 900));
    CardView* seen = b->Under(b->table.openPile)[0];
    // Each device has its own CardView objects, so the card is recognised by rank and suit and not
    // by pointer.
    EXPECT_EQ(seen->cardRank, drop->cardRank);
    EXPECT_EQ(seen->cardSuit, drop->cardSuit);

    // B takes it from the open pile: A sees event 51 and the card leave its pile.
    b->table.controller->isMyTurn = true;
    b->table.cardManager->selectedCard = seen;
    b->table.cardManager->PickedCardByMeFromOpenDeck(int(seen->cardRank), int(seen->cardSuit));
    ASSERT_TRUE(Run([&] { return a->Count(G::PickCardOpenDeck) == 1; }));
    // The event and the card's removal are awaited separately, as the view may leave the pile some
    // frames after the event came in.
    ASSERT_TRUE(Run([&] { return a->Under(a->table.openPile).empty(); }, 900));

    // The hub going away mid-match leaves the table usable.
    server->Stop();
    ASSERT_TRUE(Run([&] { return !a->client.IsConnected(); }, 900));
    int loads = 0;
    // A small scene registered under the main menu's name lets Home load something on this engine,
    // and the counter shows that it loads exactly once, within a single frame.
    a->platform.engine().RegisterScene(G::kMainMenuScene, [&](platform::Engine& e) {
        ++loads;
        e.CreateRoot("Menu");
    });
    a->table.controller->Home();
    a->Frame();
    EXPECT_EQ(loads, 1);
    // Already stopped above; releasing it leaves the fixture no server to stop again.
    server.reset();
}

} // namespace
} // namespace scenetest
