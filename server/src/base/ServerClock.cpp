/*
 * Reads time from the configured source plus an atomic offset, and lets threads sleep until a
 * deadline on that clock. Advance raises the offset first and then calls Interrupt, so a woken
 * thread already sees the new time. The last measured database skew is kept beside it and does not
 * alter the time.
 */
#include "base/ServerClock.h"

#include <algorithm>
#include <chrono>

#include "gameserver/ServerConfig.h"

namespace gameserver {

std::int64_t ServerClock::NowMilliseconds() const
{
    std::int64_t base;
    // The millisecond source wins over the one in seconds when both are set.
    if (config.nowMilliseconds)
        base = config.nowMilliseconds();
    else if (config.nowSeconds)
        base = config.nowSeconds() * 1000;
    else
        base = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    return base + offset.load();
}

bool ServerClock::Advance(std::int64_t milliseconds)
{
    if (milliseconds <= 0)
        return false;
    offset.fetch_add(milliseconds);
    Interrupt();
    return true;
}

void ServerClock::SleepUntil(std::int64_t deadline, std::int64_t longestRealWait) const
{
    std::int64_t wait = std::clamp<std::int64_t>(deadline - NowMilliseconds(), 0, longestRealWait);
    if (wait == 0)
        return;
    std::unique_lock lock(mutex);
    // A counter lets several sleepers notice the same wake-up, and a spurious wake-up leaves it
    // unchanged.
    std::uint64_t seen = generation;
    woken.wait_for(lock, std::chrono::milliseconds(wait), [&] { return generation != seen; });
}

void ServerClock::SleepUntilOrAdvanced(std::int64_t deadline, std::int64_t longestRealWait,
                                       const std::atomic<bool>& stopping) const
{
    while (!stopping && NowMilliseconds() < deadline) {
        // An advance ends the wait even before the deadline, so the caller can look at the new
        // time; a plain Interrupt only rechecks the loop condition.
        std::int64_t before = Advanced();
        SleepUntil(deadline, longestRealWait);
        if (Advanced() != before)
            return;
    }
}

void ServerClock::Interrupt() const
{
    {
        std::lock_guard lock(mutex);
        ++generation;
    }
    woken.notify_all();
}

std::optional<std::int64_t> ServerClock::DatabaseSkew() const
{
    std::int64_t skew = databaseSkew.load();
    return skew == kUnmeasured ? std::nullopt : std::optional<std::int64_t>(skew);
}

void ServerClock::NoteDatabaseSkew(std::int64_t milliseconds) const { databaseSkew = milliseconds; }

bool ServerClock::Skewed() const
{
    auto skew = DatabaseSkew();
    // A skew of exactly 250 ms either way still counts as in step.
    return skew && (*skew > kLargestSkewMs || *skew < -kLargestSkewMs);
}

}  // namespace gameserver
