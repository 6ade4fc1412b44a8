/*
 * Keeps preferences in a SQLite table with one row per key, where the storage class of the value
 * serves as its type. Open works in a fixed order: folder, file, connection, journal mode, table,
 * prepared statements. It returns a store only when these steps succeeded, otherwise nullptr with
 * a reason. Afterwards Read, Write, Erase and EraseAll reuse the prepared statements, which must
 * be reset after each use. Failed changes are described in lastError_.
 */
#include "platform/prefs/SqlitePreferenceStore.h"

#include "platform/prefs/PrivateFolder.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

// Owns the connection and its statements. SQLite accepts null in both finalize and close, so Open
// can return at any step and let the destructor release whatever exists by then.
struct SqlitePreferenceStore::Database {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* eraseAll = nullptr;

    ~Database() {
        // Every statement must be finalized first, or close reports BUSY and
        // leaves the connection open.
        for (sqlite3_stmt* statement : {upsert, select, erase, eraseAll}) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
    }

    // SQLite leaves the handle null when it cannot allocate the connection, so there is no message
    // to ask for.
    std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // The persistent flag tells SQLite that the statement will be kept and reused for long.
    bool Prepare(const char* sql, sqlite3_stmt** statement) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) == SQLITE_OK;
    }
};

namespace {

// Runs a prepared statement that returns no rows and leaves it ready for the
// next use.
bool StepDone(sqlite3_stmt* statement) {
    // The result is saved first, then the reset ends the statement's hold on the database.
    // Clearing the bindings drops pointers to the caller's text.
    bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return done;
}

// An empty view may have no data pointer, which SQLite would bind as NULL.
void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // SQLITE_STATIC means SQLite does not copy the text, so it must stay alive until the bindings
    // are cleared. The length is passed because a view need not end in a zero byte.
    sqlite3_bind_text(statement, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void BindKey(sqlite3_stmt* statement, std::string_view key) {
    BindText(statement, 1, key);
}

} // namespace

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::Open(const std::string& folder,
                                                                   std::shared_ptr<CredentialStore> credentials,
                                                                   std::string& error) {
    if (!CreatePrivateFolder(folder, error)) {
        return nullptr;
    }
    std::string path = folder + "/" + FileName;
    // Create the file owner-only before SQLite does, so the database and its
    // -wal and -shm companions (which copy its permissions) are 0600.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot create " + path;
        return nullptr;
    }
    // The descriptor served just to create the file; SQLite opens it again by path.
    close(fd);

    auto db = std::make_unique<Database>();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(path.c_str(), &db->db, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and is closed
        // with db.
        error = "cannot open " + path + ": " + db->Error();
        return nullptr;
    }
    // Waits up to two seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db->db, 2000);

    sqlite3_stmt* mode = nullptr;
    std::string journal;
    if (sqlite3_prepare_v2(db->db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(mode, 0);
        journal = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(mode);
    if (journal != "wal") {
        error = path + " cannot use WAL mode (journal mode is \"" + journal + "\"): " + db->Error();
        return nullptr;
    }
    // Per connection, so it is set on every open.
    if (!db->Exec("PRAGMA synchronous=NORMAL") ||
        !db->Exec("CREATE TABLE IF NOT EXISTS kv(k TEXT PRIMARY KEY NOT NULL, v ANY NOT NULL) STRICT, WITHOUT ROWID") ||
        !db->Prepare("INSERT INTO kv(k, v) VALUES(?1, ?2) ON CONFLICT(k) DO UPDATE SET v = excluded.v", &db->upsert) ||
        !db->Prepare("SELECT v FROM kv WHERE k = ?1", &db->select) ||
        !db->Prepare("DELETE FROM kv WHERE k = ?1", &db->erase) ||
        !db->Prepare("DELETE FROM kv", &db->eraseAll)) {
        // The chain stops at its first failure, so the message belongs to that step. The table has
        // to come before the statements, because preparing them looks up its name and columns.
        error = path + " is not a usable preference database: " + db->Error();
        return nullptr;
    }
    return std::unique_ptr<SqlitePreferenceStore>(
        new SqlitePreferenceStore(std::move(credentials), std::move(path), std::move(db)));
}

SqlitePreferenceStore::SqlitePreferenceStore(std::shared_ptr<CredentialStore> credentials, std::string path,
                                             std::unique_ptr<Database> db)
    : PreferenceStore(std::move(credentials)), path_(std::move(path)), db_(std::move(db)) {}

// Defaulted here, where Database is a complete type, as its unique_ptr needs for deletion.
SqlitePreferenceStore::~SqlitePreferenceStore() = default;

// Returns nothing for an absent key, and also when the step fails or the row holds a type not
// handled below.
std::optional<PreferenceValue> SqlitePreferenceStore::Read(std::string_view key) const {
    sqlite3_stmt* statement = db_->select;
    BindKey(statement, key);
    std::optional<PreferenceValue> value;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        switch (sqlite3_column_type(statement, 0)) {
        case SQLITE_INTEGER: {
            sqlite3_int64 i = sqlite3_column_int64(statement, 0);
            // Only int32 values are ever written; anything else is not ours.
            if (i >= INT32_MIN && i <= INT32_MAX) {
                value = PreferenceValue(static_cast<int32_t>(i));
            }
            break;
        }
        case SQLITE_FLOAT:
            // Each float is exactly representable as a double, so the value Write widened comes
            // back unchanged.
            value = PreferenceValue(static_cast<float>(sqlite3_column_double(statement, 0)));
            break;
        case SQLITE_TEXT: {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            // Asked after the text, so the count belongs to the UTF-8 form. Using it keeps zero
            // bytes inside the text.
            int bytes = sqlite3_column_bytes(statement, 0);
            value = PreferenceValue(std::string(text ? text : "", static_cast<size_t>(bytes)));
            break;
        }
        default:
            break;
        }
    }
    // Needed on each path: a statement left on its row keeps a read transaction open, and the next
    // bind on it would be refused.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return value;
}

// Inserts or replaces in one statement. The ANY column of a STRICT table keeps values as bound, so
// the text 12 comes back as text and not as an integer.
bool SqlitePreferenceStore::Write(std::string_view key, const PreferenceValue& value) {
    sqlite3_stmt* statement = db_->upsert;
    BindKey(statement, key);
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
        sqlite3_bind_int64(statement, 2, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        sqlite3_bind_double(statement, 2, static_cast<double>(*f));
    } else {
        BindText(statement, 2, std::get<std::string>(value));
    }
    if (!StepDone(statement)) {
        lastError_ = "cannot store a preference: " + db_->Error();
        return false;
    }
    return true;
}

// Deleting an absent key also ends in SQLITE_DONE, so it returns true.
bool SqlitePreferenceStore::Erase(std::string_view key) {
    BindKey(db_->erase, key);
    if (!StepDone(db_->erase)) {
        lastError_ = "cannot delete a preference: " + db_->Error();
        return false;
    }
    return true;
}

bool SqlitePreferenceStore::EraseAll() {
    if (!StepDone(db_->eraseAll)) {
        lastError_ = "cannot delete the preferences: " + db_->Error();
        return false;
    }
    return true;
}

// Gives ok for a sound database, otherwise the reported problems joined by semicolons.
std::string SqlitePreferenceStore::IntegrityCheck() const {
    sqlite3_stmt* statement = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db_->db, "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK) {
        return db_->Error();
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        if (!result.empty()) {
            result += "; ";
        }
        result += text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(statement);
    // No text at all means the check could not run, so the connection's error is returned.
    return result.empty() ? db_->Error() : result;
}

} // namespace platform
