/*
 * Keeps one object alive across scenes that takes the player from connection to lobby to room.
 * Joining an ordinary room only writes the player's index as a custom property; OnjoinRoom fires
 * when that change is reported. At a table the server deals, it fires straight on joining. Leaving
 * the room or entering the lobby sets the index back to -1.
 */
#include "games/rummy/RummyMultiplayer.h"

#include "platform/Engine.h"
#include "platform/Node.h"

using platform::RoomPlayer;
using platform::RoomProperties;
using platform::RoomService;

platform::RoomService* RummyMultiplayer::Rooms() const { return engine().services().rooms; }

void RummyMultiplayer::Awake() {
    // A second copy, as when its scene loads again, removes itself before it subscribes to
    // anything.
    if (Instance && Instance.Get() != this) {
        engine().Destroy(&node());
        return;
    }
    Instance = this;
    engine().DontDestroyOnLoad(&node());
    rooms_ = Rooms();
    if (!rooms_) return;
    platform::Handle<RummyMultiplayer> self(this);
    // OnDestroy relies on this order and on the count of 6: entry 0 belongs to connected, entry 5
    // to leftRoom. A subscription added here needs its counterpart there.
    subscriptions_ = {
        rooms_->connected.Subscribe([self] {
            if (self && self->rooms_) self->rooms_->JoinLobby();
        }),
        rooms_->joinedLobby.Subscribe([self] {
            if (self) self->SetLocalIndex(-1);
        }),
        rooms_->joinedRoom.Subscribe([self] {
            if (!self || !self->rooms_) return;
            // The server numbers the seats of a table it deals.
            if (self->rooms_->CurrentTable()) return OnjoinRoom.Invoke();
            // The count at the moment of joining becomes the index, so the first person gets 1 and
            // the second 2.
            self->SetLocalIndex(self->rooms_->PlayerCount());
        }),
        rooms_->playerPropertiesChanged.Subscribe([self](const RoomPlayer&, const RoomProperties&) {
            // A change that arrives after the room was left opens nothing.
            if (self && self->rooms_ && self->rooms_->InRoom()) OnjoinRoom.Invoke();
        }),
        rooms_->joinRoomFailed.Subscribe([](int, const std::string&) { OnjoinRoomFailed.Invoke(); }),
        rooms_->leftRoom.Subscribe([self] {
            if (self) self->SetLocalIndex(-1);
        }),
    };
    // Comes after the subscriptions, so that the connected callback can go on to the lobby. An
    // object already in a lobby or room does nothing.
    if (!rooms_->IsConnected()) rooms_->Connect(settings);
    else if (!rooms_->InLobby() && !rooms_->InRoom()) rooms_->JoinLobby();
}

void RummyMultiplayer::Start() {
    if (Instance.Get() != this || !loginEvent) return;
    platform::Handle<RummyMultiplayer> self(this);
    loginSubscription_ = loginEvent->Subscribe([self] {
        if (!self || !self->rooms_) return;
        auto state = self->rooms_->CurrentState();
        // Other states mean that a connection is already up, and a login leaves it alone.
        if (state == RoomService::State::Disconnected || state == RoomService::State::Connecting)
            self->rooms_->Connect(self->settings);
    });
}

void RummyMultiplayer::OnDestroy() {
    // A duplicate that removed itself in Awake ends here, leaving the surviving object's Instance
    // and subscriptions untouched.
    if (Instance.Get() != this) return;
    Instance.Reset();
    if (loginEvent && loginSubscription_) loginEvent->Unsubscribe(loginSubscription_);
    if (!rooms_) return;
    // The subscriptions, in the order they were made.
    const size_t n = subscriptions_.size();
    if (n == 6) {
        rooms_->connected.Unsubscribe(subscriptions_[0]);
        rooms_->joinedLobby.Unsubscribe(subscriptions_[1]);
        rooms_->joinedRoom.Unsubscribe(subscriptions_[2]);
        rooms_->playerPropertiesChanged.Unsubscribe(subscriptions_[3]);
        rooms_->joinRoomFailed.Unsubscribe(subscriptions_[4]);
        rooms_->leftRoom.Unsubscribe(subscriptions_[5]);
    }
    subscriptions_.clear();
    rooms_ = nullptr;
}

int32_t RummyMultiplayer::GetPlayerIndex(const RoomPlayer& player) {
    return platform::IntProperty(player.customProperties, kPlayerIndex).value_or(-1);
}

void RummyMultiplayer::SetPlayerIndex(const RoomPlayer& player, int32_t playerIndex) {
    if (rooms_) rooms_->SetCustomProperties(player.actorNumber, {{kPlayerIndex, playerIndex}});
}

// Static, so callers can read the index without a RummyMultiplayer object.
int32_t RummyMultiplayer::LocalPlayerIndex(const RoomService* rooms) {
    return rooms ? GetPlayerIndex(rooms->LocalPlayer()) : -1;
}

void RummyMultiplayer::SetLocalIndex(int32_t index) {
    if (rooms_) SetPlayerIndex(rooms_->LocalPlayer(), index);
}

void RummyMultiplayer::LeaveRoom() {
    if (rooms_) rooms_->LeaveRoom();
}
