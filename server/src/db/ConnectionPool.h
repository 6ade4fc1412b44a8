#pragma once

/*
 * ConnectionPool: the database connections of the worker threads, or the
 * read-only ones of the I/O threads (which answer the read-only endpoints).
 *
 * A thread's first Acquire binds one idle connection to it for the pool's
 * lifetime, so its later requests reach their connection without taking a
 * lock. The pool is sized to the number of its threads; a thread beyond that
 * count would wait for a connection that never comes back, so only the
 * threads it was made for call Acquire.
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
    enum class Access { ReadWrite, ReadOnly };
    static std::unique_ptr<ConnectionPool> Open(const std::string& path, int count, std::string& error,
                                                Access access = Access::ReadWrite);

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
