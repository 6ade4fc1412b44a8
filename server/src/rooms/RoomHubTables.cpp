// The room hub's card tables: matchmaking in the lobby, the rooms of dealt
// tables, and the return of a person within the grace period.

#include "rooms/DealtTable.h"
#include "rooms/RoomHub.h"
#include "rooms/TableQueue.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace gameserver {

using nlohmann::json;

namespace {

// Compact output. Invalid UTF-8 in a string is replaced with U+FFFD, where the default handler
// would throw.
std::string Text(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// What a person at a dealt table is told of it when it joins.
json TableInfo(const DealtTable& table, int seat)
{
    // The turn time is rounded up to whole seconds, so 30000 ms gives 30 and 1500 ms gives 2, not
    // 1.
    return {{"seats", table.Seats()},
            {"people", table.People()},
            {"seat", seat},
            {"jokers", table.Settings().jokers},
            {"turnSeconds", (table.Settings().turnMs + 999) / 1000}};
}

}  // namespace

std::function<void(int, const std::string&)> RoomHub::SeatSender(Room& room)
{
    // The room is captured by reference. A std::map keeps its elements in place while others come
    // and go, so the reference holds until this room is erased, and the function must not be
    // called after that. Members are searched at each call, so text for a seat without a present
    // person is dropped.
    return [this, &room](int seat, const std::string& text) {
        for (const Member& m : room.members)
            if (m.seat == seat)
                if (auto it = connections.find(m.connection); it != connections.end())
                    it->second.send(text);
    };
}

void RoomHub::SendQueueStatus(int seats, bool jokers)
{
    const TableQueue::Key key{seats, jokers};
    const std::string status = queue->Status(key, now());
    for (const TableQueue::Entry& e : queue->People(key))
        if (auto it = connections.find(e.connection); it != connections.end())
            it->second.send(status);
}

// Shared by a table's start and a person's return. A returning person gets a new actor number but
// the old seat. The push_back may move the members, so references to them taken earlier are no
// longer valid.
void RoomHub::Seat(Room& room, std::uint64_t id, Connection& c, int seat)
{
    Member member;
    member.actor = room.nextActor++;
    member.connection = id;
    member.seat = seat;
    // Seats count from 0 and this property from 1, so seat 0 is stored as the JSON text "1".
    member.properties["PlayerIndex"] = std::to_string(seat + 1);
    room.members.push_back(member);
    c.inLobby = false;
    c.room = room.name;
}

void RoomHub::Match(std::uint64_t id, Connection& c, const std::string& text)
{
    // Parsing without exceptions turns malformed text into a discarded value, in which find meets
    // nothing, so it ends in the "bad table" refusal.
    const json m = json::parse(text, nullptr, false);
    const auto seats = m.find("seats");
    const auto jokers = m.find("jokers");
    if (seats == m.end() || !seats->is_number_integer() || !TableQueue::ValidSeats(seats->get<int>()) ||
        (jokers != m.end() && !jokers->is_boolean()))
        return Refuse(c, "bad table");
    if (!c.inLobby || !c.room.empty()) {
        c.send(Text({{"op", "joinFailed"}, {"code", kBadRequest}, {"reason", "not in the lobby"}}));
        return;
    }
    // A seat still held for this player: back to it.
    for (auto& [name, room] : rooms) {
        if (!room.table || room.table->Over())
            continue;
        for (int s = 0; s < room.table->Seats(); ++s) {
            const bool present = std::any_of(room.members.begin(), room.members.end(),
                                             [s](const Member& x) { return x.seat == s; });
            // A seat is given back only if nobody sits there now, it belonged to this player, and
            // the table still holds it.
            if (present || room.seatPlayers[s] != c.playerId || !room.table->Held(s))
                continue;
            Seat(room, id, c, s);
            const Member& member = room.members.back();
            Deliver(room, id, Text({{"op", "entered"}, {"player", json::parse(Snapshot(member))}}));
            json players = json::array();
            for (const Member& p : room.members)
                players.push_back(json::parse(Snapshot(p)));
            c.send(Text({{"op", "joined"}, {"room", room.name}, {"actor", member.actor},
                         {"master", room.members.front().actor}, {"players", players},
                         {"table", TableInfo(*room.table, s)}}));
            // The table hears of the return last, so anything it sends to this seat follows the
            // "joined" message that tells the client its seat.
            room.table->Return(s, now(), SeatSender(room));
            return;
        }
    }
    if (queue->Waiting(id))
        return Refuse(c, "already waiting for a table");
    const TableQueue::Key key{seats->get<int>(), jokers != m.end() && jokers->get<bool>()};
    // The status goes out before due tables start. Someone whose arrival completes a table
    // therefore gets the queue status first and "joined" after it, without waiting for the next
    // Tick.
    queue->Add(key, {id, c.name}, now());
    SendQueueStatus(key.seats, key.jokers);
    StartDueTables(now());
}

// Tick calls this with the lock held, and a std::mutex cannot be taken twice by one thread, so
// neither this nor StartTable may lock it.
void RoomHub::StartDueTables(std::int64_t t)
{
    for (TableQueue::Due& due : queue->TakeDue(t)) {
        std::vector<std::uint64_t> people;
        for (const auto& e : due.people)
            people.push_back(e.connection);
        StartTable(due.key.seats, due.key.jokers, people);
    }
}

void RoomHub::StartTable(int seats, bool jokers, const std::vector<std::uint64_t>& people)
{
    const std::string name = "Table_" + std::to_string(nextTable++);
    Room& room = rooms[name];
    room.name = name;
    // Only people count towards the room's limit. With 4 seats and 3 people the limit is 3, the
    // people get seats 0 to 2, and seatPlayers[3] stays 0.
    room.maxPlayers = static_cast<int>(people.size());
    DealtTableSettings settings{seats, jokers, limits.turnMs, limits.graceMs, limits.fixedDeck};
    room.table = std::make_unique<DealtTable>(settings, static_cast<int>(people.size()), uniform);
    room.seatPlayers.assign(static_cast<std::size_t>(seats), 0);
    for (std::size_t s = 0; s < people.size(); ++s) {
        auto it = connections.find(people[s]);
        if (it == connections.end())
            continue;
        room.seatPlayers[s] = it->second.playerId;
        Seat(room, people[s], it->second, static_cast<int>(s));
    }
    json players = json::array();
    for (const Member& p : room.members)
        players.push_back(json::parse(Snapshot(p)));
    // Sent once everyone is seated, so each person gets the full player list. Every member was
    // found in connections above under the same lock, so the lookup by [] adds no entry.
    for (const Member& member : room.members)
        connections[member.connection].send(Text({{"op", "joined"}, {"room", name}, {"actor", member.actor},
                                                  {"master", room.members.front().actor}, {"players", players},
                                                  {"table", TableInfo(*room.table, member.seat)}}));
    // A person gone before the start is away from the first moment.
    for (std::size_t s = 0; s < people.size(); ++s)
        if (!connections.count(people[s]))
            room.table->Away(static_cast<int>(s), now(), SeatSender(room));
    // Started after the "joined" messages, so clients know their seat before the table's first
    // events arrive.
    room.table->Start(now(), SeatSender(room));
}

void RoomHub::TableEvent(Room& room, const Member& self, Connection& c, int code, const std::vector<int>& data)
{
    // The table judges the request by the sender's seat; when it returns false, the sender gets a
    // refusal.
    if (!room.table->Handle(self.seat, code, data, now(), SeatSender(room)))
        Refuse(c, "the table deals");
}

void RoomHub::TableLeft(Room& room, int seat)
{
    room.table->Away(seat, now(), SeatSender(room));
}

void RoomHub::Tick()
{
    std::lock_guard lock(mutex);
    // One clock reading serves the queue and all tables in this pass.
    const std::int64_t t = now();
    StartDueTables(t);
    for (auto it = rooms.begin(); it != rooms.end();) {
        Room& room = it->second;
        if (room.table)
            room.table->Tick(t, SeatSender(room));
        bool held = false;
        if (room.table && !room.table->Over())
            for (int s = 0; s < room.table->Seats(); ++s)
                held = held || room.table->Held(s);
        // An empty table stays while the game runs and a seat is held, so that "match" can still
        // find it. Once the game is over or no seat is held, it goes. Rooms without a table are
        // left alone here.
        if (room.table && room.members.empty() && !held)
            it = rooms.erase(it);
        else
            ++it;
    }
}

std::size_t RoomHub::TablesRunning() const
{
    std::lock_guard lock(mutex);
    // Finished tables whose people have not left yet still have a room but are not counted.
    return static_cast<std::size_t>(std::count_if(rooms.begin(), rooms.end(), [](const auto& r) {
        return r.second.table && !r.second.table->Over();
    }));
}

}  // namespace gameserver
