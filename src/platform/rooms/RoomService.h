#pragma once
// RoomService: the real-time room facility a multi-device table runs on. A
// client connects with the application's settings, joins the lobby, then
// joins or creates a named room with a player limit. Inside a room it sees
// the players (each with a number unique in the room and custom
// properties), the master client (the longest-present player), and exchanges
// raised events (a byte code and a payload of 32-bit integers and booleans)
// and remote calls on networked objects with the others.
//
// Every outcome arrives as a callback between frames, on the main thread, in
// the order the service received what caused it: the engine's frame pumps
// the service (Poll) at the start of its task phase. Requests return false
// when they cannot be sent in the current state (then no callback follows).
//
// Receivers: an event or a call to Others reaches every other client of the
// room; to All it reaches the sender too. An event to All comes back to the
// sender on a later frame, like any other; a remote call to All runs the
// caller's own handler at once, inside Call, and reaches the others later.

#include "platform/Event.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

using RoomValue = std::variant<int32_t, bool>;
using RoomPayload = std::vector<RoomValue>;
using RoomProperties = std::map<std::string, RoomValue, std::less<>>;

enum class RoomReceivers { Others, All };

struct RoomSettings {
    std::string appId;
    std::string region;
};

struct RoomOptions {
    int maxPlayers = 0;  // 0: no limit
    // Property changes reach every client, the one that set them included;
    // otherwise only the others hear of them (the setter's copy changes at
    // once).
    bool broadcastPropsChangeToAll = true;
};

struct RoomPlayer {
    int actorNumber = 0;  // unique in the room, from 1, in join order
    bool isLocal = false;
    RoomProperties customProperties;
};

struct RoomEvent {
    uint8_t code = 0;
    RoomPayload content;
    int sender = 0;  // actor number
};

struct RemoteCall {
    int objectId = 0;
    std::string method;
    RoomPayload args;
    int sender = 0;
};

using RemoteCallHandler = std::function<void(const RemoteCall&)>;

// Waiting in the lobby for a table that the service deals: who is there and
// how long until the table starts (computer seats fill what is left).
struct RoomQueue {
    int seats = 0;
    bool jokers = false;
    std::vector<std::string> players;
    int startsInMs = 0;
};

// The table of a room that the service itself deals: its seats, how many of
// them people hold (the first ones), the local player's seat.
struct RoomTable {
    int seats = 0;
    int people = 0;
    int seat = 0;
    bool jokers = false;
    int turnSeconds = 30;
};

class RoomService {
public:
    enum class State { Disconnected, Connecting, Connected, JoiningLobby, InLobby, JoiningRoom, InRoom, LeavingRoom };

    virtual ~RoomService() = default;

    virtual bool Connect(const RoomSettings& settings) = 0;
    virtual State CurrentState() const = 0;
    bool IsConnected() const { return CurrentState() != State::Disconnected && CurrentState() != State::Connecting; }
    bool InLobby() const { return CurrentState() == State::InLobby; }
    bool InRoom() const { return CurrentState() == State::InRoom; }

    virtual bool JoinLobby() = 0;
    virtual bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options) = 0;
    virtual bool LeaveRoom() = 0;
    // Waits in the lobby for a dealt table of that size (queueChanged, then
    // joinedRoom); false where the service deals no tables.
    virtual bool JoinMatch(int /*seats*/, bool /*jokers*/) { return false; }
    // The current room's dealt table; nullopt for a room the clients run.
    virtual std::optional<RoomTable> CurrentTable() const { return std::nullopt; }

    // The current room; empty and 0 outside a room.
    virtual std::string RoomName() const = 0;
    virtual int PlayerCount() const = 0;
    virtual int MasterClient() const = 0;  // actor number, 0 outside a room
    bool IsMasterClient() const { return InRoom() && MasterClient() == LocalPlayer().actorNumber; }
    // The local player exists from construction (outside a room its actor
    // number is 0); the others only inside a room, in join order.
    virtual RoomPlayer LocalPlayer() const = 0;
    virtual std::vector<RoomPlayer> Players() const = 0;
    // Merges properties into a player's (the local player's at any time,
    // others' only in a room). False when the player is unknown.
    virtual bool SetCustomProperties(int actorNumber, const RoomProperties& properties) = 0;
    bool SetLocalProperties(const RoomProperties& properties) {
        return SetCustomProperties(LocalPlayer().actorNumber, properties);
    }

    virtual bool RaiseEvent(uint8_t code, const RoomPayload& content, RoomReceivers receivers) = 0;

    // Networked objects: handlers by object id, one per id on a client.
    virtual void RegisterObject(int objectId, RemoteCallHandler handler) = 0;
    virtual void UnregisterObject(int objectId) = 0;
    virtual bool Call(int objectId, const std::string& method, const RoomPayload& args, RoomReceivers target) = 0;

    // Delivers what arrived since the last poll; the engine calls it once a
    // frame.
    virtual void Poll() = 0;

    // Callbacks.
    Event<> connected;
    Event<> joinedLobby;
    Event<> joinedRoom;
    Event<int, std::string> joinRoomFailed;  // code, reason
    Event<RoomPlayer> playerEntered;
    Event<RoomPlayer> playerLeft;
    Event<RoomPlayer, RoomProperties> playerPropertiesChanged;  // player, changed properties
    Event<> leftRoom;
    Event<RoomEvent> eventReceived;
    Event<RoomQueue> queueChanged;
};

// Reads an integer property; nullopt when missing or of another type.
inline std::optional<int32_t> IntProperty(const RoomProperties& properties, const std::string& key) {
    auto it = properties.find(key);
    if (it == properties.end()) return std::nullopt;
    if (const int32_t* v = std::get_if<int32_t>(&it->second)) return *v;
    return std::nullopt;
}

} // namespace platform
