/*
 * Keeps callbacks in a map by channel and number until a signal reaches them. With a PostgreSQL
 * target, Signal only sends a notification, and the listener thread turns what arrives into calls
 * of Wake; without one, Signal calls Wake itself. Await, Wake and Waiting share the map and its
 * count under one mutex, while the connection stays local to the listener thread. A flag and a
 * pipe end that thread.
 */
#include "db/Wakeups.h"

#include <poll.h>
#include <unistd.h>

#include <charconv>

#include "db/Database.h"
#include "db/PgConnection.h"

namespace gameserver {

namespace {

// How long the listener waits before connecting again after a loss.
constexpr int kReconnectMs = 1000;

bool IsChannelName(std::string_view name)
{
    // LISTEN takes no bound parameters, so the name is pasted into the command; 63 bytes is
    // PostgreSQL's usual limit for an identifier.
    if (name.empty() || name.size() > 63)
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || c == '_'))
            return false;
    return true;
}

}  // namespace

std::shared_ptr<Wakeups> Wakeups::Start(const std::string& target, std::vector<std::string> channels,
                                        std::string& error)
{
    for (const std::string& channel : channels) {
        if (!IsChannelName(channel)) {
            error = "not a channel name: " + channel;
            return nullptr;
        }
    }
    // The empty target makes Shared() false; no pipe or thread is created.
    if (!PgConnection::IsUrl(target))
        return std::shared_ptr<Wakeups>(new Wakeups(""));
    std::shared_ptr<Wakeups> wakeups(new Wakeups(target));
    wakeups->channels = std::move(channels);
    if (::pipe(wakeups->stopPipe) != 0) {
        error = "cannot start the database listener: no pipe";
        return nullptr;
    }
    // The thread gets a raw pointer because a shared_ptr would keep the object alive and its
    // destructor from running.
    wakeups->listener = std::thread([raw = wakeups.get()] { raw->Listen(); });
    return wakeups;
}

Wakeups::~Wakeups()
{
    // The flag is set before the byte is written, so the loop sees it once poll returns.
    stopping = true;
    if (stopPipe[1] >= 0) {
        char stop = 1;
        [[maybe_unused]] auto written = ::write(stopPipe[1], &stop, 1);
    }
    if (listener.joinable())
        listener.join();
    for (int fd : stopPipe)
        if (fd >= 0)
            ::close(fd);
}

void Wakeups::Await(std::string_view channel, std::int64_t number, std::function<void()> wake)
{
    std::lock_guard lock(mutex);
    auto found = waiters.find(channel);
    if (found == waiters.end())
        found = waiters.emplace(std::string(channel), std::multimap<std::int64_t, std::function<void()>>()).first;
    found->second.emplace(number, std::move(wake));
    ++waiting;
}

bool Wakeups::Signal(Database& database, std::string_view channel, std::int64_t number)
{
    if (!Shared()) {
        Wake(channel, number);
        return true;
    }
    Statement notify = database.Prepare("SELECT pg_notify(?1, ?2)");
    notify.Bind(1, channel).Bind(2, std::to_string(number));
    return notify.Run();
}

std::size_t Wakeups::Waiting() const
{
    std::lock_guard lock(mutex);
    return waiting;
}

void Wakeups::Wake(std::string_view channel, std::int64_t number)
{
    std::vector<std::function<void()>> woken;
    {
        std::lock_guard lock(mutex);
        auto found = waiters.find(channel);
        if (found == waiters.end())
            return;
        auto& queue = found->second;
        // A signal of 7 takes the waiters for 5 and 7 and leaves the one for 8.
        auto end = queue.upper_bound(number);
        for (auto at = queue.begin(); at != end; ++at)
            woken.push_back(std::move(at->second));
        queue.erase(queue.begin(), end);
        waiting -= woken.size();
    }
    // Run after the mutex is released, so a callback may call Await again without deadlock.
    for (auto& wake : woken)
        wake();
}

void Wakeups::Listen()
{
    std::unique_ptr<PgConnection> connection;
    std::vector<std::pair<std::string, std::string>> notifications;
    while (!stopping) {
        if (!connection) {
            std::string error;
            connection = PgConnection::Connect(target, error);
            // One failed LISTEN drops the connection, since a partly subscribed one would miss
            // signals.
            for (const std::string& channel : channels)
                if (connection && !connection->Exec(("LISTEN " + channel).c_str()))
                    connection.reset();
            if (!connection) {
                // Waiting on the stop pipe instead of sleeping lets shutdown cut the delay short.
                pollfd stop{stopPipe[0], POLLIN, 0};
                ::poll(&stop, 1, kReconnectMs);
                continue;
            }
        }
        pollfd waits[2] = {{connection->Socket(), POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN))
            continue;
        notifications.clear();
        if (!connection->TakeNotifications(notifications))
            connection.reset();
        for (const auto& [channel, payload] : notifications) {
            std::int64_t number = 0;
            auto [end, failure] = std::from_chars(payload.data(), payload.data() + payload.size(), number);
            // The whole payload must be a number: "12" wakes, "12x" is ignored.
            if (failure == std::errc() && end == payload.data() + payload.size())
                Wake(channel, number);
        }
    }
}

}  // namespace gameserver
