#pragma once

/*
 * BackgroundServices: work the server does on its own clock, whether or not a
 * client asks (round runners, settlement, expiry sweeps).
 *
 * Each area that needs such work gives a `BackgroundService` and adds its
 * start to BackgroundServices.cpp. They start after the schema is migrated and
 * before the listener accepts requests, so a game that catches up on past
 * rounds at start has done so before its endpoints answer; they stop (by
 * destruction) after the listener has stopped.
 */

#include <memory>
#include <string>
#include <vector>

#include "base/BackgroundService.h"

namespace gameserver {

class ConnectionPool;
struct ServerContext;

class BackgroundServices {
public:
    // Starts every service; on failure stops those already started, returns
    // an empty list and puts the reason into `error`.
    static std::vector<std::unique_ptr<BackgroundService>> Start(ServerContext& server, const std::string& databasePath,
                                                                 std::string& error);
};

}  // namespace gameserver
