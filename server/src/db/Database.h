#pragma once

/*
 * Database: one connection with its cache of prepared statements, to a SQLite
 * file (the default) or to a PostgreSQL server (a postgresql:// URL).
 *
 * Every worker thread borrows a connection of its own from the ConnectionPool,
 * so a connection is used by one thread at a time. With SQLite its own locking
 * (WAL, a busy timeout, IMMEDIATE transactions for writes) orders concurrent
 * requests. With PostgreSQL transactions are READ COMMITTED and lock only the
 * rows they decide on (LockPlayer, RowLock), always in the same order: the
 * player's row, then a tournament's, then a round's; writers of all server
 * instances touching other rows go on in parallel. Statements are prepared
 * once per connection and reused.
 */

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "db/Statement.h"

namespace gameserver {
class PgConnection;
class RequestTransaction;
class Transaction;
}

struct sqlite3;
struct sqlite3_stmt;

namespace gameserver {

class Database {
public:
    // Opens or creates the file in WAL mode, or connects when `path` is a
    // postgresql:// URL; on failure returns nothing and fills `error` (which
    // never repeats a URL: it may hold a password). Connections of one process share `writeGate`, which
    // their transactions hold: writers then queue on a mutex instead of
    // polling SQLite's lock with sleeps.
    static std::unique_ptr<Database> Open(const std::string& path, std::string& error,
                                          std::shared_ptr<std::mutex> writeGate = nullptr);
    // The same for a connection that only reads: every write on it fails
    // (SQLite's query_only, PostgreSQL's read-only transactions).
    static std::unique_ptr<Database> OpenReader(const std::string& path, std::string& error);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Statement Prepare(std::string_view sql);
    // Runs fixed SQL text (schema, pragmas, transaction control).
    bool Exec(const char* sql);
    std::string LastError() const;
    std::int64_t LastInsertId() const;
    int Changes() const;
    bool IsPostgres() const { return postgres != nullptr; }
    bool ReadOnly() const { return readOnly; }
    // Work on a read-only connection that finds something to write first
    // (a round to settle) says so here instead of writing; whoever runs it
    // takes the mark and runs the work again with a writer.
    void NeedWriter() { needsWriter = true; }
    bool TakeNeedsWriter() { return std::exchange(needsWriter, false); }
    // A URL with its password masked, or the path, for logs and messages.
    static std::string Describe(const std::string& target);

    // PostgreSQL only: a session-level advisory lock, tried without waiting;
    // true when this connection holds it (again) after the call.
    bool TryHoldLock(std::int64_t key);
    // A stable advisory lock key for a named job (a game's round runner).
    static std::int64_t LockKey(std::string_view name);
    // Background jobs that must run on one instance only call this before
    // each pass: true with SQLite (one process owns the file), and with
    // PostgreSQL when this connection holds the job's lock. A holder keeps it
    // until its connection closes (the process ends), so another instance
    // takes over at its next try.
    bool RunsJob(std::string_view name);

    // Takes the lock of one player's row for the rest of the open transaction,
    // so that checks of that player's caps and the writes they guard run one
    // request at a time. With PostgreSQL a `SELECT ... FOR UPDATE` of the row;
    // with SQLite the IMMEDIATE transaction already holds the only write lock.
    // Call it first thing after the transaction began.
    bool LockPlayer(std::int64_t playerId);
    // The same for something without a row of its own (a phone's code sends):
    // a transaction-level advisory lock of that name with PostgreSQL.
    bool LockName(std::string_view name);
    // The end of a SELECT that locks the rows it reads until the transaction
    // ends: " FOR UPDATE" (or " FOR SHARE", which lets other sharers in) with
    // PostgreSQL, nothing with SQLite, whose IMMEDIATE transaction holds the
    // only write lock.
    const char* RowLock(bool shared = false) const;

private:
    friend class Transaction;
    friend class RequestTransaction;
    friend bool RunSerializable(Database& database, const std::function<bool(Transaction&)>& body);
    static std::unique_ptr<Database> Open(const std::string& path, std::string& error,
                                          std::shared_ptr<std::mutex> writeGate, bool readOnly);
    Database(sqlite3* connection, std::shared_ptr<std::mutex> writeGate);
    Database(std::unique_ptr<PgConnection> postgres, bool readOnly);

    sqlite3* connection = nullptr;
    std::unique_ptr<PgConnection> postgres;
    std::shared_ptr<std::mutex> writeGate;
    bool readOnly = false;
    bool needsWriter = false;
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
    // The request transaction that Transactions on this connection join.
    RequestTransaction* request = nullptr;
};

// BEGIN IMMEDIATE on construction (with PostgreSQL: BEGIN, READ COMMITTED, or
// SERIALIZABLE when asked), so SQLite's write lock is taken before any read
// whose result the transaction depends on; rolls back unless committed. Inside
// a RequestTransaction it is a savepoint of that one transaction instead.
class Transaction {
public:
    enum class Isolation { ReadCommitted, Serializable };
    explicit Transaction(Database& database, Isolation isolation = Isolation::ReadCommitted);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Began() const { return began; }
    bool Commit();

private:
    Database& database;
    std::unique_lock<std::mutex> gate;
    bool began = false;
    bool done = false;
    // The savepoint's depth inside a request transaction, or -1.
    int savepoint = -1;
};

// Runs `body` (which commits the Transaction it is given, or answers false)
// in a SERIALIZABLE transaction, for work that decides over many players'
// rows. A run the server refuses for a conflict with another writer is
// retried from the start a few times. Inside a RequestTransaction the body
// runs once, in a savepoint of it.
bool RunSerializable(Database& database, const std::function<bool(Transaction&)>& body);

// One transaction around everything a request writes. While it lives, the
// first Transaction on the connection begins the real transaction and runs
// `onBegin` in it; when that answers false the Transaction does not begin (and
// no later one does). Every Transaction is a savepoint of the real one, so a
// rolled-back one undoes only its own part, and what they commit lasts only
// when this object commits. Destroyed without Commit, it rolls everything back.
class RequestTransaction {
public:
    RequestTransaction(Database& database, std::function<bool(Database&)> onBegin);
    ~RequestTransaction();
    RequestTransaction(const RequestTransaction&) = delete;
    RequestTransaction& operator=(const RequestTransaction&) = delete;

    // Begins the real transaction unless a Transaction did; false when it
    // could not begin or `onBegin` answered false.
    bool Open();
    bool Opened() const { return open; }
    // `onBegin` answered false.
    bool Refused() const { return refused; }
    bool Commit();
    void Rollback();

private:
    friend class Transaction;
    Database& database;
    std::function<bool(Database&)> onBegin;
    std::unique_lock<std::mutex> gate;
    bool open = false;
    bool refused = false;
    bool failed = false;
    int depth = 0;
};

}  // namespace gameserver
