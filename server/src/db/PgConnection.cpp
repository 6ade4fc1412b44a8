/*
 * Runs the server's SQL over one libpq connection. Prepare finds or translates a statement's text
 * and hands out a PgQuery that refers to the cached entry and to the connection, so both must
 * outlive it. The query's first Step sends the bindings and fetches the whole result, and later
 * calls walk its rows. Control holds a BEGIN back as text until a prepared statement takes it
 * along or SendDeferredBegin sends it ahead of other work. Errors, conflicts and change counts
 * stay on the connection, where a later statement may overwrite them.
 */
#include "db/PgConnection.h"

#include <libpq-fe.h>

#include <charconv>

#include "base/Hex.h"
#include "db/Dialect.h"

namespace gameserver {

namespace {

// PostgreSQL's built-in type numbers, as PQprepare takes them; 0 in their place leaves the type to
// the server.
constexpr Oid kInt8 = 20;
constexpr Oid kBytea = 17;

// Without a processor of our own, libpq prints the server's notices to stderr.
void IgnoreNotice(void*, const char*) {}

}  // namespace

bool PgConnection::IsUrl(std::string_view target)
{
    return target.starts_with("postgresql://") || target.starts_with("postgres://");
}

std::unique_ptr<PgConnection> PgConnection::Connect(const std::string& url, std::string& error, bool readOnly)
{
    PGconn* connection = PQconnectdb(url.c_str());
    // libpq returns null just when it cannot allocate the connection; other failures give an
    // object that holds the message and must still be finished.
    if (!connection) {
        error = "cannot connect to PostgreSQL: out of memory";
        return nullptr;
    }
    if (PQstatus(connection) != CONNECTION_OK) {
        // libpq's message names the host and the user, never the password.
        error = std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(connection);
        while (!error.empty() && (error.back() == '\n' || error.back() == ' '))
            error.pop_back();
        PQfinish(connection);
        return nullptr;
    }
    PQsetNoticeProcessor(connection, &IgnoreNotice, nullptr);
    // From here the object owns the connection, so the failure return below closes it through the
    // destructor.
    std::unique_ptr<PgConnection> result(new PgConnection(connection));
    // Added to the stored settings, not run separately, so that Reset applies it to the new
    // session too.
    if (readOnly)
        result->settings += "; SET default_transaction_read_only = on";
    if (!result->Exec(result->settings.c_str())) {
        error = "cannot configure the PostgreSQL connection: " + result->LastError();
        return nullptr;
    }
    return result;
}

PgConnection::~PgConnection() { PQfinish(connection); }

void PgConnection::NoteError(const char* fallback)
{
    lastError = PQerrorMessage(connection);
    while (!lastError.empty() && lastError.back() == '\n')
        lastError.pop_back();
    if (lastError.empty())
        lastError = fallback;
}

// 40001 is a serialization failure and 40P01 a detected deadlock. The flag is set here and cleared
// by Control at the next BEGIN, so it can still be read after the rollback.
void PgConnection::NoteConflict(const pg_result* result)
{
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    if (state && (std::string_view(state) == "40001" || std::string_view(state) == "40P01"))
        conflicted = true;
}

void PgConnection::ReconnectIfLost()
{
    // libpq notices a closed connection when it reads or writes, so the statement that first meets
    // the loss still fails and a later one reconnects.
    if (PQstatus(connection) != CONNECTION_BAD)
        return;
    Reset();
}

void PgConnection::Reset()
{
    // PQreset connects again within the same PGconn, so pointers to it stay valid.
    PQreset(connection);
    if (PQstatus(connection) != CONNECTION_OK)
        return;
    // The entries themselves must stay, since live queries refer to them; without their names, the
    // next execution prepares them again on the new connection.
    for (auto& [sql, statement] : translations)
        statement.prepared.clear();
    Exec(settings.c_str());
}

std::unique_ptr<PgQuery> PgConnection::Prepare(std::string_view sql)
{
    // A new connection in the middle of a transaction would run the remaining statements without
    // the earlier ones, so a lost one is left to fail.
    if (!inTransaction)
        ReconnectIfLost();
    auto found = translations.find(sql);
    if (found == translations.end()) {
        PostgresSql converted = ToPostgres(sql);
        found = translations.emplace(std::string(sql), PgStatementText{std::move(converted.text), converted.parameters, {}})
                    .first;
    }
    return std::make_unique<PgQuery>(*this, found->second);
}

bool PgConnection::SendDeferredBegin()
{
    // With nothing held this succeeds without a round trip, so callers need not check first.
    if (deferredBegin.empty())
        return true;
    PGresult* result = PQexec(connection, deferredBegin.c_str());
    deferredBegin.clear();
    bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok) {
        lastError = PQresultErrorMessage(result);
        while (!lastError.empty() && lastError.back() == '\n')
            lastError.pop_back();
    }
    PQclear(result);
    return ok;
}

