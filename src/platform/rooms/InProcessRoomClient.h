#pragma once
// InProcessRoomClient: one connection to a RoomHub, usable as the engine's
// RoomService. Callbacks wait in the client's inbox until a poll in a later
// frame than the one they were queued in: Attach makes the engine poll the
// client at the start of every task phase and stamps messages with the
// engine's frame number. Without an engine, each Poll delivers what was
// queued before the previous one returned.
//
// The client keeps its own view of its room (players, their properties, the
// master client), changed only by delivered messages, so it sees the room as
// the messages it has received describe it, like a remote client would.

#include "platform/rooms/RoomService.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

class Engine;
class RoomHub;

class InProcessRoomClient : public RoomService {
public:
    explicit InProcessRoomClient(RoomHub& hub);
    InProcessRoomClient(const InProcessRoomClient&) = delete;
    InProcessRoomClient& operator=(const InProcessRoomClient&) = delete;
    ~InProcessRoomClient() override;

    // Becomes the engine's room service, polled by its frame.
    void Attach(Engine& engine);

    bool Connect(const RoomSettings& settings) override;
    State CurrentState() const override { return state_; }
    bool JoinLobby() override;
    bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options) override;
    bool LeaveRoom() override;

    std::string RoomName() const override { return InRoom() || state_ == State::LeavingRoom ? view_.name : ""; }
    int PlayerCount() const override;
    int MasterClient() const override;
    RoomPlayer LocalPlayer() const override;
    std::vector<RoomPlayer> Players() const override;
    bool SetCustomProperties(int actorNumber, const RoomProperties& properties) override;

    bool RaiseEvent(uint8_t code, const RoomPayload& content, RoomReceivers receivers) override;

    void RegisterObject(int objectId, RemoteCallHandler handler) override;
    void UnregisterObject(int objectId) override;
    bool Call(int objectId, const std::string& method, const RoomPayload& args, RoomReceivers target) override;

    void Poll() override;

    const RoomSettings& Settings() const { return settings_; }
    // Messages waiting for a poll.
    size_t Pending() const { return inbox_.size(); }
    // Remote calls that arrived for an object this client has no handler for.
    int UnhandledCalls() const { return unhandledCalls_; }

private:
    friend class RoomHub;

    struct View {
        std::string name;
        std::vector<RoomPlayer> players;
        int master = 0;
    };
    struct Message {
        uint64_t stamp;
        std::function<void()> deliver;
    };

    uint64_t Now() const;
    void Queue(std::function<void()> deliver);
    RoomPlayer* ViewPlayer(int actor);
    void ClearRoom();
    // Hub side.
    void HubGone() { hub_ = nullptr; }
    void DeliverCall(const RemoteCall& call);

    RoomHub* hub_;
    Engine* engine_ = nullptr;
    uint64_t polls_ = 0;
    State state_ = State::Disconnected;
    State stateBeforeJoin_ = State::Connected;
    RoomSettings settings_;
    RoomProperties localProperties_;
    int actor_ = 0;  // in the hub's room, from the join request on
    View view_;
    std::deque<Message> inbox_;
    std::map<int, RemoteCallHandler> objects_;
    int unhandledCalls_ = 0;
};

} // namespace platform
