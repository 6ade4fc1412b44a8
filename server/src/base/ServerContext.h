#pragma once

/*
 * ServerContext: what every endpoint may read while the server runs: the
 * settings, the console, the clock and the addresses the server is reached
 * under. It is filled before the workers start and never changes afterwards,
 * so workers read it without locking (the console locks itself).
 */

#include <cstdint>
#include <memory>
#include <string>

#include "base/Console.h"
#include "gameserver/ServerConfig.h"

namespace gameserver {

class WebSocketHandler;

struct ServerContext {
    ServerContext(ServerConfig config) : config(std::move(config)), console(this->config.quiet) {}

    std::int64_t Now() const;

    ServerConfig config;
    Console console;
    // The base address clients use, ending in "/", and the pictures under it.
    std::string baseAddress;
    std::string pictureAddress;
    // The login credential as the bytes the client encodes (ISO-8859-1 where
    // the text allows it).
    std::string credentialBytes;
    // What serves WebSocket connections (see http/WebSocketHandler.h); a
    // background service that needs them sets it while it starts.
    std::shared_ptr<WebSocketHandler> webSocketHandler;
};

}  // namespace gameserver
