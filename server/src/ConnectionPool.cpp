/*
 * Opens a fixed number of connections at start and moves each one between the idle list and the
 * lease that holds it; one mutex guards the list, and each return wakes one waiting borrower.
 */
#include "ConnectionPool.h"

namespace gameserver {

std::unique_ptr<ConnectionPool> ConnectionPool::Open(const std::string& path, int count, std::string& error)
{
    std::unique_ptr<ConnectionPool> pool(new ConnectionPool());
    for (int i = 0; i < count; ++i) {
        // One failed open gives up the whole pool, closing those already opened.
        auto database = Database::Open(path, error);
        if (!database)
            return nullptr;
        pool->idle.push_back(std::move(database));
    }
    return pool;
}

ConnectionPool::Lease ConnectionPool::Acquire()
{
    std::unique_lock lock(mutex);
    available.wait(lock, [this] { return !idle.empty(); });
    auto database = std::move(idle.back());
    idle.pop_back();
    return Lease(*this, std::move(database));
}

void ConnectionPool::Return(std::unique_ptr<Database> database)
{
    {
        std::lock_guard lock(mutex);
        idle.push_back(std::move(database));
    }
    available.notify_one();
}

ConnectionPool::Lease::~Lease()
{
    // A moved-from lease holds null and returns nothing.
    if (database)
        pool->Return(std::move(database));
}

}  // namespace gameserver
