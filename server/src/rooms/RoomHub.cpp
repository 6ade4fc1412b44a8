/*
 * Turns the JSON messages of connections into room membership, relayed events and requests to
 * dealt tables. Open registers a connection, which must be in the lobby to join a room and then
 * sends props, events or calls until it leaves; Close undoes what is left of it. Message checks a
 * text step by step, answers a bad one through Refuse and hands accepted changes to Deliver or to
 * the table. Connections, rooms and the match queue are shared under one mutex, which Open, Close,
 * Message and the counting methods take; the helpers expect it to be held, and send callbacks run
 * under it.
 */
#include "rooms/RoomHub.h"

#include "rooms/DealtTable.h"
#include "rooms/TableQueue.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <limits>

namespace gameserver {

using nlohmann::json;

namespace {

// A value of a payload or a property: a 32-bit integer or a boolean.
bool IsRoomValue(const json& v)
{
    if (v.is_boolean())
        return true;
    // 1.0 fails because the parser keeps it as a floating value, and 2147483648 because it is past
    // the 32-bit range. Message counts on this when it reads event values as int.
    if (v.is_number_integer()) {
        auto n = v.get<std::int64_t>();
        return n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
    }
    return false;
}

bool IsPayload(const json& v, std::size_t maxValues)
{
    return v.is_array() && v.size() <= maxValues && std::all_of(v.begin(), v.end(), IsRoomValue);
}

// "others" (the default) or "all"; nullopt for anything else.
int Receivers(const json& m)
{
    // Gives 0 for the others, 1 for all and -1 for any other value, which Message refuses.
    auto it = m.find("to");
    if (it == m.end())
        return 0;
    if (*it == "others")
        return 0;
    if (*it == "all")
        return 1;
    return -1;
}

// A plain dump throws on invalid UTF-8; with `replace`, bad bytes become the replacement character
// and the text can still be sent.
std::string Text(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

RoomHub::RoomHub(RoomLimits limits, NowMilliseconds now, Uniform uniform)
    : limits(limits), now(std::move(now)), uniform(std::move(uniform)),
      queue(std::make_unique<TableQueue>(limits.matchWaitMs))
{
    // `this->` is needed because the parameter of the same name has been moved from. sodium_init
    // must succeed before randombytes_uniform is used; it returns 1 when the library is already
    // set up, so only a negative value is a failure.
    if (!this->uniform) {
        if (sodium_init() < 0)
            std::abort();
        this->uniform = [](std::uint32_t n) { return randombytes_uniform(n); };
    }
}

// Defaulted here, where TableQueue is a complete type, because deleting the queue needs its
// definition.
RoomHub::~RoomHub() = default;

std::uint64_t RoomHub::Open(std::int64_t playerId, Send send, std::string name)
{
    std::lock_guard lock(mutex);
    std::uint64_t id = nextConnection++;
    Connection& c = connections[id];
    c.playerId = playerId;
    c.name = name.empty() ? "Player " + std::to_string(playerId) : std::move(name);
    c.send = std::move(send);
    c.send(Text({{"op", "connected"}}));
    return id;
}

std::size_t RoomHub::Connections() const
{
    std::lock_guard lock(mutex);
    return connections.size();
}

std::size_t RoomHub::RoomCount() const
{
    std::lock_guard lock(mutex);
    return rooms.size();
}

int RoomHub::PlayersIn(std::string_view room) const
{
    std::lock_guard lock(mutex);
    auto it = rooms.find(room);
    return it == rooms.end() ? 0 : static_cast<int>(it->second.members.size());
}

std::uint64_t RoomHub::Refused() const
{
    std::lock_guard lock(mutex);
    return refused;
}

void RoomHub::Refuse(Connection& c, std::string_view reason)
{
    ++refused;
    c.send(Text({{"op", "error"}, {"reason", reason}}));
}

RoomHub::Room* RoomHub::RoomOf(const Connection& c)
{
    if (c.room.empty())
        return nullptr;
    auto it = rooms.find(c.room);
    return it == rooms.end() ? nullptr : &it->second;
}

void RoomHub::Deliver(const Room& room, std::uint64_t except, const std::string& text)
{
    // Callers pass 0 as `except` to reach every member.
    for (const Member& m : room.members) {
        if (m.connection == except)
            continue;
        auto it = connections.find(m.connection);
        if (it != connections.end())
            it->second.send(text);
    }
}

std::string RoomHub::Snapshot(const Member& m) const
{
    // Properties are kept as JSON text, so each is parsed back: a stored true goes out as a
    // boolean and not as a string.
    json props = json::object();
    for (const auto& [key, value] : m.properties)
        props[key] = json::parse(value);
    return Text({{"actor", m.actor}, {"props", props}});
}

void RoomHub::Leave(std::uint64_t id, Connection& c)
{
    // The room is looked up first, because RoomOf reads the name that the next step clears.
    Room* room = RoomOf(c);
    c.room.clear();
    if (!room)
        return;
    auto it = std::find_if(room->members.begin(), room->members.end(),
                           [id](const Member& m) { return m.connection == id; });
    if (it == room->members.end())
        return;
    // Actor and seat are copied because the erase invalidates the iterator and both are used after
    // it.
    int actor = it->actor;
    const int seat = it->seat;
    room->members.erase(it);
    if (room->table)
        TableLeft(*room, seat);
    // A dealt table waits for its people to come back while it runs.
    const bool held = room->table && !room->table->Over() && room->table->Held(seat);
    // The last member out removes the room, unless a running table still holds the seat. In that
    // case the room stays empty and there is nobody to tell.
    if (room->members.empty() && !held) {
        rooms.erase(room->name);
        return;
    }
    if (room->members.empty())
        return;
    // The master is the front member, and joins append at the back: when actor 1 of 1, 2, 3
    // leaves, 2 becomes master.
    Deliver(*room, 0, Text({{"op", "left"}, {"actor", actor}, {"master", room->members.front().actor}}));
}

void RoomHub::Close(std::uint64_t connection)
{
    std::lock_guard lock(mutex);
    auto it = connections.find(connection);
    if (it == connections.end())
        return;
    // Leave works on the connection's entry, so the entry is erased last. The member must also be
    // gone by then, since a join looks up the members' connections with at(), which throws for a
    // missing one.
    Leave(connection, it->second);
    if (auto key = queue->Remove(connection))
        SendQueueStatus(key->seats, key->jokers);
    connections.erase(it);
}

void RoomHub::Message(std::uint64_t id, std::string_view text)
{
    std::lock_guard lock(mutex);
    auto found = connections.find(id);
    if (found == connections.end())
        return;
    Connection& c = found->second;

    // The per-second limit counts every message, refused ones too.
    std::int64_t t = now();
    // A window starts with a message, not on a full second: with windowStart at 5000, a message at
    // 5999 still counts in it and one at 6000 opens the next.
    if (t - c.windowStart >= 1000) {
        c.windowStart = t;
        c.windowCount = 0;
    }
    // With a limit of 10, the 11th message gets an error and the 12th is only added to `refused`.
    if (++c.windowCount > limits.maxMessagesPerSecond) {
        // Only the first message over the limit in a second is answered.
        if (c.windowCount == limits.maxMessagesPerSecond + 1)
            Refuse(c, "too many messages");
        else
            ++refused;
        return;
    }
    // Checked before parsing, so an oversized text costs no parse.
    if (text.size() > limits.maxMessageBytes)
        return Refuse(c, "message too large");
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // check looks for first.
    json m = json::parse(text, nullptr, false);
    if (m.is_discarded() || !m.is_object() || !m.contains("op") || !m["op"].is_string())
        return Refuse(c, "malformed message");
    const std::string op = m["op"];

    if (op == "match")
        return Match(id, c, std::string(text));
    // Besides ending a wait for a match and leaving the room, this sets inLobby. A join clears the
    // flag and Leave does not restore it, so a client that left a room sends `lobby` before its
    // next join.
    if (op == "lobby") {
        if (auto key = queue->Remove(id))
            SendQueueStatus(key->seats, key->jokers);
        Leave(id, c);
        c.inLobby = true;
        c.send(Text({{"op", "lobby"}}));
        return;
    }
    if (op == "join") {
        auto name = m.find("room");
        auto max = m.find("max");
        if (name == m.end() || !name->is_string() || name->get<std::string>().empty() ||
            name->get<std::string>().size() > limits.maxRoomNameBytes)
            return Refuse(c, "bad room name");
        // A `max` of 0 or none stands for the hub's limit. The value takes effect only if this
        // join creates the room, as does broadcastProps; later joiners do not change either.
        int maxPlayers = limits.maxRoomPlayers;
        if (max != m.end()) {
            if (!max->is_number_integer() || *max < 0 || *max > limits.maxRoomPlayers)
                return Refuse(c, "bad player limit");
            if (*max != 0)
                maxPlayers = max->get<int>();
        }
        auto initial = m.find("props");
        if (initial != m.end()) {
            if (!initial->is_object() || initial->size() > limits.maxPropertyCount)
                return Refuse(c, "bad properties");
            for (const auto& [key, value] : initial->items())
                if (key.empty() || key.size() > 64 || !IsRoomValue(value))
                    return Refuse(c, "bad properties");
        }
        // From here on, a well-formed join that cannot be granted gets joinFailed with a code and
        // does not add to `refused`.
        if (!c.inLobby || !c.room.empty()) {
            c.send(Text({{"op", "joinFailed"}, {"code", kBadRequest}, {"reason", "not in the lobby"}}));
            return;
        }
        const std::string roomName = *name;
        auto it = rooms.find(roomName);
        // A player holds one seat of a room, whatever number of connections it opens.
        if (it != rooms.end())
            for (const Member& member : it->second.members)
                if (connections.at(member.connection).playerId == c.playerId) {
                    c.send(Text({{"op", "joinFailed"}, {"code", kBadRequest}, {"reason", "already in this room"}}));
                    return;
                }
        if (it == rooms.end()) {
            Room room;
            room.name = roomName;
            room.maxPlayers = maxPlayers;
            room.broadcastProps = m.value("broadcastProps", true);
            it = rooms.emplace(roomName, std::move(room)).first;
        }
        Room& room = it->second;
        if (static_cast<int>(room.members.size()) >= room.maxPlayers) {
            c.send(Text({{"op", "joinFailed"}, {"code", kGameFull}, {"reason", "Game full"}}));
            return;
        }
        Member member;
        // Actor numbers only go up while the room exists, so a later member does not get the
        // number of one who left.
        member.actor = room.nextActor++;
        member.connection = id;
        if (initial != m.end())
            for (const auto& [key, value] : initial->items())
                member.properties[key] = value.dump();
        json entered = {{"op", "entered"}, {"player", json::parse(Snapshot(member))}};
        // Sent before the newcomer is added, so it does not hear of itself here; `joined` gives it
        // the whole list, itself included.
        Deliver(room, 0, Text(entered));
        room.members.push_back(member);
        c.inLobby = false;
        c.room = roomName;
        json players = json::array();
        for (const Member& p : room.members)
            players.push_back(json::parse(Snapshot(p)));
        c.send(Text({{"op", "joined"},
                     {"room", roomName},
                     {"actor", member.actor},
                     {"master", room.members.front().actor},
                     {"players", players}}));
        return;
    }

    Room* room = RoomOf(c);
    if (op == "leave") {
        if (!room)
            return Refuse(c, "not in a room");
        Leave(id, c);
        c.send(Text({{"op", "leftRoom"}}));
        return;
    }
    if (op != "props" && op != "event" && op != "call")
        return Refuse(c, "unknown op");
    if (!room)
        return Refuse(c, "not in a room");
    // The search finds the sender because a join sets c.room and adds the member together, and
    // Leave undoes both.
    auto self = std::find_if(room->members.begin(), room->members.end(),
                             [id](const Member& x) { return x.connection == id; });
    const int sender = self->actor;

    if (op == "props") {
        auto actor = m.find("actor");
        auto props = m.find("props");
        if (actor == m.end() || !actor->is_number_integer() || props == m.end() || !props->is_object() ||
            props->size() > limits.maxPropertyCount)
            return Refuse(c, "bad properties");
        auto target = std::find_if(room->members.begin(), room->members.end(),
                                   [&](const Member& x) { return x.actor == *actor; });
        if (target == room->members.end())
            return Refuse(c, "no such player in this room");
        // A player's properties are its own: nobody renumbers another.
        if (target->actor != sender)
            return Refuse(c, "only your own properties");
        // At a dealt table the seat is the hub's to number.
        if (room->table && props->contains("PlayerIndex"))
            return Refuse(c, "the table numbers its seats");
        // All entries and the new total are checked before the first one is stored, so a refused
        // message changes no property.
        for (const auto& [key, value] : props->items())
            if (key.empty() || key.size() > 64 || !IsRoomValue(value))
                return Refuse(c, "bad properties");
        // Only new keys count toward the limit: a player with 3 properties who sends 2, one of
        // them already set, ends with 4.
        std::size_t added = 0;
        for (const auto& [key, value] : props->items())
            added += target->properties.count(key) == 0;
        if (target->properties.size() + added > limits.maxPropertyCount)
            return Refuse(c, "too many properties");
        for (const auto& [key, value] : props->items())
            target->properties[key] = value.dump();
        std::string changed = Text({{"op", "props"}, {"actor", target->actor}, {"props", *props}});
        // With broadcastProps the sender hears its own change back as well; without it, only the
        // others do.
        Deliver(*room, room->broadcastProps ? 0 : id, changed);
        return;
    }

    // A call also needs a valid `to`, though its delivery below does not depend on it.
    const int to = Receivers(m);
    if (to < 0)
        return Refuse(c, "bad receivers");
    if (op == "event") {
        auto code = m.find("code");
        auto data = m.find("data");
        if (code == m.end() || !code->is_number_integer() || *code < limits.minEventCode ||
            *code > limits.maxEventCode)
            return Refuse(c, "bad event code");
        if (data == m.end() || !IsPayload(*data, limits.maxPayloadValues))
            return Refuse(c, "bad payload");
        // At a dealt table an event is a request to the table, so it goes to TableEvent and not
        // straight to the members. Booleans become 1 or 0, and the integers fit an int because
        // IsPayload has checked them.
        if (room->table) {
            std::vector<int> values;
            for (const json& v : *data)
                values.push_back(v.is_boolean() ? (v.get<bool>() ? 1 : 0) : v.get<int>());
            return TableEvent(*room, *self, c, code->get<int>(), values);
        }
        Deliver(*room, to == 1 ? 0 : id, Text({{"op", "event"}, {"code", *code}, {"data", *data}, {"sender", sender}}));
        return;
    }
    // A relayed call would reach the other members without passing through the table, so calls are
    // refused there.
    if (room->table)
        return Refuse(c, "the table deals");
    // A remote call to all runs the caller's handler at the caller; the hub
    // sends it to the others only.
    auto object = m.find("object");
    auto method = m.find("method");
    auto args = m.find("args");
    // The method name must have 1 to 64 bytes, and the arguments follow the same rules as an
    // event's data.
    if (object == m.end() || !object->is_number_integer() || method == m.end() || !method->is_string() ||
        method->get<std::string>().empty() || method->get<std::string>().size() > 64 || args == m.end() ||
        !IsPayload(*args, limits.maxPayloadValues))
        return Refuse(c, "bad call");
    Deliver(*room, id,
            Text({{"op", "call"}, {"object", *object}, {"method", *method}, {"args", *args}, {"sender", sender}}));
}

}  // namespace gameserver
