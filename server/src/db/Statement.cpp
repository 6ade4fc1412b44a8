/*
 * Runs one SQL statement on whichever backend the object holds: calls go to query if it is set,
 * otherwise to the SQLite statement. With neither, binding does nothing, Step reports Error, and
 * the readers give 0, an empty string or null. Callers bind first, then step, and read columns
 * while a row is current.
 */
#include "db/Statement.h"

#include <sqlite3.h>

#include "db/PgConnection.h"

namespace gameserver {

Statement::~Statement()
{
    delete query;
    if (!statement)
        return;
    if (!busy) {
        sqlite3_finalize(statement);
        return;
    }
    // The reset and clearing come before the busy mark is dropped, because from then on the cache
    // may hand this statement out again.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    *busy = false;
}

Statement& Statement::Bind(int index, std::int64_t value)
{
    if (query)
        query->BindInt(index, value);
    else if (statement)
        sqlite3_bind_int64(statement, index, value);
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before Step.
Statement& Statement::Bind(int index, std::string_view text)
{
    if (query)
        query->BindText(index, text);
    else if (statement)
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes)
{
    if (query)
        query->BindBytes(index, bytes);
    else if (statement)
        sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement::Result Statement::Step()
{
    // The cast is by number, so the values from PgQuery must follow the order Row, Done, Error.
    if (query)
        return static_cast<Result>(query->Step());
    if (!statement)
        return Result::Error;
    switch (sqlite3_step(statement)) {
    case SQLITE_ROW:
        return Result::Row;
    case SQLITE_DONE:
        return Result::Done;
    default:
        return Result::Error;
    }
}

bool Statement::Run()
{
    for (;;) {
        Result result = Step();
        if (result == Result::Done)
            return true;
        if (result == Result::Error)
            return false;
    }
}

std::int64_t Statement::Int(int column) const
{
    if (query)
        return query->Int(column);
    return statement ? sqlite3_column_int64(statement, column) : 0;
}

std::string Statement::Text(int column) const
{
    if (query)
        return query->Text(column);
    if (!statement)
        return {};
    // The text is fetched before its length, since fetching may convert the value and change its
    // size.
    const auto* text = sqlite3_column_text(statement, column);
    if (!text)
        return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

std::string Statement::Blob(int column) const
{
    if (query)
        return query->Bytes(column);
    if (!statement)
        return {};
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    // A zero-length blob also arrives as a null pointer; only IsNull tells it from NULL.
    if (!bytes)
        return {};
    return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

bool Statement::IsNull(int column) const
{
    if (query)
        return query->IsNull(column);
    return !statement || sqlite3_column_type(statement, column) == SQLITE_NULL;
}

}  // namespace gameserver