bool PgConnection::Exec(const char* sql)
{
    // The server has not seen the held BEGIN, so forgetting it is the whole rollback.
    if (std::string_view(sql) == "ROLLBACK" && !deferredBegin.empty()) {
        deferredBegin.clear();
        inTransaction = false;
        return true;
    }
    if (!SendDeferredBegin())
        return false;
    if (std::string_view(sql) == "ROLLBACK")
        inTransaction = false;
    else if (!inTransaction)
        ReconnectIfLost();
    std::string text = ToPostgres(sql).text;
    // PQexec stops at the first statement that fails and returns the last result, so one status
    // check covers the whole text.
    PGresult* result = PQexec(connection, text.c_str());
    ExecStatusType status = PQresultStatus(result);
    bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) {
        lastError = PQresultErrorMessage(result);
        while (!lastError.empty() && lastError.back() == '\n')
            lastError.pop_back();
        if (lastError.empty())
            NoteError("the statement failed");
    }
    PQclear(result);
    return ok;
}

// A BEGIN on an idle connection is stored and reported as done, so its own failure shows up at the
// first statement. A COMMIT or ROLLBACK that finds it still held cancels both; other commands,
// such as SAVEPOINT, send it first.
bool PgConnection::Control(const char* sql, std::string_view expectedTag)
{
    bool begin = std::string_view(sql).starts_with("BEGIN");
    if (begin) {
        ReconnectIfLost();
        conflicted = false;
        if (PQstatus(connection) == CONNECTION_OK && PQtransactionStatus(connection) == PQTRANS_IDLE) {
            deferredBegin = sql;
            inTransaction = true;
            return true;
        }
    } else if (!deferredBegin.empty()) {
        std::string_view end = sql;
        if (end == "COMMIT" || end == "ROLLBACK") {
            deferredBegin.clear();
            inTransaction = false;
            return true;
        }
        if (!SendDeferredBegin())
            return false;
    }
    PGresult* result = PQexec(connection, sql);
    bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    // The server reports such a COMMIT with a success status, so the tag alone gives it away. An
    // empty expectedTag skips the comparison.
    if (ok && !expectedTag.empty() && std::string_view(PQcmdStatus(result)) != expectedTag) {
        ok = false;
        lastError = "the transaction failed and was rolled back";
    } else if (!ok) {
        NoteConflict(result);
        lastError = PQresultErrorMessage(result);
        while (!lastError.empty() && lastError.back() == '\n')
            lastError.pop_back();
    }
    PQclear(result);
    // BEGIN may have run while the lock after it failed.
    if (begin && !ok)
        PQclear(PQexec(connection, "ROLLBACK"));
    // A COMMIT ends the transaction whether or not it succeeded, while savepoint commands leave
    // the flag as it is.
    if (begin)
        inTransaction = ok;
    else if (std::string_view(sql) == "COMMIT")
        inTransaction = false;
    return ok;
}

std::int64_t PgConnection::LastInsertId()
{
    // The id columns are identity columns, whose sequence lastval() reads.
    // Inside a transaction a failure here would abort it, so it runs under a
    // savepoint of its own.
    bool inTransaction = PQtransactionStatus(connection) == PQTRANS_INTRANS;
    // This local flag comes from libpq and is false in a transaction that has already failed;
    // there the query below fails too and the result is 0.
    if (inTransaction && !Control("SAVEPOINT last_insert_id", ""))
        return 0;
    PGresult* result = PQexec(connection, "SELECT lastval()");
    std::int64_t id = 0;
    bool ok = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1;
    if (ok) {
        const char* text = PQgetvalue(result, 0, 0);
        std::from_chars(text, text + PQgetlength(result, 0, 0), id);
    }
    PQclear(result);
    // After a failed lastval() the rollback to the savepoint makes the transaction usable again,
    // and the caller gets 0.
    if (inTransaction)
        Control(ok ? "RELEASE SAVEPOINT last_insert_id" : "ROLLBACK TO SAVEPOINT last_insert_id", "");
    return id;
}

int PgConnection::Socket() const { return PQsocket(connection); }

bool PgConnection::TakeNotifications(std::vector<std::pair<std::string, std::string>>& notifications)
{
    // Reads what has arrived without blocking.
    if (!PQconsumeInput(connection) || PQstatus(connection) != CONNECTION_OK)
        return false;
    // One wake-up of the socket may bring several notifications, so the queue is emptied. Both
    // strings are copied before the single free, which releases them with the notification.
    while (PGnotify* notification = PQnotifies(connection)) {
        notifications.emplace_back(notification->relname, notification->extra);
        PQfreemem(notification);
    }
    return true;
}

