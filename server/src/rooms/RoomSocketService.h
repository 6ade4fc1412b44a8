#pragma once

/*
 * RoomSocketService: the room hub on the listener's WebSocket path. A
 * connection carries the player's session token in the upgrade's
 * `Authorization: Bearer` header or, where the client cannot set headers (a
 * browser's WebSocket), as its first message, {"op":"auth","token":"..."},
 * within `[rooms] auth_seconds`. The token never goes in the address, which
 * ends up in logs. It is checked on the service's own thread (the I/O
 * threads never touch the database) and only then does the connection join
 * the hub and hear {"op":"connected"}. Messages sent before that (after the
 * token) are kept (up to a second's worth of the rate limit, beyond that each
 * is answered with an error) and reach the hub in order right after it. An
 * unknown token, a first message that is not the token, or none in time
 * closes the connection after {"op":"error","reason":"not authenticated"}.
 *
 * A connection lives only as long as its session: when a player's sessions
 * change (logout, a replacing login, a password change) and every 15 s, the
 * tokens of the open connections are looked up again, and one whose session
 * is over leaves the hub at once and is closed after
 * {"op":"error","reason":"session ended"}.
 */

#include <memory>
#include <string>

#include "base/BackgroundService.h"

namespace gameserver {

struct ServerContext;
class RoomHub;

class RoomSocketService : public BackgroundService {
public:
    RoomSocketService(ServerContext& server, const std::string& databasePath, std::string& error);
    ~RoomSocketService() override;

    class Handler;

private:
    std::shared_ptr<Handler> handler;
};

}  // namespace gameserver
