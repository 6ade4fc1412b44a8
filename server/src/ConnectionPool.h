#pragma once

/*
 * ConnectionPool: the SQLite connections that the worker threads borrow.
 *
 * There is one connection per worker, so a request never waits for a
 * connection under normal load; Acquire blocks only if more threads ask than
 * the pool was sized for. A Lease gives its connection back when destroyed.
 */

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Database.h"

namespace gameserver {

class ConnectionPool {
public:
    static std::unique_ptr<ConnectionPool> Open(const std::string& path, int count, std::string& error);

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Database> database)
            : pool(&pool), database(std::move(database)) {}
        Lease(Lease&&) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();

        Database& operator*() const { return *database; }
        Database* operator->() const { return database.get(); }

    private:
        ConnectionPool* pool;
        std::unique_ptr<Database> database;
    };

    Lease Acquire();

private:
    ConnectionPool() = default;
    void Return(std::unique_ptr<Database> database);

    std::mutex mutex;
    std::condition_variable available;
    std::vector<std::unique_ptr<Database>> idle;
};

}  // namespace gameserver
