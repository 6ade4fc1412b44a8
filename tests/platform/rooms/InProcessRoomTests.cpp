/*
 * Runs several room clients in one process, each on its own headless engine but joined through a
 * shared hub, and checks what each of them sees. Requests go out through the client, and their
 * results arrive as callbacks when that device runs a frame, so the tests decide the order by
 * choosing whose frame runs next. Callbacks are written to a log as short texts, and raised events
 * are kept whole. Covered are joining and leaving, events, properties, remote calls and a client
 * that is destroyed while in a room.
 */
#include "backend/headless/HeadlessPlatform.h"
#include "platform/rooms/InProcessRoomClient.h"
#include "platform/rooms/RoomHub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::HeadlessPlatform;
using platform::InProcessRoomClient;
using platform::RoomEvent;
using platform::RoomHub;
using platform::RoomOptions;
using platform::RoomPayload;
using platform::RoomReceivers;
using platform::RoomService;

// One device: an engine with its own connection to the shared hub.
struct Device {
    // Declared before the client, which attaches to this platform's engine, so the client is
    // destroyed first.
    HeadlessPlatform platform;
    InProcessRoomClient client;
    std::vector<std::string> log;
    std::vector<RoomEvent> events;

    // The handlers below capture this, so a Device has to stay where it was constructed and cannot
    // be copied or moved.
    explicit Device(RoomHub& hub) : client(hub) {
        client.Attach(platform.engine());
        client.connected.Subscribe([this] { log.push_back("connected"); });
        client.joinedLobby.Subscribe([this] { log.push_back("lobby"); });
        client.joinedRoom.Subscribe([this] { log.push_back("joined " + std::to_string(client.PlayerCount())); });
        client.joinRoomFailed.Subscribe([this](int, const std::string& why) { log.push_back("failed " + why); });
        client.playerEntered.Subscribe([this](const platform::RoomPlayer& p) {
            log.push_back("entered " + std::to_string(p.actorNumber));
        });
        client.playerPropertiesChanged.Subscribe([this](const platform::RoomPlayer& p, const platform::RoomProperties&) {
            // -99 marks a player without a usable PlayerIndex and cannot be mistaken for -1, which
            // a test below stores as a real value.
            log.push_back("props " + std::to_string(p.actorNumber) + "=" +
                          std::to_string(platform::IntProperty(p.customProperties, "PlayerIndex").value_or(-99)));
        });
        client.leftRoom.Subscribe([this] { log.push_back("left"); });
        client.eventReceived.Subscribe([this](const RoomEvent& e) { events.push_back(e); });
    }
    void Frame() { platform.Frame(); }
    // Runs a frame after each request, because the next one depends on the state that the callback
    // brings; joining the lobby before being connected is refused. The return values are ignored,
    // so callers look at the log to learn whether the join worked.
    void EnterRoom(const std::string& name, int maxPlayers = 4) {
        client.Connect({"app", "eu"});
        Frame();
        client.JoinLobby();
        Frame();
        client.JoinOrCreateRoom(name, RoomOptions{maxPlayers, true});
        Frame();
    }
};

