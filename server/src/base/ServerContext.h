#pragma once

/*
 * ServerContext: what every endpoint may read while the server runs: the
 * settings, the console, the clock and the addresses the server is reached
 * under. It is filled before the workers start and never changes afterwards,
 * so workers read it without locking (the console locks itself).
 */

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/Console.h"
#include "base/Gauges.h"
#include "base/HashGate.h"
#include "base/ServerClock.h"
#include "gameserver/ServerConfig.h"

namespace gameserver {

class Database;
class SessionListener;
class SmsSender;
class DevelopmentOutbox;
class WebSocketHandler;
class Wakeups;

struct ServerContext {
    ServerContext(ServerConfig config)
        : config(std::move(config)), console(this->config.quiet),
          hashGate(this->config.maxConcurrentHashes, this->config.hashWaitMilliseconds, this->config.threads),
          clock(std::make_unique<ServerClock>(this->config))
    {
    }

    // Seconds and milliseconds since the epoch, both read from `clock`.
    std::int64_t Now() const;
    std::int64_t NowMilliseconds() const { return clock->NowMilliseconds(); }

    ServerConfig config;
    Console console;
    // Values published for the `metrics` endpoint; it locks itself.
    mutable Gauges gauges;
    // The base address clients use, ending in "/", and the pictures under it.
    std::string baseAddress;
    std::string pictureAddress;
    // The listener's own address on this host, ending in "/" (for calls the
    // server makes to itself, such as the sandbox gateway's notifications).
    std::string localAddress;
    // Secrets of the payment gateways' notifications by gateway name: the
    // configured ones, plus a random one for the sandbox in development mode.
    std::map<std::string, std::string> gatewaySecrets;
    // The login credential as the bytes the client encodes (ISO-8859-1 where
    // the text allows it).
    std::string credentialBytes;
    // How codes reach phones (see SmsSender).
    std::shared_ptr<const SmsSender> sms;
    // Development mode: the last SMS, for clients that show them (dev/sms).
    std::shared_ptr<DevelopmentOutbox> developmentOutbox;
    // Slots for password hashing; it locks itself.
    mutable HashGate hashGate;
    // A hash of a random password, verified against for unknown phones so
    // that a login takes as long whether the phone is known or not.
    std::string dummyPasswordHash;
    // The Ed25519 secret key (64 bytes) that signs published epochs; loaded
    // at start, never logged or stored elsewhere.
    std::string epochSigningKey;
    // D: the SHA-256 iterations of a round's delay, for the epochs made by
    // this process and the rounds no epoch covers (see games/Epochs.h).
    std::int64_t fairnessDelay = 1;
    // Shared by every reader of time; `dev/clock` moves it in development.
    std::unique_ptr<ServerClock> clock;
    // What serves WebSocket connections (see http/WebSocketHandler.h); a
    // background service that needs them sets it while it starts.
    std::shared_ptr<WebSocketHandler> webSocketHandler;
    // Wakes waiters on every instance (see db/Wakeups.h); set before the
    // background services start.
    std::shared_ptr<Wakeups> wakeups;
    // Told when a player's sessions may have ended; set like webSocketHandler.
    std::shared_ptr<SessionListener> sessionListener;
    // Brings every round game of this process up to the clock (set by the
    // service before the background services start; null: no round games).
    bool (*catchUpGames)(const ServerContext& server, Database& database) = nullptr;

    void SessionsChanged(std::int64_t userId) const;
};

}  // namespace gameserver
