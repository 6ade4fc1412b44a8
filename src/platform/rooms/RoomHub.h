#pragma once
// RoomHub: the in-process room service. One hub holds the rooms; every
// InProcessRoomClient attached to it is one connection with its own player,
// its own view of its room and its own callbacks. The hub applies each
// request at once, in the order the clients make them, and queues what each
// client must hear in that client's inbox, so every client receives in the
// order the hub received. The hub outlives its clients or detaches them when
// it goes.

#include "platform/rooms/RoomService.h"

#include <string>
#include <vector>

namespace platform {

class InProcessRoomClient;

class RoomHub {
public:
    static constexpr int kGameFull = 32765;

    RoomHub() = default;
    RoomHub(const RoomHub&) = delete;
    RoomHub& operator=(const RoomHub&) = delete;
    ~RoomHub();

    int RoomCount() const { return static_cast<int>(rooms_.size()); }
    // Players in a room as the hub knows them now; 0 for no such room.
    int PlayersIn(const std::string& room) const;

private:
    friend class InProcessRoomClient;

    struct Member {
        int actor = 0;
        InProcessRoomClient* client = nullptr;
        RoomProperties properties;
    };
    struct Room {
        std::string name;
        RoomOptions options;
        std::vector<Member> members;  // join order; the first is the master client
        int nextActor = 1;
    };

    void Add(InProcessRoomClient* client);
    void Remove(InProcessRoomClient* client);
    Room* Find(const std::string& name);
    Room* RoomOf(const InProcessRoomClient* client);
    Member* MemberOf(Room& room, const InProcessRoomClient* client);
    Member* MemberByActor(Room& room, int actor);

    // Requests from a client.
    void JoinOrCreate(InProcessRoomClient* client, const std::string& name, const RoomOptions& options,
                      const RoomProperties& properties);
    void Leave(InProcessRoomClient* client);
    bool SetProperties(InProcessRoomClient* client, int actor, const RoomProperties& properties);
    bool Raise(InProcessRoomClient* client, uint8_t code, const RoomPayload& content, RoomReceivers receivers);
    bool CallOthers(InProcessRoomClient* client, int objectId, const std::string& method, const RoomPayload& args);

    static RoomPlayer Snapshot(const Member& member);

    std::vector<InProcessRoomClient*> clients_;
    std::vector<Room> rooms_;
};

} // namespace platform