TEST(InProcessRoom, CallbacksArriveOnALaterFrameInOrder) {
    RoomHub hub;
    Device a(hub);
    EXPECT_FALSE(a.client.JoinLobby()) << "not connected yet";
    ASSERT_TRUE(a.client.Connect({"app", "eu"}));
    EXPECT_TRUE(a.log.empty()) << "nothing is delivered inside the request";
    EXPECT_EQ(a.client.CurrentState(), RoomService::State::Connecting);
    a.Frame();
    EXPECT_EQ(a.log, (std::vector<std::string>{"connected"}));
    ASSERT_TRUE(a.client.JoinLobby());
    a.Frame();
    EXPECT_TRUE(a.client.InLobby());
    ASSERT_TRUE(a.client.JoinOrCreateRoom("Room_7", RoomOptions{1, true}));
    // The request was accepted, but the client is in the room only after the next frame.
    EXPECT_FALSE(a.client.InRoom());
    a.Frame();
    EXPECT_EQ(a.log.back(), "joined 1");
    EXPECT_TRUE(a.client.IsMasterClient());
    EXPECT_EQ(a.client.RoomName(), "Room_7");
    EXPECT_EQ(a.client.LocalPlayer().actorNumber, 1);

    // A handler raising an event to all hears it on the next frame, not in the same poll.
    a.client.eventReceived.Subscribe([&](const RoomEvent& e) {
        // Only code 1 is answered, so the event with code 2 does not set off another one.
        if (e.code == 1) a.client.RaiseEvent(2, {}, RoomReceivers::All);
    });
    a.client.RaiseEvent(1, {int32_t{5}, true}, RoomReceivers::All);
    // The sender is alone in the room, so this event reaches nobody and the next frame delivers
    // just the one with code 1.
    a.client.RaiseEvent(9, {}, RoomReceivers::Others);
    a.Frame();
    ASSERT_EQ(a.events.size(), 1u);
    EXPECT_EQ(a.events[0].code, 1);
    EXPECT_EQ(a.events[0].content, (RoomPayload{int32_t{5}, true}));
    EXPECT_EQ(a.events[0].sender, 1);
    a.Frame();
    ASSERT_EQ(a.events.size(), 2u);
    EXPECT_EQ(a.events[1].code, 2);

    ASSERT_TRUE(a.client.LeaveRoom());
    a.Frame();
    EXPECT_EQ(a.log.back(), "left");
    EXPECT_EQ(a.client.CurrentState(), RoomService::State::Connected);
    EXPECT_FALSE(a.client.RaiseEvent(1, {}, RoomReceivers::All));
    // The hub drops a room when its last player leaves.
    EXPECT_EQ(hub.RoomCount(), 0);
}

TEST(InProcessRoom, TwoClientsShareARoomEventsToOthersSkipTheSender) {
    RoomHub hub;
    Device a(hub), b(hub);
    a.EnterRoom("Room_1");
    b.EnterRoom("Room_1");
    // The news that b joined reaches a only on a's own frame, and that frame came before the join.
    a.Frame();
    // The number after "joined" is the player count, while the one after "entered" is the actor
    // number of the newcomer; both happen to be 2 here.
    EXPECT_EQ(b.log.back(), "joined 2");
    EXPECT_EQ(a.log.back(), "entered 2");
    EXPECT_EQ(a.client.PlayerCount(), 2);
    EXPECT_EQ(b.client.MasterClient(), 1);
    EXPECT_FALSE(b.client.IsMasterClient());

    b.client.SetLocalProperties({{"PlayerIndex", int32_t{2}}});
    a.Frame();
    b.Frame();
    EXPECT_EQ(a.log.back(), "props 2=2");
    EXPECT_EQ(b.log.back(), "props 2=2") << "changes are broadcast to the setter as well";

    // The two events differ in their receivers: b gets both, in the order they were raised, and a
    // gets only the one sent to all.
    a.client.RaiseEvent(50, {int32_t{3}, int32_t{1}, int32_t{1}}, RoomReceivers::Others);
    a.client.RaiseEvent(56, {int32_t{1}}, RoomReceivers::All);
    a.Frame();
    b.Frame();
    ASSERT_EQ(b.events.size(), 2u);
    EXPECT_EQ(b.events[0].code, 50);
    EXPECT_EQ(b.events[1].code, 56);
    ASSERT_EQ(a.events.size(), 1u);
    EXPECT_EQ(a.events[0].code, 56);

    // The master leaves: the other becomes master.
    a.client.LeaveRoom();
    a.Frame();
    b.Frame();
    EXPECT_EQ(b.client.PlayerCount(), 1);
    EXPECT_TRUE(b.client.IsMasterClient());
}

