#include "db/Database.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "db/PgConnection.h"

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

Database::Database(sqlite3* connection, std::shared_ptr<std::mutex> writeGate)
    : connection(connection), writeGate(std::move(writeGate))
{
}

Database::Database(std::unique_ptr<PgConnection> postgres, bool readOnly)
    : postgres(std::move(postgres)), readOnly(readOnly)
{
}

std::string Database::Describe(const std::string& target)
{
    if (!PgConnection::IsUrl(target))
        return target;
    // scheme://user:password@host/...: mask whatever stands between the
    // first ':' after the scheme and the '@'.
    std::size_t start = target.find("://") + 3;
    std::size_t at = target.find('@', start);
    std::string described = target;
    if (at != std::string::npos) {
        std::size_t colon = target.find(':', start);
        if (colon != std::string::npos && colon < at)
            described.replace(colon + 1, at - colon - 1, "***");
    }
    // A password may also come as a query parameter.
    std::size_t query = described.find('?');
    if (query != std::string::npos && described.find("password", query) != std::string::npos)
        described = described.substr(0, query) + "?...";
    return described;
}

bool Database::TryHoldLock(std::int64_t key)
{
    if (!postgres)
        return false;
    // A lock this session holds already is not taken again, so its count
    // does not grow with every pass of a job.
    Statement statement = Prepare(
        "SELECT CASE WHEN EXISTS(SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid() "
        "AND granted AND objsubid = 1 AND classid::bigint = ((?1 >> 32) & 4294967295) "
        "AND objid::bigint = (?1 & 4294967295)) THEN true ELSE pg_try_advisory_lock(?1) END");
    statement.Bind(1, key);
    return statement.Step() == Statement::Result::Row && statement.Text(0) == "t";
}

std::int64_t Database::LockKey(std::string_view name)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return static_cast<std::int64_t>(hash);
}

bool Database::RunsJob(std::string_view name) { return !postgres || TryHoldLock(LockKey(name)); }

bool Database::LockName(std::string_view name)
{
    if (!postgres)
        return true;
    Statement lock = Prepare("SELECT pg_advisory_xact_lock(?1)");
    lock.Bind(1, LockKey(name));
    return lock.Run();
}

bool Database::LockPlayer(std::int64_t playerId)
{
    if (!postgres)
        return true;
    Statement lock = Prepare("SELECT id FROM users WHERE id = ?1 FOR UPDATE");
    lock.Bind(1, playerId);
    return lock.Run();
}

const char* Database::RowLock(bool shared) const
{
    if (!postgres)
        return "";
    return shared ? " FOR SHARE" : " FOR UPDATE";
}

std::unique_ptr<Database> Database::Open(const std::string& path, std::string& error,
                                         std::shared_ptr<std::mutex> writeGate)
{
    return Open(path, error, std::move(writeGate), false);
}

std::unique_ptr<Database> Database::OpenReader(const std::string& path, std::string& error)
{
    return Open(path, error, nullptr, true);
}

std::unique_ptr<Database> Database::Open(const std::string& path, std::string& error,
                                         std::shared_ptr<std::mutex> writeGate, bool readOnly)
{
    if (PgConnection::IsUrl(path)) {
        auto connection = PgConnection::Connect(path, error, readOnly);
        if (!connection)
            return nullptr;
        return std::unique_ptr<Database>(new Database(std::move(connection), readOnly));
    }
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
    if (!database->Exec("PRAGMA synchronous=NORMAL") || !database->Exec("PRAGMA foreign_keys=ON")
        || (readOnly && !database->Exec("PRAGMA query_only=1"))) {
        error = "cannot configure " + path + ": " + database->LastError();
        return nullptr;
    }
    database->readOnly = readOnly;
    return database;
}

Database::~Database()
{
    if (postgres)
        return;
    for (auto& [sql, cached] : cache)
        sqlite3_finalize(cached.statement);
    sqlite3_close(connection);
}

