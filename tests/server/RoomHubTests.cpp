// The room service's rules, without a transport: fake connections record
// what the hub sends them.

#include "rooms/RoomHub.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace gameserver {
namespace {

using nlohmann::json;

// Fixture around one hub with the default limits. The hub reads time only through the lambda, so a
// test decides when a second passes by adding milliseconds to `clock`. `clock` is declared before
// `hub` so that it already has its value if the hub's constructor asks for the time.
struct Hub : ::testing::Test {
    std::int64_t clock = 1'000'000;
    RoomHub hub{RoomLimits{}, [this] { return clock; }};

    struct Client {
        RoomHub* hub = nullptr;
        std::uint64_t id = 0;
        // Shared because `Connect` gives the hub a callback holding this same vector and then
        // returns the client by value: every copy of the client still reads what the hub delivers.
        std::shared_ptr<std::vector<json>> inbox = std::make_shared<std::vector<json>>();
        void Send(const json& m) const { hub->Message(id, m.dump()); }
        void SendText(std::string_view text) const { hub->Message(id, text); }
        // With an empty inbox this is a null value, so a check such as `Last()["op"]` fails as a
        // mismatch instead of reading past the end.
        json Last() const { return inbox->empty() ? json() : inbox->back(); }
        // Adds the comparison itself, 1 for a match and 0 otherwise; a message without an op
        // counts as having an empty one.
        int Count(std::string_view op) const {
            int n = 0;
            for (const auto& m : *inbox) n += m.value("op", "") == op;
            return n;
        }
        void Clear() const { inbox->clear(); }
    };

