#pragma once
// NetworkRoomClient: the room service over the network, one WebSocket
// connection to the reference server's room hub (JSON messages, see the
// server's README), through a RoomLink (the desktop's socket or the
// browser's). What arrives waits in the link until the engine's frame polls
// the client, so every callback runs on the main thread between frames, in
// arrival order.
// A dropped connection leaves the client Disconnected; reconnecting is the
// caller's to ask for (Connect again). JoinMatch waits in the hub's queue for
// a table the hub deals; its "joined" carries the table (CurrentTable).
//
// The link carries the player's session token to the hub; the token source
// is asked at each Connect; a Connect while the connection is
// still being opened (or checked by the hub) starts it over. Without a token
// (nobody is logged in) Connect does nothing and answers false. When the hub
// closes the connection because its session ended and the token source
// already has another token (a new login replaced it), the client connects
// again with that one.

#include "platform/rooms/RoomLink.h"
#include "platform/rooms/RoomService.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Engine;

class NetworkRoomClient : public RoomService {
public:
    using TokenSource = std::function<std::string()>;

    // `links` makes the connection of each Connect.
    NetworkRoomClient(RoomLinkFactory links, TokenSource token);
    NetworkRoomClient(const NetworkRoomClient&) = delete;
    NetworkRoomClient& operator=(const NetworkRoomClient&) = delete;
    ~NetworkRoomClient() override;

    // Becomes the engine's room service, polled by its frame.
    void Attach(Engine& engine);

    bool Connect(const RoomSettings& settings) override;
    State CurrentState() const override { return state_; }
    bool JoinLobby() override;
    bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options) override;
    bool LeaveRoom() override;
    bool JoinMatch(int seats, bool jokers) override;
    std::optional<RoomTable> CurrentTable() const override { return InRoom() ? table_ : std::nullopt; }

    std::string RoomName() const override { return InRoom() ? room_ : ""; }
    int PlayerCount() const override { return InRoom() ? static_cast<int>(players_.size()) : 0; }
    int MasterClient() const override { return InRoom() ? master_ : 0; }
    RoomPlayer LocalPlayer() const override;
    std::vector<RoomPlayer> Players() const override;
    bool SetCustomProperties(int actorNumber, const RoomProperties& properties) override;

    bool RaiseEvent(uint8_t code, const RoomPayload& content, RoomReceivers receivers) override;

    void RegisterObject(int objectId, RemoteCallHandler handler) override;
    void UnregisterObject(int objectId) override;
    bool Call(int objectId, const std::string& method, const RoomPayload& args, RoomReceivers target) override;

    void Poll() override;

    // Closes the connection (the state becomes Disconnected at the next poll).
    void Disconnect();

private:
    void Send(std::string text);
    void Handle(const std::string& text);
    RoomPlayer* Find(int actor);

    RoomLinkFactory links_;
    TokenSource token_;
    std::unique_ptr<RoomLink> link_;
    State state_ = State::Disconnected;
    State beforeJoin_ = State::InLobby;
    std::string room_;
    int actor_ = 0;
    int master_ = 0;
    std::vector<RoomPlayer> players_;  // the others and the local player, in join order
    RoomProperties localProperties_;
    std::map<int, RemoteCallHandler> objects_;
    std::optional<RoomTable> table_;
    std::string usedToken_;      // the token of the current connection
    bool sessionEnded_ = false;  // the hub said its session is over
};

} // namespace platform
