#pragma once

/*
 * ConnectionPool: the SQLite connections of the worker threads.
 *
 * A worker's first Acquire binds one idle connection to its thread for the
 * pool's lifetime, so later requests on that worker reach their connection
 * without taking a lock. The pool is sized to the number of workers; a thread
 * beyond that count would wait for a connection that never comes back, so
 * only the server's workers call Acquire.
 */

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db/Database.h"

namespace gameserver {

class ConnectionPool {
public:
    static std::unique_ptr<ConnectionPool> Open(const std::string& path, int count, std::string& error);

    // The calling thread's connection, bound on first use; waits while all
    // connections are bound to other threads.
    Database& Acquire();

private:
    ConnectionPool();

    std::uint64_t generation;
    std::mutex mutex;
    std::condition_variable available;
    std::vector<std::unique_ptr<Database>> connections;
    std::size_t bound = 0;
};

}  // namespace gameserver
