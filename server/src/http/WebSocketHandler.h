#pragma once

/*
 * WebSocketHandler: what serves the WebSocket connections that the listener
 * accepts on its upgrade path (see Dispatch::kWebSocketPath). Until a handler
 * is registered in ServerContext, an upgrade there answers 404 like any
 * unknown path.
 *
 * The handler's calls come from the I/O threads, one connection's calls in
 * order, and must not block: database work goes to a worker. A peer may be
 * kept and used from any thread.
 */

#include <memory>
#include <string>

#include "http/Exchange.h"

namespace gameserver {

class WebSocketPeer {
public:
    virtual ~WebSocketPeer() = default;
    // Queues a text message; ignored once the connection has closed.
    virtual void Send(std::string text) = 0;
    // Starts the closing handshake; OnClose follows.
    virtual void Close() = 0;
    virtual const std::string& Address() const = 0;
};

class WebSocketHandler {
public:
    virtual ~WebSocketHandler() = default;
    // `upgrade` is the request that opened the connection (its query and
    // headers: the place for a token).
    virtual void OnOpen(const std::shared_ptr<WebSocketPeer>& peer, const HttpRequest& upgrade) = 0;
    virtual void OnMessage(const std::shared_ptr<WebSocketPeer>& peer, std::string text) = 0;
    virtual void OnClose(const std::shared_ptr<WebSocketPeer>& peer) = 0;
};

}  // namespace gameserver
