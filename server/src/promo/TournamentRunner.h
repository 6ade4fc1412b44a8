#pragma once

/*
 * TournamentRunner: the background service that cancels, ranks and pays the
 * tournaments on the server's clock, whether or not any client asks. It wakes
 * at each tournament's start and end (at least once a minute, and at once
 * after the development clock moves); every step is idempotent, so the
 * tournament endpoints also catch up before they answer.
 */

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "base/BackgroundService.h"

namespace gameserver {

class Database;
struct ServerContext;

class TournamentRunner : public BackgroundService {
public:
    TournamentRunner(const ServerContext& server, const std::string& databasePath, std::string& error);
    ~TournamentRunner() override;

private:
    void Run();

    const ServerContext& server;
    std::unique_ptr<Database> database;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

}  // namespace gameserver