Statement Database::Prepare(std::string_view sql)
{
    if (postgres)
        return Statement(postgres->Prepare(sql).release());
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

bool Database::Exec(const char* sql)
{
    if (postgres)
        return postgres->Exec(sql);
    return sqlite3_exec(connection, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string Database::LastError() const { return postgres ? postgres->LastError() : sqlite3_errmsg(connection); }

std::int64_t Database::LastInsertId() const
{
    return postgres ? postgres->LastInsertId() : sqlite3_last_insert_rowid(connection);
}

int Database::Changes() const { return postgres ? postgres->Changes() : sqlite3_changes(connection); }

namespace {

bool Begin(Database& database, PgConnection* postgres,
           Transaction::Isolation isolation = Transaction::Isolation::ReadCommitted)
{
    if (!postgres)
        return database.Exec("BEGIN IMMEDIATE");
    return postgres->Control(isolation == Transaction::Isolation::Serializable
                                 ? "BEGIN ISOLATION LEVEL SERIALIZABLE"
                                 : "BEGIN ISOLATION LEVEL READ COMMITTED",
                             "");
}

}  // namespace

Transaction::Transaction(Database& database, Isolation isolation) : database(database)
{
    if (RequestTransaction* request = database.request) {
        if (!request->Open())
            return;
        std::string mark = "SAVEPOINT request_" + std::to_string(request->depth);
        began = database.postgres ? database.postgres->Control(mark.c_str(), "") : database.Exec(mark.c_str());
        if (began)
            savepoint = request->depth++;
        return;
    }
    if (database.writeGate)
        gate = std::unique_lock(*database.writeGate);
    began = Begin(database, database.postgres.get(), isolation);
}

namespace {

bool Control(Database& database, PgConnection* postgres, const std::string& sql)
{
    return postgres ? postgres->Control(sql.c_str(), "") : database.Exec(sql.c_str());
}

}  // namespace

Transaction::~Transaction()
{
    if (!began || done)
        return;
    if (savepoint >= 0) {
        std::string name = "request_" + std::to_string(savepoint);
        Control(database, database.postgres.get(), "ROLLBACK TO SAVEPOINT " + name);
        Control(database, database.postgres.get(), "RELEASE SAVEPOINT " + name);
        database.request->depth = savepoint;
        return;
    }
    database.Exec("ROLLBACK");
}

bool Transaction::Commit()
{
    if (!began || done)
        return false;
    if (savepoint >= 0) {
        done = Control(database, database.postgres.get(), "RELEASE SAVEPOINT request_" + std::to_string(savepoint));
        database.request->depth = savepoint;
        if (!done) {
            // The request transaction cannot commit what this one left.
            database.request->failed = true;
            done = true;
            return false;
        }
        return true;
    }
    done = database.postgres ? database.postgres->Control("COMMIT", "COMMIT") : database.Exec("COMMIT");
    bool committed = done;
    if (!committed)
        database.Exec("ROLLBACK");
    done = true;
    // Other writers may go on at once, not only when this object goes out of
    // scope: work after the commit (a notification to this same server) must
    // not hold them up.
    gate = {};
    return committed;
}

bool RunSerializable(Database& database, const std::function<bool(Transaction&)>& body)
{
    constexpr int kTries = 8;
    for (int attempt = 1;; ++attempt) {
        {
            Transaction transaction(database, Transaction::Isolation::Serializable);
            if (transaction.Began() && body(transaction))
                return true;
        }
        PgConnection* postgres = database.postgres.get();
        if (!postgres || database.request || !postgres->Conflicted() || attempt == kTries)
            return false;
        // Apart, so the conflicting writers do not meet again at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt * 2));
    }
}

RequestTransaction::RequestTransaction(Database& database, std::function<bool(Database&)> onBegin)
    : database(database), onBegin(std::move(onBegin))
{
    database.request = this;
}

RequestTransaction::~RequestTransaction()
{
    Rollback();
    database.request = nullptr;
}

bool RequestTransaction::Open()
{
    if (open)
        return !refused && !failed;
    if (refused || failed)
        return false;
    if (database.writeGate)
        gate = std::unique_lock(*database.writeGate);
    if (!Begin(database, database.postgres.get())) {
        failed = true;
        gate = {};
        return false;
    }
    open = true;
    if (onBegin && !onBegin(database))
        refused = true;
    return !refused;
}

bool RequestTransaction::Commit()
{
    if (!open || refused || failed)
        return false;
    bool committed = database.postgres ? database.postgres->Control("COMMIT", "COMMIT") : database.Exec("COMMIT");
    if (!committed)
        database.Exec("ROLLBACK");
    open = false;
    failed = !committed;
    gate = {};
    return committed;
}

void RequestTransaction::Rollback()
{
    if (open)
        database.Exec("ROLLBACK");
    open = false;
    gate = {};
}

}  // namespace gameserver
