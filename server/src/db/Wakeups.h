#pragma once

/*
 * Wakeups: wakes what waits for a numbered event (a flight's crash, by its
 * period id) on every instance that shares the database.
 *
 * A waiter awaits a channel up to a number; a signal of that channel with a
 * number at least as large wakes it, once. With PostgreSQL a signal is a
 * NOTIFY, sent when the signalling transaction commits, and each instance
 * keeps one listener connection (LISTEN on the channels it was started
 * with) whose thread wakes its own waiters. With SQLite one process owns the
 * file, so a signal wakes this process's waiters directly.
 *
 * A wake-up runs on the listener's thread (or the signaller's): it must not
 * block. Notifications can be lost while the listener reconnects, so waiters
 * keep a slower fallback of their own.
 */

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace gameserver {

class Database;
class PgConnection;

class Wakeups {
public:
    // Channel names are plain lower-case identifiers.
    static std::shared_ptr<Wakeups> Start(const std::string& target, std::vector<std::string> channels,
                                          std::string& error);
    ~Wakeups();
    Wakeups(const Wakeups&) = delete;
    Wakeups& operator=(const Wakeups&) = delete;

    // True when signals cross instances (PostgreSQL), false when they stay in
    // this process.
    bool Shared() const { return !target.empty(); }

    // Runs `wake` once, at the first signal of `channel` with a number of at
    // least `number`.
    void Await(std::string_view channel, std::int64_t number, std::function<void()> wake);
    // Wakes the waiters of `channel` up to `number` on every instance; with
    // PostgreSQL through `database`, delivered when its transaction commits.
    bool Signal(Database& database, std::string_view channel, std::int64_t number);

    // Waiters not woken yet, for the metrics.
    std::size_t Waiting() const;

private:
    explicit Wakeups(std::string target) : target(std::move(target)) {}
    void Wake(std::string_view channel, std::int64_t number);
    void Listen();

    std::string target;
    std::vector<std::string> channels;
    mutable std::mutex mutex;
    std::map<std::string, std::multimap<std::int64_t, std::function<void()>>, std::less<>> waiters;
    std::size_t waiting = 0;
    std::atomic<bool> stopping{false};
    int stopPipe[2] = {-1, -1};
    std::thread listener;
};

}  // namespace gameserver
