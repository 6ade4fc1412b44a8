#pragma once

/*
 * HttpListener: the server's HTTP/1.1 transport on an event loop.
 *
 * A few I/O threads carry every connection; no thread waits on a socket.
 * Requests are read within the deadlines and limits of the settings, handed
 * to the HttpService as plain values and answered when its Responder is
 * called (from any thread, maybe much later). Framing faults are answered
 * with an envelope and the connection is closed: a declared length over the
 * limit 413 before any of the body is read, a repeated Content-Length or one
 * beside Transfer-Encoding 400, an oversized header 431; a request that misses its deadline
 * is closed. Connections beyond the limits get 503 with Retry-After. A WebSocket
 * upgrade on the configured path goes to the WebSocketHandler.
 */

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "http/Exchange.h"

namespace gameserver {

class WebSocketHandler;

class HttpService {
public:
    virtual ~HttpService() = default;
    // The largest body a request to `path` may carry.
    virtual std::size_t BodyLimit(std::string_view path) const = 0;
    // Called on an I/O thread; must not block.
    virtual void Handle(HttpRequest request, Responder respond) = 0;
    // The answer to a request refused by the transport.
    virtual HttpAnswer Refusal(int status) const = 0;
};

struct HttpListenerSettings {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    int ioThreads = 4;
    std::size_t maxHeaderBytes = 8 * 1024;
    // The largest body of any path (the service narrows it per path).
    std::size_t maxBodyBytes = 64 * 1024;
    std::chrono::seconds headerTimeout{10};
    std::chrono::seconds readTimeout{5};
    std::size_t bodyMinBytesPerSecond = 4096;
    std::chrono::seconds keepAliveTimeout{30};
    std::size_t keepAliveMaxCount = 100;
    std::size_t maxConnections = 20000;
    std::size_t maxConnectionsPerAddress = 1024;
    int retryAfterSeconds = 5;
    // Path (no leading "/") whose upgrades go to `webSockets`, when set.
    std::string webSocketPath;
    std::shared_ptr<WebSocketHandler> webSockets;
};

class HttpListener {
public:
    // Binds and raises the open-file limit; nothing and a reason in `error`
    // on failure. Connections queue until Run starts the I/O threads.
    static std::unique_ptr<HttpListener> Open(const HttpListenerSettings& settings, HttpService& service,
                                              std::string& error);
    void Run();
    ~HttpListener();

    std::uint16_t Port() const;
    // Runs `work` on an I/O thread after `delay`; dropped unrun once stopped.
    void RunAfter(std::chrono::milliseconds delay, std::function<void()> work);
    // Stops accepting and serving; answers given after this are dropped.
    // The connections close when the listener is destroyed.
    void Stop();
    // Connections open now (accepted and not yet closed).
    std::size_t OpenConnections() const;

    struct Impl;

private:
    explicit HttpListener(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace gameserver
