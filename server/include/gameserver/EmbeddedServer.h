#pragma once

/*
 * EmbeddedServer: the reference game server running inside the calling
 * process.
 *
 * Start opens (and creates or migrates) the database, generates the lobby
 * pictures when they are missing, binds the listening socket and serves every
 * endpoint on its own worker threads until Stop or destruction. The client app
 * uses it for its default loopback server, the integration tests for a server
 * per test, and the `gameserver` binary simply runs one until it is signalled.
 */

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gameserver/ServerConfig.h"

namespace gameserver {

class EmbeddedServer {
public:
    // Returns nothing when the database cannot be opened or migrated, the
    // data folder cannot be written, or the address cannot be bound; the
    // reason goes to the console.
    static std::optional<EmbeddedServer> Start(const ServerConfig& config);

    EmbeddedServer(EmbeddedServer&&) noexcept;
    EmbeddedServer& operator=(EmbeddedServer&&) noexcept;
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;
    ~EmbeddedServer();

    std::uint16_t Port() const;
    // "http://127.0.0.1:PORT/" (or the configured public address), ending in "/".
    std::string BaseAddress() const;
    // Stops accepting, finishes the requests in progress and joins the
    // workers. Safe to call twice.
    void Stop();

    class Impl;

private:
    explicit EmbeddedServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace gameserver
