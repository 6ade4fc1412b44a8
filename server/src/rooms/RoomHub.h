#pragma once

/*
 * RoomHub: the rules of the real-time room service, apart from any
 * transport. Each connection belongs to one authenticated player; it joins
 * the lobby, then joins or creates a named room with a player limit. In a
 * room every player has an actor number (from 1, in join order) and custom
 * properties (32-bit integers and booleans); the master client is the
 * longest-present player and passes to the next when it leaves. Raised
 * events (a code and a list of values) and remote calls go to the others
 * or to all of the room; the hub relays their content without reading it.
 *
 * Messages are JSON objects with an "op"; the hub answers in kind (see
 * server/README.md, "Rooms"). It refuses, without closing the connection
 * and without touching other rooms: malformed JSON, unknown ops, messages
 * over the size limit, messages beyond the per-second limit of the
 * connection, payloads over the value limit or with other values, codes
 * outside the range, acting outside one's own room, setting another
 * player's properties, joining a full room.
 * A connection that goes away leaves its room, whose others are told.
 *
 * Card tables with people: {"op":"match","seats":2|4,"jokers":b} waits in
 * the lobby for a table of that size (TableQueue); the hub starts the
 * table in a room of its own, numbering the people by seat, and deals it
 * (DealtTable): events there are the table's requests, not relayed. A
 * person who goes away keeps the seat for the grace period, and a "match"
 * from the same player in that time brings it back to the table. `Tick`
 * runs the queues' waits and the tables' clocks.
 *
 * Thread-safe: the transport calls in from any thread; `Send` callbacks are
 * made with the hub's lock held and must only queue.
 */

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace gameserver {

struct RoomLimits {
    std::size_t maxMessageBytes = 4096;
    int maxMessagesPerSecond = 60;
    std::size_t maxPayloadValues = 16;
    int maxRoomPlayers = 8;
    std::size_t maxRoomNameBytes = 64;
    std::size_t maxPropertyCount = 16;
    int minEventCode = 1;
    int maxEventCode = 199;
    // Card tables.
    std::int64_t matchWaitMs = 20'000;
    std::int64_t turnMs = 30'000;
    std::int64_t graceMs = 30'000;
    // A fixed deal for tests (DealtTableSettings::deck).
    std::vector<int> fixedDeck;
};

class DealtTable;
class TableQueue;

class RoomHub {
public:
    static constexpr int kGameFull = 32765;
    static constexpr int kBadRequest = 32766;

    using Send = std::function<void(std::string)>;
    using NowMilliseconds = std::function<std::int64_t()>;

    // A uniform integer in [0, n) for the tables' shuffles and computer
    // seats; libsodium's unless given.
    using Uniform = std::function<std::uint32_t(std::uint32_t n)>;

    RoomHub(RoomLimits limits, NowMilliseconds now, Uniform uniform = {});
    ~RoomHub();

    // A connection of an authenticated player; it hears {"op":"connected"}.
    // The name is what other players waiting for a table see.
    std::uint64_t Open(std::int64_t playerId, Send send, std::string name = {});
    void Message(std::uint64_t connection, std::string_view text);
    // The connection is gone: it leaves its room.
    void Close(std::uint64_t connection);

    std::size_t Connections() const;
    std::size_t RoomCount() const;
    int PlayersIn(std::string_view room) const;
    // Messages refused so far (all connections).
    std::uint64_t Refused() const;
    // Starts the tables that are due and runs the tables' clocks.
    void Tick();
    std::size_t TablesRunning() const;

private:
    struct Member {
        int actor = 0;
        int seat = -1;  // at a dealt table
        std::uint64_t connection = 0;
        std::map<std::string, std::string, std::less<>> properties;  // key -> JSON value text
    };
    struct Room {
        std::string name;
        int maxPlayers = 0;
        bool broadcastProps = true;
        std::vector<Member> members;  // join order; the first is the master client
        int nextActor = 1;
        // A dealt table, with the player of each seat held by a person.
        std::unique_ptr<DealtTable> table;
        std::vector<std::int64_t> seatPlayers;
    };
    struct Connection {
        std::int64_t playerId = 0;
        std::string name;
        Send send;
        bool inLobby = false;
        std::string room;  // empty outside a room
        std::int64_t windowStart = 0;
        int windowCount = 0;
    };

    void Refuse(Connection& c, std::string_view reason);
    void Deliver(const Room& room, std::uint64_t except, const std::string& text);
    Room* RoomOf(const Connection& c);
    void Leave(std::uint64_t id, Connection& c);
    std::string Snapshot(const Member& m) const;

    // Card tables (RoomHubTables.cpp).
    void Match(std::uint64_t id, Connection& c, const std::string& text);
    void StartDueTables(std::int64_t t);
    void StartTable(int seats, bool jokers, const std::vector<std::uint64_t>& people);
    void Seat(Room& room, std::uint64_t id, Connection& c, int seat);
    void TableEvent(Room& room, const Member& self, Connection& c, int code, const std::vector<int>& data);
    void TableLeft(Room& room, int seat);
    void SendQueueStatus(int seats, bool jokers);
    std::function<void(int, const std::string&)> SeatSender(Room& room);


    RoomLimits limits;
    NowMilliseconds now;
    mutable std::mutex mutex;
    std::uint64_t nextConnection = 1;
    std::uint64_t refused = 0;
    std::map<std::uint64_t, Connection> connections;
    std::map<std::string, Room, std::less<>> rooms;
    Uniform uniform;
    std::unique_ptr<TableQueue> queue;
    std::uint64_t nextTable = 1;
};

}  // namespace gameserver
