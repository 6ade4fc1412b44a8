#pragma once
// WebSocketRoomLink: a room hub connection over the browser's WebSocket
// (ws:// beside an http:// page, wss:// beside https://). A browser's
// WebSocket cannot set the Authorization header and an address ends up in
// logs, so the session token goes as the connection's first message,
// {"op":"auth","token":"..."}; what is sent before the socket opens waits
// and follows it in order. Messages arrive into the page's inbox of the link
// and are taken between frames.

#include "platform/rooms/RoomLink.h"

#include <string>

namespace web {

class WebSocketRoomLink : public platform::RoomLink {
public:
    explicit WebSocketRoomLink(std::string url);
    ~WebSocketRoomLink() override;

    // The hub of a game server's base address ("https://host/" gives
    // "wss://host/socket"); empty for an address that is not http(s).
    static std::string HubAddress(const std::string& baseUrl);
    static platform::RoomLinkFactory To(std::string url);

    void Open(const std::string& token) override;
    void Send(std::string text) override;
    bool Receive(std::deque<std::string>& arrived) override;

private:
    std::string url_;
    int id_ = 0;  // the page's handle of the socket; 0 before Open
};

} // namespace web