    // Each connection is another player unless one is named.
    std::int64_t nextPlayer = 1;
    // 0 means "take the next unused number from `nextPlayer`". Passing the same number twice gives
    // two connections of one player.
    Client Connect(std::int64_t player = 0) {
        Client c;
        c.hub = &hub;
        // The callback captures the inbox, not the client, because the hub may send before `Open`
        // has returned the id. Text that is not JSON would throw in the parse.
        c.id = hub.Open(player ? player : nextPlayer++, [inbox = c.inbox](std::string text) { inbox->push_back(json::parse(text)); });
        return c;
    }
    // The lobby message has to come first, since a join without it is refused. The replies stay in
    // the inbox, so tests that count or look for silence clear it first.
    Client InRoom(const std::string& room, int max = 4) {
        Client c = Connect();
        c.Send({{"op", "lobby"}});
        c.Send({{"op", "join"}, {"room", room}, {"max", max}});
        return c;
    }
};

TEST_F(Hub, JoiningNumbersPlayersAndTheFirstIsTheMasterUntilItLeaves) {
    Client a = Connect(), b = Connect(), c = Connect();
    EXPECT_EQ(a.inbox->front()["op"], "connected");
    a.Send({{"op", "join"}, {"room", "Room_1"}, {"max", 3}});
    EXPECT_EQ(a.Last()["op"], "joinFailed") << "the lobby first";
    for (Client* x : {&a, &b, &c}) x->Send({{"op", "lobby"}});
    EXPECT_EQ(a.Last()["op"], "lobby");
    for (Client* x : {&a, &b}) x->Send({{"op", "join"}, {"room", "Room_1"}, {"max", 2}});
    // The last message in a's inbox is the "entered" for b, so a's own "joined" is the one before
    // it.
    EXPECT_EQ(a.inbox->at(a.inbox->size() - 2)["op"], "joined");
    EXPECT_EQ(b.Last()["actor"], 2);
    EXPECT_EQ(b.Last()["master"], 1);
    EXPECT_EQ(b.Last()["players"].size(), 2u);
    EXPECT_EQ(a.Last()["op"], "entered");
    EXPECT_EQ(a.Last()["player"]["actor"], 2);

    // Two of two seats are taken, so the third player is refused and the count below stays at 2.
    c.Send({{"op", "join"}, {"room", "Room_1"}, {"max", 2}});
    EXPECT_EQ(c.Last()["op"], "joinFailed");
    EXPECT_EQ(c.Last()["code"], RoomHub::kGameFull);
    EXPECT_EQ(hub.PlayersIn("Room_1"), 2);

    a.Send({{"op", "leave"}});
    EXPECT_EQ(a.Last()["op"], "leftRoom");
    // Those who stay learn in one message who left and who is master now: actor 1 went, so actor 2
    // takes over.
    EXPECT_EQ(b.Last(), (json{{"op", "left"}, {"actor", 1}, {"master", 2}}));
    b.Send({{"op", "leave"}});
    EXPECT_EQ(hub.RoomCount(), 0u) << "an empty room goes";
}

TEST_F(Hub, OnePlayerHoldsOneSeatOfARoomWhateverItsConnections) {
    Client first = Connect(7), second = Connect(7), other = Connect(8);
    for (Client* x : {&first, &second, &other}) x->Send({{"op", "lobby"}});
    first.Send({{"op", "join"}, {"room", "Room_2"}, {"max", 4}});
    ASSERT_EQ(first.Last()["op"], "joined");
    // Drops first's own join replies, so the count of "entered" below can only come from second's
    // refused attempt.
    first.Clear();
    second.Send({{"op", "join"}, {"room", "Room_2"}, {"max", 4}});
    EXPECT_EQ(second.Last()["op"], "joinFailed");
    EXPECT_EQ(second.Last()["reason"], "already in this room");
    EXPECT_EQ(first.Count("entered"), 0) << "the room heard nothing";
    EXPECT_EQ(hub.PlayersIn("Room_2"), 1);
    second.Send({{"op", "join"}, {"room", "Room_3"}, {"max", 4}});
    EXPECT_EQ(second.Last()["op"], "joined") << "another room is fine";
    other.Send({{"op", "join"}, {"room", "Room_2"}, {"max", 4}});
    EXPECT_EQ(other.Last()["op"], "joined");

    first.Send({{"op", "leave"}});
    second.Send({{"op", "leave"}});
    // After leaving Room_3 second passes through the lobby again before its next join. Room_2
    // still exists because `other` sits in it.
    second.Send({{"op", "lobby"}});
    second.Send({{"op", "join"}, {"room", "Room_2"}, {"max", 4}});
    EXPECT_EQ(second.Last()["op"], "joined") << "after leaving, the player may come back";
}

TEST_F(Hub, EventsAndCallsReachTheirReceiversAndPropertiesEveryone) {
    Client a = InRoom("Room_1"), b = InRoom("Room_1"), other = InRoom("Room_2");
    for (Client* x : {&a, &b, &other}) x->Clear();

    a.Send({{"op", "event"}, {"code", 50}, {"data", {8, 2, 1}}, {"to", "others"}});
    EXPECT_EQ(a.inbox->size(), 0u);
    // The hub adds the sender's actor number and does not pass on the "to" field.
    EXPECT_EQ(b.Last(), (json{{"op", "event"}, {"code", 50}, {"data", {8, 2, 1}}, {"sender", 1}}));
    a.Send({{"op", "event"}, {"code", 5}, {"data", {1}}, {"to", "all"}});
    EXPECT_EQ(a.Last()["code"], 5);
    EXPECT_EQ(b.Last()["code"], 5);

    b.Send({{"op", "call"}, {"object", 1}, {"method", "TestCardDeals"}, {"args", json::array()}, {"to", "all"}});
    EXPECT_EQ(a.Last()["method"], "TestCardDeals");
    // Unlike an event, a call to "all" is not echoed: b's last message is still the event with
    // code 5.
    EXPECT_EQ(b.Last()["op"], "event") << "a call's own handler runs at the caller";

    b.Send({{"op", "props"}, {"actor", 2}, {"props", {{"PlayerIndex", 2}}}});
    EXPECT_EQ(a.Last(), (json{{"op", "props"}, {"actor", 2}, {"props", {{"PlayerIndex", 2}}}}));
    EXPECT_EQ(b.Last()["op"], "props");
    EXPECT_TRUE(other.inbox->empty()) << "nothing crosses to another room";

    // A later joiner sees the properties.
    Client c = InRoom("Room_1");
    // Players are listed in join order here, so index 1 is b, whose property was set before c
    // came.
    EXPECT_EQ(c.Last()["players"][1]["props"]["PlayerIndex"], 2);
}

TEST_F(Hub, BadInputIsRefusedWithoutHarmToTheConnectionOrOtherRooms) {
    Client a = InRoom("Room_1"), b = InRoom("Room_1"), lone = Connect();
    for (Client* x : {&a, &b}) x->Clear();
    const std::string big(5000, 'x');
    // Seventeen small, valid numbers, so only their count can be the reason for the refusal.
    const json tooMany = json::array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
    // Raw text rather than `json`, because the first entry cannot be parsed at all. Each case
    // should break one rule.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"not JSON", "{\"op\": \"event\", "},
        {"not an object", "[1,2]"},
        {"no op", "{\"code\":5}"},
        {"unknown op", json{{"op", "teleport"}}.dump()},
        {"oversized", json{{"op", "event"}, {"code", 5}, {"data", {1}}, {"pad", big}}.dump()},
        {"code below the range", json{{"op", "event"}, {"code", 0}, {"data", {1}}}.dump()},
        {"code above the range", json{{"op", "event"}, {"code", 200}, {"data", {1}}}.dump()},
        {"too many values", json{{"op", "event"}, {"code", 5}, {"data", tooMany}}.dump()},
        {"a text value", json{{"op", "event"}, {"code", 5}, {"data", {"x"}}}.dump()},
        {"a value over 32 bits", json{{"op", "event"}, {"code", 5}, {"data", {5000000000LL}}}.dump()},
        {"bad receivers", json{{"op", "event"}, {"code", 5}, {"data", {1}}, {"to", "everyone"}}.dump()},
        {"a player of no room", json{{"op", "props"}, {"actor", 9}, {"props", {{"k", 1}}}}.dump()},
        {"another player's property", json{{"op", "props"}, {"actor", 2}, {"props", {{"PlayerIndex", 1}}}}.dump()},
        {"a text property", json{{"op", "props"}, {"actor", 1}, {"props", {{"k", "v"}}}}.dump()},
        {"a call without a method", json{{"op", "call"}, {"object", 1}, {"args", json::array()}}.dump()},
    };
    for (const Case& c : cases) {
        // Clearing before each case makes the size check exact: one error per bad message and
        // nothing else.
        a.Clear();
        a.SendText(c.text);
        ASSERT_EQ(a.inbox->size(), 1u) << c.what;
        EXPECT_EQ(a.Last()["op"], "error") << c.what;
        // Fifteen cases at 100 ms each spread over 1.5 s, so an error comes from the case itself
        // and not from the flood limit.
        clock += 100;  // keep under the rate limit
    }
    EXPECT_TRUE(b.inbox->empty());