PgQuery::PgQuery(PgConnection& connection, PgStatementText& statement)
    : connection(connection), statement(statement), values(static_cast<std::size_t>(statement.parameters))
{
}

PgQuery::~PgQuery() { PQclear(result); }

// Parameters count from 1, and an index out of range is ignored. The number travels as decimal
// text, declared as int8 when the statement is prepared.
void PgQuery::BindInt(int index, std::int64_t value)
{
    if (index < 1 || index > static_cast<int>(values.size()))
        return;
    values[index - 1] = {Type::Int, std::to_string(value)};
}

void PgQuery::BindText(int index, std::string_view text)
{
    if (index < 1 || index > static_cast<int>(values.size()))
        return;
    values[index - 1] = {Type::Text, std::string(text)};
}

void PgQuery::BindBytes(int index, std::string_view bytes)
{
    if (index < 1 || index > static_cast<int>(values.size()))
        return;
    values[index - 1] = {Type::Bytes, std::string(bytes)};
}

// Finds or makes the prepared statement for the current binding types, then sends the values. An
// integer and a text give the signature "it"; the same statement with its second parameter unbound
// gives "in" and is prepared separately.
bool PgQuery::Execute()
{
    // Up to this many parameters live on the stack.
    constexpr std::size_t kInline = 16;
    std::size_t count = values.size();
    char signatureInline[kInline];
    std::string signatureLong;
    char* signature = count <= kInline ? signatureInline : (signatureLong.resize(count), signatureLong.data());
    for (std::size_t i = 0; i < count; ++i)
        signature[i] = static_cast<char>(values[i].type);
    std::string_view types(signature, count);

    PGconn* pg = connection.connection;
    const std::string* name = nullptr;
    for (const auto& [signed_, prepared] : statement.prepared)
        if (signed_ == types)
            name = &prepared;
    if (!name) {
        // Preparing waits for a reply of its own, so the held BEGIN goes first, alone; the
        // pipeline below serves statements that are already prepared.
        if (!connection.SendDeferredBegin())
            return false;
        std::vector<Oid> oids;
        oids.reserve(count);
        for (const Value& value : values)
            oids.push_back(value.type == Type::Int ? kInt8 : value.type == Type::Bytes ? kBytea : 0);
        // The counter belongs to the connection and is not set back by Reset, so names do not
        // repeat between statements.
        std::string made = "s" + std::to_string(++connection.preparedCount);
        PGresult* reply = PQprepare(pg, made.c_str(), statement.text.c_str(), static_cast<int>(count), oids.data());
        bool ok = PQresultStatus(reply) == PGRES_COMMAND_OK;
        if (!ok) {
            connection.lastError = PQresultErrorMessage(reply);
            while (!connection.lastError.empty() && connection.lastError.back() == '\n')
                connection.lastError.pop_back();
        }
        PQclear(reply);
        if (!ok)
            return false;
        // Stored after the server accepted it, so a failed preparation is tried again next time.
        // The pointer is taken after the insertion, which may move the elements.
        statement.prepared.emplace_back(std::string(types), std::move(made));
        name = &statement.prepared.back().second;
    }
    const char* pointersInline[kInline];
    int lengthsInline[kInline];
    int formatsInline[kInline];
    std::vector<const char*> pointersLong;
    std::vector<int> lengthsLong, formatsLong;
    const char** pointers = pointersInline;
    int* lengths = lengthsInline;
    int* formats = formatsInline;
    if (count > kInline) {
        pointersLong.resize(count);
        lengthsLong.resize(count);
        formatsLong.resize(count);
        pointers = pointersLong.data();
        lengths = lengthsLong.data();
        formats = formatsLong.data();
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Value& value = values[i];
        // A null pointer is SQL NULL, while an empty string keeps a valid pointer and stays an
        // empty value. The pointers lead into values, which must not change until the statement is
        // sent.
        pointers[i] = value.type == Type::Null ? nullptr : value.data.data();
        lengths[i] = static_cast<int>(value.data.size());
        // Bytes go raw in binary format, where libpq uses the length; for text format it ignores
        // the length and reads up to the terminating zero.
        formats[i] = value.type == Type::Bytes ? 1 : 0;
    }
    if (connection.deferredBegin.empty()) {
        result = PQexecPrepared(pg, name->c_str(), static_cast<int>(count), pointers, lengths, formats, 0);
    } else {
        // BEGIN and this statement in one pipeline: BEGIN's result, the
        // statement's (aborted when BEGIN failed), then the sync.
        std::string begin = std::move(connection.deferredBegin);
        // A moved-from string need not be empty, and emptiness is what says that no BEGIN is held.
        connection.deferredBegin.clear();
        bool sent = PQenterPipelineMode(pg) && PQsendQueryParams(pg, begin.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0)
                 && PQsendQueryPrepared(pg, name->c_str(), static_cast<int>(count), pointers, lengths, formats, 0)
                 && PQpipelineSync(pg);
        int nulls = 0;
        int seen = 0;
        while (sent) {
            PGresult* next = PQgetResult(pg);
            if (!next) {
                // Each query's results end with a null; two nulls in a row
                // mean the connection has nothing more to give.
                if (++nulls > 1)
                    break;
                continue;
            }
            // The usual order is BEGIN's result, null, the statement's result, null, sync.
            // Starting the count again at each result keeps those single nulls from ending the
            // loop.
            nulls = 0;
            ExecStatusType nextStatus = PQresultStatus(next);
            if (nextStatus == PGRES_PIPELINE_SYNC) {
                PQclear(next);
                break;
            }
            // The second result is the statement's and is kept for the destructor to free; the
            // others are freed here.
            if (++seen == 2 && !result)
                result = next;
            else
                PQclear(next);
        }
        // A pipeline left half read (a lost connection) is given up with the
        // connection, so that the next statement finds a usable one.
        if (!PQexitPipelineMode(pg))
            connection.Reset();
        // Gives the check below a failed result to read when the pipeline brought none; libpq
        // copies the connection's current error message into it.
        if (!result)
            result = PQmakeEmptyPGresult(pg, PGRES_FATAL_ERROR);
    }
    ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        connection.NoteConflict(result);
        connection.lastError = PQresultErrorMessage(result);
        while (!connection.lastError.empty() && connection.lastError.back() == '\n')
            connection.lastError.pop_back();
        return false;
    }
    std::string_view tag = PQcmdStatus(result);
    // For the tag "INSERT 0 3" PQcmdTuples gives "3". A SELECT leaves the previous count in place.
    if (tag.starts_with("INSERT") || tag.starts_with("UPDATE") || tag.starts_with("DELETE")) {
        const char* count = PQcmdTuples(result);
        int changed = 0;
        std::from_chars(count, count + std::char_traits<char>::length(count), changed);
        connection.changes = changed;
    }
    rows = status == PGRES_TUPLES_OK ? PQntuples(result) : 0;
    return true;
}

