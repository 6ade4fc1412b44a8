/*
 * Measures the skew once in the constructor and then repeatedly on a thread of its own, and logs
 * only when the state changes between skewed and in agreement. `warned` holds the last state and
 * needs no lock, because the constructor's measurement ends before the thread starts.
 */
#include "service/ClockCheck.h"

#include <chrono>

#include "base/ServerContext.h"
#include "db/Database.h"
#include "db/DatabaseClock.h"

namespace gameserver {

ClockCheck::ClockCheck(const ServerContext& server, const std::string& databasePath, std::string& error)
    : server(server)
{
    if (server.config.databaseUrl.empty())
        return;
    database = Database::Open(databasePath, error);
    if (!database)
        return;
    Measure();
    thread = std::thread([this] { Run(); });
}

ClockCheck::~ClockCheck()
{
    {
        // Set under the mutex so that the thread cannot miss the wake-up between testing
        // `stopping` and going to sleep.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    woken.notify_all();
    if (thread.joinable())
        thread.join();
}

void ClockCheck::Measure()
{
    auto skew = DatabaseClock::Check(server, *database);
    // Without a result `warned` stays as it was, so the next measurement is compared with the last
    // known state.
    if (!skew)
        return;
    bool skewed = server.clock->Skewed();
    if (skewed && !warned)
        server.console.Warn("this instance's clock is " + DatabaseClock::SkewText(*skew)
                            + "; bets are timed by the database's clock, so set this machine's clock right");
    else if (!skewed && warned)
        server.console.Info("this instance's clock agrees with the database server's again");
    warned = skewed;
}

void ClockCheck::Run()
{
    std::unique_lock lock(mutex);
    while (!woken.wait_for(lock, std::chrono::seconds(kIntervalSeconds), [this] { return stopping; })) {
        // The lock is released during the measurement, so the destructor can set `stopping`
        // meanwhile; its join still waits for the measurement to end.
        lock.unlock();
        Measure();
        lock.lock();
    }
}

}  // namespace gameserver
