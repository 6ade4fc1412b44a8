/*
 * Plays one member's side of a room held by a RoomHub in the same process. Requests check the
 * state, move it to an in-between value and either queue their own completion or go to the hub.
 * Poll later runs the queued callbacks, which finish the change and raise the events. Remote calls
 * are looked up in the table of registered objects. The hub is registered with on construction and
 * left on destruction, and requests that need it fail once the pointer is null.
 */
#include "platform/rooms/InProcessRoomClient.h"

#include "platform/Engine.h"
#include "platform/rooms/RoomHub.h"

namespace platform {

InProcessRoomClient::InProcessRoomClient(RoomHub& hub) : hub_(&hub) { hub.Add(this); }

InProcessRoomClient::~InProcessRoomClient() {
    if (hub_) hub_->Remove(this);
}

void InProcessRoomClient::Attach(Engine& engine) {
    engine_ = &engine;
    engine.services().rooms = this;
    engine.AddPump([this] { Poll(); });
}

// Without an engine the number of polls serves as the clock. A message queued before the first
// Poll gets stamp 0; that Poll raises the count to 1 and delivers it, while one queued during
// delivery gets 1 and waits for the second Poll.
uint64_t InProcessRoomClient::Now() const { return engine_ ? engine_->Time().frameCount : polls_; }

void InProcessRoomClient::Queue(std::function<void()> deliver) { inbox_.push_back({Now(), std::move(deliver)}); }

void InProcessRoomClient::Poll() {
    if (!engine_) ++polls_;
    uint64_t now = Now();
    // Messages queued while delivering carry this poll's stamp and wait.
    while (!inbox_.empty() && inbox_.front().stamp < now) {
        // The message leaves the inbox before it runs, so a callback that polls again cannot
        // deliver it twice.
        auto deliver = std::move(inbox_.front().deliver);
        inbox_.pop_front();
        deliver();
    }
}

bool InProcessRoomClient::Connect(const RoomSettings& settings) {
    if (!hub_ || state_ != State::Disconnected) return false;
    settings_ = settings;
    state_ = State::Connecting;
    Queue([this] {
        state_ = State::Connected;
        connected.Invoke();
    });
    return true;
}

bool InProcessRoomClient::JoinLobby() {
    if (!hub_ || state_ != State::Connected) return false;
    state_ = State::JoiningLobby;
    Queue([this] {
        state_ = State::InLobby;
        joinedLobby.Invoke();
    });
    return true;
}

bool InProcessRoomClient::JoinOrCreateRoom(const std::string& name, const RoomOptions& options) {
    if (!hub_ || (state_ != State::Connected && state_ != State::InLobby) || name.empty()) return false;
    // Two states allow a join, so the one being left is kept before JoiningRoom overwrites it.
    stateBeforeJoin_ = state_;
    state_ = State::JoiningRoom;
    hub_->JoinOrCreate(this, name, options, localProperties_);
    return true;
}

bool InProcessRoomClient::LeaveRoom() {
    if (!hub_ || state_ != State::InRoom) return false;
    state_ = State::LeavingRoom;
    hub_->Leave(this);
    return true;
}

void InProcessRoomClient::ClearRoom() { view_ = View{}; }

RoomPlayer* InProcessRoomClient::ViewPlayer(int actor) {
    for (auto& p : view_.players)
        if (p.actorNumber == actor) return &p;
    return nullptr;
}

int InProcessRoomClient::PlayerCount() const {
    return InRoom() || state_ == State::LeavingRoom ? static_cast<int>(view_.players.size()) : 0;
}

int InProcessRoomClient::MasterClient() const {
    return InRoom() || state_ == State::LeavingRoom ? view_.master : 0;
}

RoomPlayer InProcessRoomClient::LocalPlayer() const {
    if (InRoom() || state_ == State::LeavingRoom)
        for (const auto& p : view_.players)
            if (p.isLocal) return p;
    // Outside a room there is no view entry, so a fresh player is built around the stored
    // properties, which JoinOrCreateRoom later hands to the hub.
    RoomPlayer local;
    local.isLocal = true;
    local.customProperties = localProperties_;
    return local;
}

std::vector<RoomPlayer> InProcessRoomClient::Players() const {
    if (InRoom() || state_ == State::LeavingRoom) return view_.players;
    return {};
}

bool InProcessRoomClient::SetCustomProperties(int actorNumber, const RoomProperties& properties) {
    bool local = actorNumber == LocalPlayer().actorNumber;
    if (InRoom()) {
        if (!hub_ || !hub_->SetProperties(this, actorNumber, properties)) return false;
    } else if (!local) {
        return false;
    }
    // Reached only after the hub has accepted the change, or outside a room. The merge goes key by
    // key, so keys not named keep their values; view_ is not touched here.
    if (local)
        for (const auto& [key, value] : properties) localProperties_[key] = value;
    return true;
}

bool InProcessRoomClient::RaiseEvent(uint8_t code, const RoomPayload& content, RoomReceivers receivers) {
    if (!hub_ || !InRoom()) return false;
    return hub_->Raise(this, code, content, receivers);
}

void InProcessRoomClient::RegisterObject(int objectId, RemoteCallHandler handler) {
    objects_[objectId] = std::move(handler);
}

void InProcessRoomClient::UnregisterObject(int objectId) { objects_.erase(objectId); }

bool InProcessRoomClient::Call(int objectId, const std::string& method, const RoomPayload& args,
                               RoomReceivers target) {
    if (!hub_ || !InRoom()) return false;
    if (!hub_->CallOthers(this, objectId, method, args)) return false;
    // The hub call covers the others; the caller's own handler runs right here, before Call
    // returns and without passing through the inbox.
    if (target == RoomReceivers::All) DeliverCall(RemoteCall{objectId, method, args, LocalPlayer().actorNumber});
    return true;
}

void InProcessRoomClient::DeliverCall(const RemoteCall& call) {
    auto it = objects_.find(call.objectId);
    if (it == objects_.end()) {
        ++unhandledCalls_;
        return;
    }
    // A handler may unregister its own object; keep it alive for the call.
    RemoteCallHandler handler = it->second;
    handler(call);
}

} // namespace platform
