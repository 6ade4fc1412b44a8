#pragma once

/*
 * Statement: one use of a cached prepared SQLite statement, or of a
 * PostgreSQL query (PgQuery, which this object owns).
 *
 * Values reach SQL only through Bind; no statement text is ever built from
 * outside input. A cached statement belongs to its Database; this object
 * resets it and clears its bindings when it goes out of scope, so the next use
 * starts clean. A statement that failed to prepare steps as Error.
 */

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace gameserver {
class PgQuery;
}

namespace gameserver {

class Statement {
public:
    enum class Result { Row, Done, Error };

    // `busy` is the cache's in-use mark for a cached statement, cleared when
    // this use ends; without one the statement is this object's own.
    Statement(sqlite3_stmt* statement, bool* busy) : statement(statement), busy(busy) {}
    explicit Statement(PgQuery* query) : statement(nullptr), busy(nullptr), query(query) {}
    Statement(Statement&& other) noexcept : statement(other.statement), busy(other.busy), query(other.query)
    {
        other.statement = nullptr;
        other.busy = nullptr;
        other.query = nullptr;
    }
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindBlob(int index, std::string_view bytes);

    Result Step();
    // Steps to the end; true when no step failed.
    bool Run();

    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    std::string Blob(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3_stmt* statement;
    bool* busy;
    PgQuery* query = nullptr;
};

}  // namespace gameserver