TEST(InProcessRoom, AFullRoomFailsTheJoinAndLeavesTheClientInTheLobby) {
    RoomHub hub;
    Device a(hub), b(hub);
    a.EnterRoom("Room_3", 1);
    // The room already holds its one allowed player, so asking for the same name fails instead of
    // creating a second room.
    b.EnterRoom("Room_3", 1);
    EXPECT_EQ(b.log.back(), "failed Game full");
    EXPECT_TRUE(b.client.InLobby());
    EXPECT_EQ(hub.PlayersIn("Room_3"), 1);
}

TEST(InProcessRoom, RemoteCallsRunTheCallerAtOnceAndTheOthersLater) {
    RoomHub hub;
    Device a(hub), b(hub);
    a.EnterRoom("R");
    b.EnterRoom("R");
    a.Frame();
    std::vector<std::string> calls;
    // Both clients register under the same number, which is how a call finds its counterpart on
    // the other device.
    a.client.RegisterObject(7, [&](const platform::RemoteCall& c) { calls.push_back("a:" + c.method); });
    b.client.RegisterObject(7, [&](const platform::RemoteCall& c) {
        // Calls that reach b in this test carry an int32 first; at and get would throw on a
        // missing argument or another type.
        calls.push_back("b:" + c.method + std::to_string(std::get<int32_t>(c.args.at(0))));
    });
    ASSERT_TRUE(a.client.Call(7, "Deal", {int32_t{4}}, RoomReceivers::All));
    // The caller's own handler has already run inside Call, while b's waits for b's next frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Deal"}));
    a.client.Call(7, "Remove", {int32_t{9}}, RoomReceivers::Others);
    b.Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"a:Deal", "b:Deal4", "b:Remove9"}));
    a.Frame();
    EXPECT_EQ(calls.size(), 3u) << "a call to others does not come back";

    // Without a handler the call is dropped and counted, and nothing is run.
    b.client.UnregisterObject(7);
    a.client.Call(7, "Remove", {int32_t{1}}, RoomReceivers::Others);
    b.Frame();
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(b.client.UnhandledCalls(), 1);
}

TEST(InProcessRoom, PropertiesOutsideARoomAreKeptAndCarriedIn) {
    RoomHub hub;
    Device a(hub);
    a.client.Connect({});
    a.Frame();
    // Outside a room the change takes effect at once, with no frame needed before it can be read.
    EXPECT_TRUE(a.client.SetLocalProperties({{"PlayerIndex", int32_t{-1}}}));
    EXPECT_EQ(platform::IntProperty(a.client.LocalPlayer().customProperties, "PlayerIndex"), -1);
    EXPECT_FALSE(a.client.SetCustomProperties(5, {{"x", true}})) << "no other player outside a room";
    // Joins straight from the connected state; the lobby step is not required.
    a.client.JoinOrCreateRoom("R", {});
    a.Frame();
    EXPECT_EQ(platform::IntProperty(a.client.LocalPlayer().customProperties, "PlayerIndex"), -1);
    // A missing property gives no value at all, which keeps it apart from a stored -1.
    EXPECT_EQ(platform::IntProperty(a.client.LocalPlayer().customProperties, "Missing"), std::nullopt);
}

TEST(InProcessRoom, AClientThatGoesAwayLeavesItsRoom) {
    // Declared first so that it outlives the devices; b's client still needs it while being
    // destroyed, to leave the room.
    RoomHub hub;
    Device a(hub);
    a.EnterRoom("R");
    {
        // b never calls LeaveRoom: the end of the block destroys it, and that alone has to take it
        // out of the room. a learns of it on its next frame.
        Device b(hub);
        b.EnterRoom("R");
        a.Frame();
        EXPECT_EQ(a.client.PlayerCount(), 2);
    }
    a.Frame();
    EXPECT_EQ(a.client.PlayerCount(), 1);
    EXPECT_EQ(hub.PlayersIn("R"), 1);
}

} // namespace
