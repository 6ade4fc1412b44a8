#pragma once

/*
 * PgConnection: the PostgreSQL backend of Database and Statement (libpq).
 *
 * SQL arrives in the SQLite form and passes through the Dialect once per
 * connection. A statement is prepared on the server at its first execution,
 * with the parameter types of that execution's bindings (integers as int8,
 * text left for the server to infer, bytes as bytea), and reused by name.
 * Results come back whole, in text form; Statement steps through the rows.
 *
 * A transaction's BEGIN travels with its first statement in one pipeline,
 * saving a round trip per transaction. Notifications are read without
 * waiting (Socket, TakeNotifications).
 *
 * Not done: COPY, asynchronous queries, pipelines of more statements.
 */

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace gameserver {

class PgConnection;

// A statement's PostgreSQL text and the names it was prepared under, one per
// signature of parameter types.
struct PgStatementText {
    std::string text;
    int parameters = 0;
    std::vector<std::pair<std::string, std::string>> prepared;
};

// One use of a statement: its bindings and, once stepped, its result.
class PgQuery {
public:
    PgQuery(PgConnection& connection, PgStatementText& statement);
    ~PgQuery();
    PgQuery(const PgQuery&) = delete;
    PgQuery& operator=(const PgQuery&) = delete;

    void BindInt(int index, std::int64_t value);
    void BindText(int index, std::string_view text);
    void BindBytes(int index, std::string_view bytes);

    // Row, Done or Error as in Statement::Result: 0, 1, 2.
    int Step();

    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    std::string Bytes(int column) const;
    bool IsNull(int column) const;

private:
    enum class Type : char { Null = 'n', Int = 'i', Text = 't', Bytes = 'b' };
    struct Value {
        Type type = Type::Null;
        std::string data;
    };

    bool Execute();

    PgConnection& connection;
    PgStatementText& statement;
    std::vector<Value> values;
    pg_result* result = nullptr;
    int row = -1;
    int rows = 0;
    bool failed = false;
};

class PgConnection {
public:
    static bool IsUrl(std::string_view target);
    // Connects to `url`; errors never repeat the URL, which may hold a password.
    // A read-only connection refuses every write, also after a reconnect.
    static std::unique_ptr<PgConnection> Connect(const std::string& url, std::string& error, bool readOnly = false);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    std::unique_ptr<PgQuery> Prepare(std::string_view sql);
    // Runs fixed SQL text, several statements allowed, no parameters.
    bool Exec(const char* sql);
    // Runs transaction control and checks the command tag: a COMMIT of a
    // failed transaction answers ROLLBACK, which is a failure here.
    bool Control(const char* sql, std::string_view expectedTag);
    std::string LastError() const { return lastError; }
    // A statement or commit since the last BEGIN failed for a serialization
    // failure or a deadlock: the whole transaction may succeed when retried.
    bool Conflicted() const { return conflicted; }
    std::int64_t LastInsertId();
    int Changes() const { return changes; }

    // For a listener connection (see Wakeups): the socket to wait on, and the
    // notifications that have arrived, as (channel, payload); false once the
    // connection is lost.
    int Socket() const;
    bool TakeNotifications(std::vector<std::pair<std::string, std::string>>& notifications);

private:
    friend class PgQuery;
    explicit PgConnection(pg_conn* connection) : connection(connection) {}
    void NoteError(const char* fallback);
    void NoteConflict(const pg_result* result);
    // After the server closed the connection (a restart, an operator's
    // kill) the next use outside a transaction connects again; prepared
    // statements and session locks are gone with the old connection. Inside
    // a transaction the statements fail instead, and so does its commit.
    void ReconnectIfLost();
    // Connects again; prepared statements and session locks are gone.
    void Reset();
    // A BEGIN is sent with the transaction's first statement, in one round
    // trip (a pipeline), or alone before anything else; a transaction that
    // ran nothing sends neither it nor its end.
    bool SendDeferredBegin();

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    pg_conn* connection;
    // The session settings, made again after a reconnect.
    std::string settings = "SET client_encoding = 'UTF8'; SET standard_conforming_strings = on";
    // Statement text to its translation; the value addresses stay fixed
    // (node-based map) while queries refer to them.
    std::unordered_map<std::string, PgStatementText, TextHash, std::equal_to<>> translations;
    int preparedCount = 0;
    bool inTransaction = false;
    std::string deferredBegin;
    std::string lastError;
    bool conflicted = false;
    int changes = 0;
};

}  // namespace gameserver
