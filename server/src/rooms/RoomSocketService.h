#pragma once

/*
 * RoomSocketService: the room hub on the listener's WebSocket path. A
 * connection must carry the player's session token in the upgrade's
 * `Authorization: Bearer` header; the token is checked on the service's own
 * thread (the I/O threads never touch the database) and only then does the
 * connection join the hub and hear {"op":"connected"}. Messages sent before
 * that are kept (up to a second's worth of the rate limit, beyond that each
 * is answered with an error) and reach the hub in order right after it; a
 * missing or unknown token closes the connection after
 * {"op":"error","reason":"not authenticated"}.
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
