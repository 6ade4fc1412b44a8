#pragma once

/*
 * AviatorRunner: the background service that flies Aviator's periods on the
 * server's clock, whether or not any client asks: it makes each period when
 * the one before it crashes, cashes out armed bets the moment their flight
 * reaches the target, and settles each period at its crash. It catches up
 * at start (before the listener serves), then wakes at the next take-off,
 * target or crash, and at once when the clock is advanced.
 */

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "base/BackgroundService.h"

namespace gameserver {

class Database;
struct ServerContext;

class AviatorRunner : public BackgroundService {
public:
    AviatorRunner(const ServerContext& server, const std::string& databasePath, std::string& error);
    ~AviatorRunner() override;

private:
    void Run();

    const ServerContext& server;
    std::unique_ptr<Database> database;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

}  // namespace gameserver
