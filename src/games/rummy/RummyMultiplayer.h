#pragma once
// RummyMultiplayer: the app's lasting connection to the room service. The
// first one created becomes `Instance`, survives scene changes, connects
// with the app's room settings and joins the lobby once connected. Inside a
// room it numbers the local person with the "PlayerIndex" property (the
// room's player count at the join: 1 for the first person, 2 for the
// second; -1 in the lobby and after leaving). Any property change of any
// player in the room raises OnjoinRoom (setting the index after a join is
// what raises it first); a failed join raises OnjoinRoomFailed. A later copy
// removes its own node when it wakes.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/rooms/RoomService.h"

#include <cstdint>
#include <vector>

class RummyMultiplayer : public platform::Behaviour {
public:
    static constexpr const char* kPlayerIndex = "PlayerIndex";

    static inline platform::Handle<RummyMultiplayer> Instance;
    static inline platform::Event<> OnjoinRoom;
    static inline platform::Event<> OnjoinRoomFailed;

    // The app's room settings, supplied by the scene.
    platform::RoomSettings settings;
    // Raised on every successful login (supplied by the scene): a connection
    // the hub refused or dropped is opened again then, with the new session.
    platform::Event<>* loginEvent = nullptr;
    int32_t nextPlayerIndex = 0;

    static int32_t GetPlayerIndex(const platform::RoomPlayer& player);
    void SetPlayerIndex(const platform::RoomPlayer& player, int32_t playerIndex);
    void LeaveRoom();
    int32_t GetNextPlayerIndex() { return ++nextPlayerIndex; }

    // The local player's index; -1 without a room service or the property.
    static int32_t LocalPlayerIndex(const platform::RoomService* rooms);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    platform::RoomService* Rooms() const;
    void SetLocalIndex(int32_t index);

    platform::RoomService* rooms_ = nullptr;
    std::vector<platform::SubscriptionId> subscriptions_;
    platform::SubscriptionId loginSubscription_ = 0;
};
