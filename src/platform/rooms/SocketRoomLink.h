#pragma once
// SocketRoomLink: a room hub connection over a plain WebSocket (no TLS yet,
// so only loopback addresses are given to it), on a thread of its own. The
// session token goes in the upgrade's Authorization header.

#include "platform/rooms/RoomLink.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class SocketRoomLink : public RoomLink {
public:
    struct Address {
        std::string host = "127.0.0.1";
        uint16_t port = 0;
        std::string path = "/socket";
    };

    explicit SocketRoomLink(Address address);
    ~SocketRoomLink() override;

    // Links to that address, for NetworkRoomClient.
    static RoomLinkFactory To(Address address);

    void Open(const std::string& token) override;
    void Send(std::string text) override;
    bool Receive(std::deque<std::string>& arrived) override;

private:
    struct Connection;
    Address address_;
    std::shared_ptr<Connection> connection_;
};

} // namespace platform
