/*
 * Keeps Aviator's periods moving on one background thread. The constructor opens a database
 * connection and catches up before it starts the thread, so a failed start leaves no thread
 * behind. The loop in Run then takes the game's job lock, calls CatchUp and sleeps until
 * NextEvent, until the destructor raises `stopping`.
 */
#include "games/aviator/AviatorRunner.h"

#include "base/ServerContext.h"
#include "db/Database.h"
#include "games/RoundRunner.h"
#include "games/aviator/AviatorGame.h"

namespace gameserver {

namespace {

// The longest real-time sleep, so a clock stepped by a test is noticed.
constexpr std::int64_t kLongestSleepMs = 200;
constexpr std::int64_t kRetryMs = 1000;
// See RoundRunner: only the holder of the game's lock runs its periods.
constexpr std::int64_t kTakeoverPollMs = 1000;

}  // namespace

AviatorRunner::AviatorRunner(const ServerContext& server, const std::string& databasePath, std::string& error)
    : server(server)
{
    database = Database::Open(databasePath, error);
    if (!database)
        return;
    if (!AviatorGame::CatchUp(server, *database)) {
        error = "cannot catch up on the Aviator periods: " + database->LastError();
        database.reset();
        return;
    }
    thread = std::thread([this] { Run(); });
}

AviatorRunner::~AviatorRunner()
{
    stopping = true;
    // The flag is set before the sleeper is woken; the other way round, the loop could test it too
    // early and go back to sleep.
    server.clock->Interrupt();
    // After a failed start there is no thread to join, and joining one would throw.
    if (thread.joinable())
        thread.join();
}

void AviatorRunner::Run()
{
    std::int64_t due = server.NowMilliseconds();
    while (!stopping) {
        if (!database->RunsJob("rounds:aviator")) {
            RoundRunner::Report(server, AviatorGame::kName, running, false, 0);
            server.clock->SleepUntil(server.NowMilliseconds() + kTakeoverPollMs, kTakeoverPollMs);
            due = server.NowMilliseconds();
            continue;
        }
        RoundRunner::Report(server, AviatorGame::kName, running, true, server.NowMilliseconds() - due);
        bool caughtUp = AviatorGame::CatchUp(server, *database, true, &stopping);
        if (!caughtUp)
            RoundRunner::ReportFailure(server, AviatorGame::kName, database->LastError());
        std::int64_t now = server.NowMilliseconds();
        std::int64_t next = caughtUp ? AviatorGame::NextEvent(*database, now) : now + kRetryMs;
        server.clock->SleepUntilOrAdvanced(next, kLongestSleepMs, stopping);
        // The sleep can end before `next`; taking the earlier time keeps the lateness reported on
        // the next turn from being negative.
        due = std::min(next, server.NowMilliseconds());
    }
}

}  // namespace gameserver
