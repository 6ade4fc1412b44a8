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
#include <string>
#include <string_view>
#include <unordered_map>

#include "Statement.h"

struct sqlite3;
struct sqlite3_stmt;

namespace gameserver {

class Database {
public:
    // Opens or creates the file in WAL mode; on failure returns nothing and
    // fills `error`.
    static std::unique_ptr<Database> Open(const std::string& path, std::string& error);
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
    explicit Database(sqlite3* connection) : connection(connection) {}

    sqlite3* connection;
    struct Cached {
        sqlite3_stmt* statement;
        bool busy;
    };
    std::unordered_map<std::string, Cached> cache;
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
    bool began;
    bool done = false;
};

}  // namespace gameserver
