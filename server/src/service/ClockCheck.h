#pragma once

/*
 * ClockCheck: on PostgreSQL, compares this instance's clock with the
 * database server's at start and every half minute after, and says so on
 * the console (and in `health`) while they are more than
 * ServerClock::kLargestSkewMs apart. Bets are timed by the database's clock
 * whatever the skew; an instance off by more than that shows its players
 * betting times that are off too. With SQLite it does nothing.
 */

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/BackgroundService.h"

namespace gameserver {

class Database;
struct ServerContext;

class ClockCheck : public BackgroundService {
public:
    static constexpr int kIntervalSeconds = 30;

    ClockCheck(const ServerContext& server, const std::string& databasePath, std::string& error);
    ~ClockCheck() override;

private:
    void Measure();
    void Run();

    const ServerContext& server;
    std::unique_ptr<Database> database;
    bool warned = false;
    std::mutex mutex;
    std::condition_variable woken;
    bool stopping = false;
    std::thread thread;
};

}  // namespace gameserver
