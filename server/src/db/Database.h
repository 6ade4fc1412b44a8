#pragma once

/*
 * Database: one SQLite connection with its cache of prepared statements.
 *
 * Every worker thread borrows a connection of its own from the ConnectionPool,
 * so a connection is used by one thread at a time and SQLite's own locking
 * (WAL, a busy timeout, IMMEDIATE transactions for writes) orders concurrent
 * requests. Statements are prepared once per connection and reused.
 */

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/Statement.h"

struct sqlite3;
struct sqlite3_stmt;

namespace gameserver {

class Database {
public:
    // Opens or creates the file in WAL mode; on failure returns nothing and
    // fills `error`. Connections of one process share `writeGate`, which
    // their transactions hold: writers then queue on a mutex instead of
    // polling SQLite's lock with sleeps.
    static std::unique_ptr<Database> Open(const std::string& path, std::string& error,
                                          std::shared_ptr<std::mutex> writeGate = nullptr);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Statement Prepare(std::string_view sql);
    // Runs fixed SQL text (schema, pragmas, transaction control).
    bool Exec(const char* sql);
    std::string LastError() const;
    std::int64_t LastInsertId() const;
    int Changes() const;

private:
    friend class Transaction;
    Database(sqlite3* connection, std::shared_ptr<std::mutex> writeGate)
        : connection(connection), writeGate(std::move(writeGate)) {}

    sqlite3* connection;
    std::shared_ptr<std::mutex> writeGate;
    struct Cached {
        sqlite3_stmt* statement;
        bool busy;
    };
    // Looked up by the statement text without copying it.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, Cached, TextHash, std::equal_to<>> cache;
};

// BEGIN IMMEDIATE on construction, so the write lock is taken before any read
// whose result the transaction depends on; rolls back unless committed.
class Transaction {
public:
    explicit Transaction(Database& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Began() const { return began; }
    bool Commit();

private:
    Database& database;
    std::unique_lock<std::mutex> gate;
    bool began;
    bool done = false;
};

}  // namespace gameserver
