/*
 * Turns room requests into JSON messages with an "op" field, and turns the hub's messages back
 * into state changes and callbacks. A request that needs an answer moves the state to a waiting
 * one and sends; Handle moves it on when the answer arrives. Poll takes the texts out of the link,
 * passes them to Handle in order and then deals with a closed connection. Handle changes the state
 * and the player list before it invokes the matching callback, so a callback can make the next
 * request at once, such as JoinLobby from connected.
 */
#include "platform/rooms/NetworkRoomClient.h"

#include "platform/Engine.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <iostream>
#include <utility>

namespace platform {

using nlohmann::json;

namespace {

json ToJson(const RoomValue& v) {
    if (const int32_t* i = std::get_if<int32_t>(&v)) return *i;
    return std::get<bool>(v);
}

json ToJson(const RoomPayload& payload) {
    json out = json::array();
    for (const RoomValue& v : payload) out.push_back(ToJson(v));
    return out;
}

// Accepts booleans and integers that fit 32 bits: 2147483647 passes, while 2147483648, 1.5 and
// text give nullopt.
std::optional<RoomValue> FromJson(const json& v) {
    if (v.is_boolean()) return RoomValue{v.get<bool>()};
    if (v.is_number_integer()) {
        auto n = v.get<int64_t>();
        if (n >= INT32_MIN && n <= INT32_MAX) return RoomValue{static_cast<int32_t>(n)};
    }
    return std::nullopt;
}

// One unusable element rejects the whole payload, because dropping it would shift the later
// values: [1, "x", true] gives nullopt, not [1, true].
std::optional<RoomPayload> PayloadOf(const json& v) {
    if (!v.is_array()) return std::nullopt;
    RoomPayload out;
    for (const json& x : v) {
        auto value = FromJson(x);
        if (!value) return std::nullopt;
        out.push_back(*value);
    }
    return out;
}

// Unlike a payload, properties are found by name, so an unusable one is skipped alone: {"a": 1,
// "b": "x"} keeps a. Anything but an object gives an empty map.
RoomProperties PropertiesOf(const json& v) {
    RoomProperties out;
    if (!v.is_object()) return out;
    for (const auto& [key, value] : v.items())
        if (auto x = FromJson(value)) out[key] = *x;
    return out;
}

// Missing or non-integer fields read 0, which is no player's number, since actors count from 1.
int IntOf(const json& m, const char* key) {
    auto it = m.find(key);
    return it != m.end() && it->is_number_integer() ? it->get<int>() : 0;
}

const char* To(RoomReceivers r) { return r == RoomReceivers::All ? "all" : "others"; }

} // namespace

NetworkRoomClient::NetworkRoomClient(RoomLinkFactory links, TokenSource token)
    : links_(std::move(links)), token_(std::move(token)) {}

NetworkRoomClient::~NetworkRoomClient() { Disconnect(); }

// The pump holds a bare this, so the client must stay alive for as long as the engine runs it.
void NetworkRoomClient::Attach(Engine& engine) {
    engine.services().rooms = this;
    engine.AddPump([this] { Poll(); });
}

bool NetworkRoomClient::Connect(const RoomSettings&) {
    // A connection still being opened starts over (with a fresh token).
    if (state_ != State::Disconnected && state_ != State::Connecting) return false;
    // Nobody is logged in: the hub would only turn the connection away.
    std::string token = token_ ? token_() : std::string();
    // Checked before Disconnect, so a refused call leaves a connection that is still opening
    // untouched.
    if (token.empty()) return false;
    Disconnect();
    link_ = links_();
    state_ = State::Connecting;
    // Kept so that Poll can tell a replaced token from the one the hub has just ended.
    usedToken_ = token;
    sessionEnded_ = false;
    link_->Open(token);
    return true;
}

// Drops the link and leaves the state alone. After a Disconnect from a room, Connect answers false
// until Poll has set the state to Disconnected.
void NetworkRoomClient::Disconnect() {
    link_.reset();
}

void NetworkRoomClient::Send(std::string text) {
    if (link_) link_->Send(std::move(text));
}

bool NetworkRoomClient::JoinLobby() {
    if (!IsConnected() || state_ == State::JoiningLobby || state_ == State::JoiningRoom) return false;
    state_ = State::JoiningLobby;
    Send(json{{"op", "lobby"}}.dump());
    return true;
}

bool NetworkRoomClient::JoinOrCreateRoom(const std::string& name, const RoomOptions& options) {
    if (state_ != State::InLobby) return false;
    // A joinFailed message puts this state back, so the player can try another room without
    // joining the lobby again.
    beforeJoin_ = state_;
    state_ = State::JoiningRoom;
    // The player's properties go with it into the room.
    json props = json::object();
    for (const auto& [key, value] : localProperties_) props[key] = ToJson(value);
    Send(json{{"op", "join"}, {"room", name}, {"max", options.maxPlayers},
              {"broadcastProps", options.broadcastPropsChangeToAll}, {"props", props}}
             .dump());
    return true;
}

bool NetworkRoomClient::JoinMatch(int seats, bool jokers) {
    if (state_ != State::InLobby) return false;
    beforeJoin_ = state_;
    state_ = State::JoiningRoom;
    Send(json{{"op", "match"}, {"seats", seats}, {"jokers", jokers}}.dump());
    return true;
}

bool NetworkRoomClient::LeaveRoom() {
    if (state_ != State::InRoom) return false;
    // InRoom is false from here on, so events, calls and player changes still on their way are
    // ignored until leftRoom arrives.
    state_ = State::LeavingRoom;
    Send(json{{"op", "leave"}}.dump());
    return true;
}

RoomPlayer NetworkRoomClient::LocalPlayer() const {
    RoomPlayer p;
    p.actorNumber = InRoom() ? actor_ : 0;
    p.isLocal = true;
    p.customProperties = localProperties_;
    return p;
}

std::vector<RoomPlayer> NetworkRoomClient::Players() const {
    if (!InRoom()) return {};
    // The local entry is overlaid on a copy, because SetCustomProperties changes localProperties_
    // at once while players_ waits for the hub's "props" message.
    std::vector<RoomPlayer> out = players_;
    for (auto& p : out)
        if (p.actorNumber == actor_) p.customProperties = localProperties_;
    return out;
}

// The pointer goes into players_ and is invalid once that vector grows, shrinks or is cleared.
RoomPlayer* NetworkRoomClient::Find(int actor) {
    for (auto& p : players_)
        if (p.actorNumber == actor) return &p;
    return nullptr;
}

// Merges by key, so properties that are not named keep their values. Outside a room the local
// actor number is 0, so 0 is the one number accepted, and the values wait in localProperties_ for
// JoinOrCreateRoom to send. In a room, another player's properties are sent but change here when
// the hub reports them.
bool NetworkRoomClient::SetCustomProperties(int actorNumber, const RoomProperties& properties) {
    const bool local = actorNumber == LocalPlayer().actorNumber;
    if (InRoom()) {
        if (!Find(actorNumber)) return false;
        json props = json::object();
        for (const auto& [key, value] : properties) props[key] = ToJson(value);
        Send(json{{"op", "props"}, {"actor", actorNumber}, {"props", props}}.dump());
    } else if (!local) {
        return false;
    }
    if (local)
        for (const auto& [key, value] : properties) localProperties_[key] = value;
    return true;
}

// Nothing is invoked here even for All: the sender's own copy has to come back from the hub as an
// "event" message.
bool NetworkRoomClient::RaiseEvent(uint8_t code, const RoomPayload& content, RoomReceivers receivers) {
    if (!InRoom()) return false;
    Send(json{{"op", "event"}, {"code", code}, {"data", ToJson(content)}, {"to", To(receivers)}}.dump());
    return true;
}

void NetworkRoomClient::RegisterObject(int objectId, RemoteCallHandler handler) { objects_[objectId] = std::move(handler); }

void NetworkRoomClient::UnregisterObject(int objectId) { objects_.erase(objectId); }

bool NetworkRoomClient::Call(int objectId, const std::string& method, const RoomPayload& args, RoomReceivers target) {
    if (!InRoom()) return false;
    // The hub is told "others" even for All, because the caller's own handler runs below and would
    // otherwise run a second time.
    Send(json{{"op", "call"}, {"object", objectId}, {"method", method}, {"args", ToJson(args)}, {"to", "others"}}.dump());
    if (target == RoomReceivers::All)
        if (auto it = objects_.find(objectId); it != objects_.end()) {
            // Runs a copy, since a handler that unregisters or replaces itself would destroy the
            // function being executed.
            RemoteCallHandler handler = it->second;
            handler({objectId, method, args, actor_});
        }
    return true;
}

// Losing the connection invokes no callback, so callers learn of it from CurrentState. Local
// properties and registered objects survive it and serve the next connection.
void NetworkRoomClient::Poll() {
    if (!link_) {
        // Disconnected by the caller: said at this poll, as a dropped link is.
        if (state_ != State::Disconnected) {
            state_ = State::Disconnected;
            room_.clear();
            players_.clear();
            actor_ = master_ = 0;
            table_.reset();
        }
        return;
    }
    std::deque<std::string> arrived;
    RoomLink* polled = link_.get();
    const bool closed = polled->Receive(arrived);
    // The texts are handled before the closing, so a final "session ended" error has set its flag
    // by the time it is tested below.
    for (const std::string& text : arrived) Handle(text);
    // A callback may have connected again meanwhile: only this link ended.
    if (closed && link_.get() == polled) {
        Disconnect();
        // Must come before the Connect below, which refuses any state but Disconnected and
        // Connecting.
        state_ = State::Disconnected;
        room_.clear();
        players_.clear();
        actor_ = master_ = 0;
        table_.reset();
        // The hub ended a connection whose session a new login replaced: the
        // new session connects again at once.
        if (std::exchange(sessionEnded_, false) && token_) {
            std::string token = token_();
            // With the same token the hub would end the session again, so the client stays
            // disconnected until the caller asks.
            if (!token.empty() && token != usedToken_) Connect({});
        }
    }
}

void NetworkRoomClient::Handle(const std::string& text) {
    // With exceptions turned off, malformed text gives a discarded value, which is ignored like
    // any message that is not an object.
    json m = json::parse(text, nullptr, false);
    if (m.is_discarded() || !m.is_object()) return;
    const std::string op = m.value("op", "");
    if (op == "connected") {
        state_ = State::Connected;
        connected.Invoke();
    } else if (op == "lobby") {
        state_ = State::InLobby;
        joinedLobby.Invoke();
    } else if (op == "joined") {
        room_ = m.value("room", "");
        actor_ = IntOf(m, "actor");
        master_ = IntOf(m, "master");
        players_.clear();
        if (auto it = m.find("players"); it != m.end() && it->is_array())
            for (const json& p : *it) {
                RoomPlayer player;
                player.actorNumber = IntOf(p, "actor");
                player.isLocal = player.actorNumber == actor_;
                if (auto props = p.find("props"); props != p.end()) player.customProperties = PropertiesOf(*props);
                players_.push_back(player);
            }
        // The hub numbers the seats of its own tables: the local player's
        // properties are what it says.
        table_.reset();
        if (auto t = m.find("table"); t != m.end() && t->is_object()) {
            RoomTable table;
            table.seats = IntOf(*t, "seats");
            table.people = IntOf(*t, "people");
            table.seat = IntOf(*t, "seat");
            table.jokers = t->value("jokers", false);
            table.turnSeconds = t->contains("turnSeconds") ? IntOf(*t, "turnSeconds") : 30;
            // Without a count of people, all seats count as theirs: 4 seats and no "people" gives
            // 4.
            if (table.people == 0) table.people = table.seats;
            table_ = table;
            for (const RoomPlayer& p : players_)
                if (p.actorNumber == actor_)
                    for (const auto& [key, value] : p.customProperties) localProperties_[key] = value;
        }
        state_ = State::InRoom;
        joinedRoom.Invoke();
    } else if (op == "joinFailed") {
        state_ = beforeJoin_;
        joinRoomFailed.Invoke(IntOf(m, "code"), m.value("reason", ""));
    } else if (op == "entered" && InRoom()) {
        RoomPlayer player;
        if (auto p = m.find("player"); p != m.end() && p->is_object()) {
            player.actorNumber = IntOf(*p, "actor");
            if (auto props = p->find("props"); props != p->end()) player.customProperties = PropertiesOf(*props);
        }
        players_.push_back(player);
        playerEntered.Invoke(player);
    } else if (op == "left" && InRoom()) {
        int actor = IntOf(m, "actor");
        master_ = IntOf(m, "master");
        RoomPlayer gone;
        for (auto it = players_.begin(); it != players_.end(); ++it)
            if (it->actorNumber == actor) {
                // Copied before the erase so that the callback still gets the player's properties.
                // An actor not in the list is reported as an empty player with number 0.
                gone = *it;
                players_.erase(it);
                break;
            }
        playerLeft.Invoke(gone);
    } else if (op == "leftRoom") {
        // Back to Connected, not InLobby: JoinLobby has to succeed again before the next room can
        // be joined.
        state_ = State::Connected;
        room_.clear();
        players_.clear();
        actor_ = master_ = 0;
        leftRoom.Invoke();
    } else if (op == "props" && InRoom()) {
        RoomProperties changed = PropertiesOf(m.value("props", json::object()));
        RoomPlayer* player = Find(IntOf(m, "actor"));
        if (!player) return;
        for (const auto& [key, value] : changed) player->customProperties[key] = value;
        // LocalPlayer and Players read the local values from localProperties_, so a change made by
        // the hub or another player must be merged there too.
        if (player->actorNumber == actor_)
            for (const auto& [key, value] : changed) localProperties_[key] = value;
        RoomPlayer copy = *player;
        if (copy.actorNumber == actor_) copy.isLocal = true;
        playerPropertiesChanged.Invoke(copy, changed);
    } else if (op == "event" && InRoom()) {
        auto code = m.find("code");
        auto data = m.find("data");
        // The range is checked before the narrowing cast, which would turn 256 into code 0.
        if (code == m.end() || !code->is_number_integer() || *code < 0 || *code > 255 || data == m.end()) return;
        auto payload = PayloadOf(*data);
        if (!payload) return;
        eventReceived.Invoke(RoomEvent{static_cast<uint8_t>(code->get<int>()), *payload, IntOf(m, "sender")});
    } else if (op == "call" && InRoom()) {
        // Missing arguments mean an empty list, so a call without parameters still goes through;
        // one unusable argument drops the call.
        auto args = PayloadOf(m.value("args", json::array()));
        if (!args) return;
        RemoteCall call{IntOf(m, "object"), m.value("method", ""), *args, IntOf(m, "sender")};
        if (auto it = objects_.find(call.objectId); it != objects_.end()) {
            RemoteCallHandler handler = it->second;
            handler(call);
        }
    } else if (op == "queue") {
        // Leaves the state alone: the client stays in JoiningRoom until "joined" or "joinFailed"
        // arrives.
        RoomQueue queue{IntOf(m, "seats"), m.value("jokers", false), {}, IntOf(m, "startsIn")};
        if (auto it = m.find("players"); it != m.end() && it->is_array())
            for (const json& name : *it)
                if (name.is_string()) queue.players.push_back(name.get<std::string>());
        queueChanged.Invoke(queue);
    } else if (op == "error") {
        const std::string reason = m.value("reason", "");
        // Sets the flag and no more; Poll decides about a new connection once the link has closed.
        if (reason == "session ended") sessionEnded_ = true;
        else std::cerr << "rooms: the hub refused a message: " << reason << '\n';
    }
}

} // namespace platform
