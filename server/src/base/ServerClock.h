#pragma once

/*
 * ServerClock: the one clock every part of the server reads time through.
 *
 * It is the wall clock (or the test clock of the settings) plus a forward
 * offset that only the development endpoint `dev/clock` moves. Round runners
 * sleep on it: an advance wakes them at once, so they catch up on the rounds
 * the jump skipped exactly as after a restart.
 */

#include <atomic>
#include <condition_variable>
#include <climits>
#include <cstdint>
#include <mutex>
#include <optional>

namespace gameserver {

struct ServerConfig;

class ServerClock {
public:
    explicit ServerClock(const ServerConfig& config) : config(config) {}

    // Milliseconds since the epoch.
    std::int64_t NowMilliseconds() const;
    // Moves the clock forward; false for a step that is not positive.
    bool Advance(std::int64_t milliseconds);
    std::int64_t Advanced() const { return offset.load(); }

    // Sleeps until the clock reads `deadline` (at most `longestRealWait` ms of
    // real time, so a hand-stepped test clock is noticed), until the clock
    // is advanced, or until Interrupt.
    void SleepUntil(std::int64_t deadline, std::int64_t longestRealWait) const;
    // Sleeps in such steps until the clock reads `deadline`, returning early
    // when the clock is advanced or `stopping` is set (the runners' wait).
    void SleepUntilOrAdvanced(std::int64_t deadline, std::int64_t longestRealWait, const std::atomic<bool>& stopping) const;
    // Wakes every sleeper (a runner that is stopping, or an advance).
    void Interrupt() const;

    // How far the database server's clock is ahead of this one (negative:
    // behind), as last measured; nothing while unmeasured or on SQLite.
    // Beyond kLargestSkewMs either way the instance says so.
    static constexpr std::int64_t kLargestSkewMs = 250;
    std::optional<std::int64_t> DatabaseSkew() const;
    void NoteDatabaseSkew(std::int64_t milliseconds) const;
    bool Skewed() const;

private:
    const ServerConfig& config;
    std::atomic<std::int64_t> offset{0};
    mutable std::mutex mutex;
    mutable std::condition_variable woken;
    mutable std::uint64_t generation = 0;
    static constexpr std::int64_t kUnmeasured = INT64_MIN;
    mutable std::atomic<std::int64_t> databaseSkew{kUnmeasured};
};

}  // namespace gameserver
