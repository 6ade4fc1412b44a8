#pragma once
// RoomLink: one connection to a room hub, as NetworkRoomClient uses it: opened
// for the player of a session token, text messages both ways, and what
// arrived kept until the client takes it between frames. How the token
// reaches the hub is the link's: the desktop's socket puts it in the
// upgrade's Authorization header, the browser's (which cannot set headers)
// sends it as the first message. Destroying a link closes its connection;
// nothing arrives after that.

#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class RoomLink {
public:
    virtual ~RoomLink() = default;

    virtual void Open(const std::string& token) = 0;
    // Sent in order once the connection is open; dropped after it ended.
    virtual void Send(std::string text) = 0;
    // Moves what arrived since the last call to the end of `arrived`; true
    // once the connection has ended (or could not be opened).
    virtual bool Receive(std::deque<std::string>& arrived) = 0;
};

using RoomLinkFactory = std::function<std::unique_ptr<RoomLink>()>;

} // namespace platform
