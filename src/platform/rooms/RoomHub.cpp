/*
 * Applies each client's request to the rooms at once, then queues closures that change a client's
 * view and state and invoke its callbacks only when they run. A request finds the caller's room by
 * scanning member lists, changes it, and gives each receiver its own copies, so later changes to
 * the room do not alter what was already queued. The order of a room's member vector is join
 * order, and its front member is the master. Room and Member pointers reach into vectors, so they
 * hold only until the next insertion or erasure there.
 */
#include "platform/rooms/RoomHub.h"

#include "platform/rooms/InProcessRoomClient.h"

#include <algorithm>

namespace platform {

RoomHub::~RoomHub() {
    for (auto* client : clients_) client->HubGone();
}

int RoomHub::PlayersIn(const std::string& room) const {
    for (const auto& r : rooms_)
        if (r.name == room) return static_cast<int>(r.members.size());
    return 0;
}

void RoomHub::Add(InProcessRoomClient* client) { clients_.push_back(client); }

// Leaving comes first, so that the others hear of the departure and no room keeps a member
// pointing at the removed client.
void RoomHub::Remove(InProcessRoomClient* client) {
    Leave(client);
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

RoomHub::Room* RoomHub::Find(const std::string& name) {
    for (auto& r : rooms_)
        if (r.name == name) return &r;
    return nullptr;
}

// The first room listing the client wins, so a client must be in at most one room; JoinOrCreate
// relies on its caller for that.
RoomHub::Room* RoomHub::RoomOf(const InProcessRoomClient* client) {
    for (auto& r : rooms_)
        if (MemberOf(r, client)) return &r;
    return nullptr;
}

RoomHub::Member* RoomHub::MemberOf(Room& room, const InProcessRoomClient* client) {
    for (auto& m : room.members)
        if (m.client == client) return &m;
    return nullptr;
}

RoomHub::Member* RoomHub::MemberByActor(Room& room, int actor) {
    for (auto& m : room.members)
        if (m.actor == actor) return &m;
    return nullptr;
}

RoomPlayer RoomHub::Snapshot(const Member& member) {
    RoomPlayer p;
    p.actorNumber = member.actor;
    p.customProperties = member.properties;
    return p;
}

void RoomHub::JoinOrCreate(InProcessRoomClient* client, const std::string& name, const RoomOptions& options,
                           const RoomProperties& properties) {
    Room* room = Find(name);
    if (!room) {
        // The creator's options stay with the room; those passed by later joiners are ignored.
        // Numbering starts at 1, which leaves 0 to mean no actor. The pointer is taken after the
        // insertion because growing the vector may move every room.
        rooms_.push_back(Room{name, options, {}, 1});
        room = &rooms_.back();
    } else if (room->options.maxPlayers > 0 && static_cast<int>(room->members.size()) >= room->options.maxPlayers) {
        // With a limit of 4 and 4 members, the fifth join ends here: the room is untouched and the
        // client returns to its state before the request.
        client->Queue([client] {
            client->state_ = client->stateBeforeJoin_;
            client->joinRoomFailed.Invoke(kGameFull, std::string("Game full"));
        });
        return;
    }
    // Numbers are not reused while the room lives: if 2 leaves a room of 1, 2 and 3, the next to
    // join is 4.
    Member joined{room->nextActor++, client, properties};
    room->members.push_back(joined);
    client->actor_ = joined.actor;

    InProcessRoomClient::View view;
    view.name = room->name;
    for (const auto& m : room->members) {
        RoomPlayer p = Snapshot(m);
        p.isLocal = m.client == client;
        view.players.push_back(std::move(p));
    }
    view.master = room->members.front().actor;
    // The view and state are set before the callback, so a joinedRoom handler already sees the
    // room and its players.
    client->Queue([client, view = std::move(view)] {
        client->view_ = view;
        client->state_ = RoomService::State::InRoom;
        client->joinedRoom.Invoke();
    });
    // This copy keeps isLocal false, since it goes only to clients for whom the newcomer is
    // remote.
    RoomPlayer entered = Snapshot(joined);
    for (const auto& m : room->members) {
        if (m.client == client) continue;
        InProcessRoomClient* other = m.client;
        other->Queue([other, entered] {
            other->view_.players.push_back(entered);
            other->playerEntered.Invoke(entered);
        });
    }
}

void RoomHub::Leave(InProcessRoomClient* client) {
    Room* room = RoomOf(client);
    if (!room) return;
    Member* member = MemberOf(*room, client);
    // Copied before the erase, which leaves the member pointer unusable.
    RoomPlayer gone = Snapshot(*member);
    room->members.erase(room->members.begin() + (member - room->members.data()));
    client->actor_ = 0;
    client->Queue([client] {
        client->ClearRoom();
        client->state_ = RoomService::State::Connected;
        client->leftRoom.Invoke();
    });
    // The last member takes the room along, so the same name can later be created afresh with
    // other options and numbering from 1.
    if (room->members.empty()) {
        rooms_.erase(rooms_.begin() + (room - rooms_.data()));
        return;
    }
    // Read after the erase: when 1 leaves a room of 1, 2 and 3, the master becomes 2.
    int master = room->members.front().actor;
    for (const auto& m : room->members) {
        InProcessRoomClient* other = m.client;
        other->Queue([other, gone, master] {
            auto& players = other->view_.players;
            players.erase(std::remove_if(players.begin(), players.end(),
                                         [&](const RoomPlayer& p) { return p.actorNumber == gone.actorNumber; }),
                          players.end());
            other->view_.master = master;
            other->playerLeft.Invoke(gone);
        });
    }
}

bool RoomHub::SetProperties(InProcessRoomClient* client, int actor, const RoomProperties& properties) {
    Room* room = RoomOf(client);
    if (!room) return false;
    Member* target = MemberByActor(*room, actor);
    if (!target) return false;
    for (const auto& [key, value] : properties) target->properties[key] = value;
    RoomPlayer changed = Snapshot(*target);
    bool toAll = room->options.broadcastPropsChangeToAll;
    for (const auto& m : room->members) {
        InProcessRoomClient* receiver = m.client;
        // Without broadcasting to all, the setter's own view changes immediately and no callback
        // follows. Every other receiver, and the setter when broadcasting, waits for its inbox.
        if (receiver == client && !toAll) {
            if (RoomPlayer* p = receiver->ViewPlayer(actor))
                for (const auto& [key, value] : properties) p->customProperties[key] = value;
            continue;
        }
        receiver->Queue([receiver, actor, properties] {
            // Looked up when the closure runs, because the view may have changed since it was
            // queued.
            RoomPlayer* p = receiver->ViewPlayer(actor);
            if (!p) return;
            for (const auto& [key, value] : properties) p->customProperties[key] = value;
            receiver->playerPropertiesChanged.Invoke(*p, properties);
        });
    }
    return true;
}

bool RoomHub::Raise(InProcessRoomClient* client, uint8_t code, const RoomPayload& content, RoomReceivers receivers) {
    Room* room = RoomOf(client);
    if (!room) return false;
    // The member lookup cannot fail here, as RoomOf has just found the client in this room.
    RoomEvent event{code, content, MemberOf(*room, client)->actor};
    for (const auto& m : room->members) {
        if (m.client == client && receivers == RoomReceivers::Others) continue;
        InProcessRoomClient* receiver = m.client;
        receiver->Queue([receiver, event] { receiver->eventReceived.Invoke(event); });
    }
    return true;
}

// Leaves the caller out, and returns true even when there is nobody else in the room to hear the
// call.
bool RoomHub::CallOthers(InProcessRoomClient* client, int objectId, const std::string& method,
                         const RoomPayload& args) {
    Room* room = RoomOf(client);
    if (!room) return false;
    RemoteCall call{objectId, method, args, MemberOf(*room, client)->actor};
    for (const auto& m : room->members) {
        if (m.client == client) continue;
        InProcessRoomClient* receiver = m.client;
        receiver->Queue([receiver, call] { receiver->DeliverCall(call); });
    }
    return true;
}

} // namespace platform