    // Acting outside one's own room.
    lone.Send({{"op", "event"}, {"code", 5}, {"data", {1}}});
    EXPECT_EQ(lone.Last()["op"], "error");
    EXPECT_TRUE(b.inbox->empty());

    // The connection still works.
    a.Send({{"op", "event"}, {"code", 5}, {"data", {1}}});
    EXPECT_EQ(b.Last()["code"], 5);
}

TEST_F(Hub, AFloodIsCutAtTheLimitAndTheNextSecondIsServedAgain) {
    Client a = InRoom("Room_1"), b = InRoom("Room_1"), c = InRoom("Room_2"), d = InRoom("Room_2");
    // Starts a fresh second, so the lobby and join messages do not use up part of a's allowance.
    clock += 1000;
    b.Clear();
    a.Clear();
    const std::string event = json{{"op", "event"}, {"code", 50}, {"data", {1, 2, 3}}}.dump();
    // The clock stands still during the loop, so all 10,000 messages fall into the same second.
    for (int i = 0; i < 10'000; ++i) a.SendText(event);
    EXPECT_EQ(b.Count("event"), RoomLimits{}.maxMessagesPerSecond);
    EXPECT_EQ(a.Count("error"), 1) << "one refusal a second, not one per message";
    // The counter includes the messages dropped silently, not just the one that was answered with
    // an error.
    EXPECT_GE(hub.Refused(), 10'000u - RoomLimits{}.maxMessagesPerSecond);
    // Another room is not slowed.
    c.Send({{"op", "event"}, {"code", 5}, {"data", {1}}});
    EXPECT_EQ(d.Last()["code"], 5);
    clock += 1000;
    a.SendText(event);
    // b's inbox was not cleared in between, so the total is the first second's full allowance plus
    // this one event.
    EXPECT_EQ(b.Count("event"), RoomLimits{}.maxMessagesPerSecond + 1);
}

TEST_F(Hub, AConnectionThatGoesAwayLeavesItsRoomAndTheMasterPasses) {
    Client a = InRoom("Room_1"), b = InRoom("Room_1");
    b.Clear();
    hub.Close(a.id);
    // Closing a connection tells the room the same as a "leave" message does.
    EXPECT_EQ(b.Last(), (json{{"op", "left"}, {"actor", 1}, {"master", 2}}));
    EXPECT_EQ(hub.PlayersIn("Room_1"), 1);
    EXPECT_EQ(hub.Connections(), 1u);
    a.Send({{"op", "event"}, {"code", 5}, {"data", {1}}});  // a closed connection is ignored
    // Had the event been relayed, b's last message would be "event" instead.
    EXPECT_EQ(b.Last()["op"], "left");
}

}  // namespace
}  // namespace gameserver
