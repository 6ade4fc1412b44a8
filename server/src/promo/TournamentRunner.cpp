/*
 * Ends due tournaments from a background thread. The constructor catches up once and starts the
 * thread only if that worked; Run then repeats the work and sleeps until the next event, with the
 * database handle left to the thread from then on.
 */
#include "promo/TournamentRunner.h"

#include <algorithm>

#include "base/ServerContext.h"
#include "db/Database.h"
#include "promo/Tournaments.h"

namespace gameserver {

namespace {

constexpr std::int64_t kLongestSleepMs = 200;
constexpr std::int64_t kLongestWaitMs = 60'000;
constexpr std::int64_t kRetryMs = 1000;

}  // namespace

TournamentRunner::TournamentRunner(const ServerContext& server, const std::string& databasePath, std::string& error)
    : server(server)
{
    database = Database::Open(databasePath, error);
    if (!database)
        return;
    if (!Tournaments::CatchUp(server, *database)) {
        error = "cannot catch up on the tournaments: " + database->LastError();
        database.reset();
        return;
    }
    thread = std::thread([this] { Run(); });
}

TournamentRunner::~TournamentRunner()
{
    // Set before the interrupt, so a woken loop sees it and leaves instead of sleeping again. If
    // the constructor failed, no thread was started and there is nothing to join.
    stopping = true;
    server.clock->Interrupt();
    if (thread.joinable())
        thread.join();
}

void TournamentRunner::Run()
{
    while (!stopping) {
        // Instances on one database: only the holder of the lock ends tournaments.
        if (!database->RunsJob("tournaments")) {
            server.clock->SleepUntil(server.NowMilliseconds() + kRetryMs, kRetryMs);
            continue;
        }
        std::int64_t now = server.NowMilliseconds();
        // Events come in seconds and are scaled to milliseconds, then held between 1 and 60
        // seconds ahead: one 5 seconds away is kept as it is, and a past one is looked at again
        // after 1 second.
        std::int64_t next = now + kLongestWaitMs;
        if (!Tournaments::CatchUp(server, *database)) {
            server.console.Warn("tournament runner: " + database->LastError());
            next = now + kRetryMs;
        } else if (auto event = Tournaments::NextEvent(server, *database)) {
            // An ended tournament whose last bets are still open is looked at again soon.
            next = std::clamp(*event * 1000, now + kRetryMs, next);
        }
        server.clock->SleepUntilOrAdvanced(next, kLongestSleepMs, stopping);
    }
}

}  // namespace gameserver
