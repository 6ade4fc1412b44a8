#pragma once

/*
 * RoundRunner: the background service that plays a fixed-length game's
 * rounds on the server's clock, whether or not any client asks.
 *
 * Catching up is the whole algorithm: make the current round (with its seed,
 * before its betting opens) and the recent ones, draw every stored round whose
 * draw time has passed, and settle every one whose settle time has passed.
 * The runner does it once at start (before the listener serves), then at
 * every phase boundary and at once after the clock is advanced. Every step is
 * idempotent, so a game's endpoints also catch up before they answer and a
 * second runner on the same database changes nothing.
 */

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "games/RoundGame.h"
#include "base/BackgroundService.h"

namespace gameserver {

class Database;
struct ServerContext;

class RoundRunner : public BackgroundService {
public:
    // How many of the latest rounds are made when the server was away, so
    // the result lists are full again at once.
    static constexpr std::int64_t kRecentRounds = 20;

    // Opens its own connection, catches up, then runs until destroyed. On
    // failure `error` is set (and the runner does not run).
    RoundRunner(const ServerContext& server, const std::string& databasePath, const RoundGame& game,
                std::string& error);
    ~RoundRunner() override;

    // Brings `game` up to the clock's time; false on database trouble. Only
    // the `runner` makes a long delay's keys; others leave those rounds to it.
    // `stop` ends a delay under way (the runner's shutdown).
    static bool CatchUp(const ServerContext& server, Database& database, const RoundGame& game, bool runner = false,
                        const std::atomic<bool>* stop = nullptr);
    // CatchUp of every game a runner was made for in this process.
    static bool CatchUpAll(const ServerContext& server, Database& database);
    // The game of that name a runner was made for, or null.
    static const RoundGame* Find(std::string_view name);

    // What a game's runner publishes after each look: whether this instance
    // runs the game now (logged when that changes, in `running`) and how
    // late its pass came after it was due (the metrics' runner lag).
    static void Report(const ServerContext& server, std::string_view game, bool& running, bool runsNow,
                       std::int64_t lagMs);
    static void ReportFailure(const ServerContext& server, std::string_view game, const std::string& error);

private:
    void Run();

    const ServerContext& server;
    const RoundGame& game;
    std::unique_ptr<Database> database;
    std::atomic<bool> stopping{false};
    bool running = false;
    std::thread thread;
};

}  // namespace gameserver
