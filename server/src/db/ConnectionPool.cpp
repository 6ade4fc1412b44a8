#include "db/ConnectionPool.h"

#include <atomic>

namespace gameserver {

namespace {

// Pools are told apart by a generation that is never reused, so a thread's
// binding to a destroyed pool can never be mistaken for one to a new pool at
// the same address.
std::atomic<std::uint64_t> nextGeneration{1};

struct Binding {
    std::uint64_t generation = 0;
    Database* database = nullptr;
};
thread_local Binding binding;

}  // namespace

ConnectionPool::ConnectionPool() : generation(nextGeneration++) {}

std::unique_ptr<ConnectionPool> ConnectionPool::Open(const std::string& path, int count, std::string& error,
                                                     Access access)
{
    std::unique_ptr<ConnectionPool> pool(new ConnectionPool());
    auto writeGate = std::make_shared<std::mutex>();
    for (int i = 0; i < count; ++i) {
        auto database = access == Access::ReadOnly ? Database::OpenReader(path, error) : Database::Open(path, error, writeGate);
        if (!database)
            return nullptr;
        pool->connections.push_back(std::move(database));
    }
    return pool;
}

Database& ConnectionPool::Acquire()
{
    if (binding.generation == generation)
        return *binding.database;
    std::unique_lock lock(mutex);
    available.wait(lock, [this] { return bound < connections.size(); });
    binding = {generation, connections[bound++].get()};
    return *binding.database;
}

}  // namespace gameserver