// The row starts at -1, so a result of two rows answers 0, 0, then 1. A failure is remembered, and
// further calls return 2 without sending the statement again.
int PgQuery::Step()
{
    if (failed)
        return 2;
    if (!result) {
        if (!Execute()) {
            failed = true;
            return 2;
        }
    }
    ++row;
    return row < rows ? 0 : 1;
}

bool PgQuery::IsNull(int column) const
{
    // Also the bounds check for Int, Text and Bytes: before the first row, past the last one or
    // beyond the last column a value counts as null, and they return 0 or an empty string.
    return !result || row < 0 || row >= rows || column >= PQnfields(result) || PQgetisnull(result, row, column);
}

std::int64_t PgQuery::Int(int column) const
{
    if (IsNull(column))
        return 0;
    const char* value = PQgetvalue(result, row, column);
    int length = PQgetlength(result, row, column);
    std::int64_t number = 0;
    // Parsing stops at the first character that is not part of a whole number, so "12.75" gives 12
    // and "-3.9" gives -3. Text without a leading number, or one too large for 64 bits, leaves 0,
    // apart from the booleans below.
    auto [end, problem] = std::from_chars(value, value + length, number);
    if (problem == std::errc() && end < value + length && *end == '.') {
        // A numeric aggregate (SUM of bigint) with a fractional part: whole part.
        return number;
    }
    if (problem != std::errc() && length == 1 && (*value == 't' || *value == 'f'))
        return *value == 't' ? 1 : 0;
    return number;
}

std::string PgQuery::Text(int column) const
{
    if (IsNull(column))
        return {};
    return std::string(PQgetvalue(result, row, column), static_cast<std::size_t>(PQgetlength(result, row, column)));
}

std::string PgQuery::Bytes(int column) const
{
    if (IsNull(column))
        return {};
    std::string_view value(PQgetvalue(result, row, column), static_cast<std::size_t>(PQgetlength(result, row, column)));
    // In text form bytea arrives as \x and two hex digits per byte, so "\x4a6f" becomes the bytes
    // 0x4a and 0x6f. A value without the prefix is returned unchanged.
    if (!value.starts_with("\\x"))
        return std::string(value);
    std::string bytes;
    bytes.reserve((value.size() - 2) / 2);
    for (std::size_t i = 2; i + 1 < value.size(); i += 2) {
        int high = HexDigit(value[i]);
        int low = HexDigit(value[i + 1]);
        // One bad digit empties the whole value, so no partly decoded bytes are returned.
        if (high < 0 || low < 0)
            return {};
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

}  // namespace gameserver
