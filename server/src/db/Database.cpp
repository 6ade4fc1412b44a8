#include "db/Database.h"

#include <sqlite3.h>

namespace gameserver {

namespace {

// Memory statistics take a process-wide mutex on every allocation, which
// worker threads would contend for on every query. Nobody here reads them.
// This only works before SQLite's first use in the process; later it is a
// harmless no-op.
void ConfigureOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

std::unique_ptr<Database> Database::Open(const std::string& path, std::string& error,
                                         std::shared_ptr<std::mutex> writeGate)
{
    if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0) {
        error = "the database must be a file path (every worker opens its own connection)";
        return nullptr;
    }
    ConfigureOnce();
    sqlite3* connection = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &connection, flags, nullptr) != SQLITE_OK) {
        error = "cannot open database " + path + ": " + (connection ? sqlite3_errmsg(connection) : "out of memory");
        sqlite3_close(connection);
        return nullptr;
    }
    std::unique_ptr<Database> database(new Database(connection, std::move(writeGate)));
    sqlite3_busy_timeout(connection, 5000);
    sqlite3_extended_result_codes(connection, 1);

    Statement mode = database->Prepare("PRAGMA journal_mode=WAL");
    if (mode.Step() != Statement::Result::Row || mode.Text(0) != "wal") {
        error = "cannot switch " + path + " to WAL mode: " + database->LastError();
        return nullptr;
    }
    if (!database->Exec("PRAGMA synchronous=NORMAL") || !database->Exec("PRAGMA foreign_keys=ON")) {
        error = "cannot configure " + path + ": " + database->LastError();
        return nullptr;
    }
    return database;
}

Database::~Database()
{
    for (auto& [sql, cached] : cache)
        sqlite3_finalize(cached.statement);
    sqlite3_close(connection);
}

Statement Database::Prepare(std::string_view sql)
{
    auto found = cache.find(sql);
    if (found != cache.end() && !found->second.busy) {
        found->second.busy = true;
        return Statement(found->second.statement, &found->second.busy);
    }
    std::string key(sql);
    sqlite3_stmt* statement = nullptr;
    bool cacheIt = found == cache.end();
    if (sqlite3_prepare_v3(connection, key.c_str(), static_cast<int>(key.size()), cacheIt ? SQLITE_PREPARE_PERSISTENT : 0,
                           &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return Statement(nullptr, nullptr);
    }
    // The same text already in use further up the call stack gets a
    // statement of its own for this use.
    if (!cacheIt)
        return Statement(statement, nullptr);
    auto& cached = cache.emplace(std::move(key), Cached{statement, true}).first->second;
    return Statement(statement, &cached.busy);
}

bool Database::Exec(const char* sql) { return sqlite3_exec(connection, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

std::string Database::LastError() const { return sqlite3_errmsg(connection); }

std::int64_t Database::LastInsertId() const { return sqlite3_last_insert_rowid(connection); }

int Database::Changes() const { return sqlite3_changes(connection); }

Transaction::Transaction(Database& database)
    : database(database),
      gate(database.writeGate ? std::unique_lock(*database.writeGate) : std::unique_lock<std::mutex>()),
      began(database.Exec("BEGIN IMMEDIATE"))
{
}

Transaction::~Transaction()
{
    if (began && !done)
        database.Exec("ROLLBACK");
}

bool Transaction::Commit()
{
    if (!began || done)
        return false;
    done = database.Exec("COMMIT");
    if (!done) {
        database.Exec("ROLLBACK");
        done = true;
        return false;
    }
    return true;
}

}  // namespace gameserver
