#pragma once
// SqlitePreferenceStore: the preference store kept in an SQLite database in
// the data folder (preferences.db, owner-only, in a 0700 folder). Each value
// is stored in its own SQLite type (integer, real, text), which is how the
// store tells types apart on read.
//
// Durability: the database runs in WAL mode with synchronous=NORMAL, and each
// write is its own transaction. A write that has returned survives a crash or
// kill of the program; a crash in the middle of a write loses at most that
// write and never damages earlier values. Only an operating-system crash or
// power cut can roll back the most recent writes, to an earlier consistent
// state. FULL would close that gap at the price of an fsync on the main
// thread for every write (about ten times slower here, far worse on slow
// disks), for values that are the session and balances the server resends.

#include "platform/prefs/PreferenceStore.h"

#include <memory>
#include <string>

namespace platform {

class SqlitePreferenceStore final : public PreferenceStore {
public:
    static constexpr const char* FileName = "preferences.db";

    // Opens (or creates) the database in folder, creating the folder 0700 if
    // needed. Returns nullptr and a readable reason when the database cannot
    // be opened, is not a preference database, or refuses WAL mode.
    static std::unique_ptr<SqlitePreferenceStore> Open(const std::string& folder,
                                                       std::shared_ptr<CredentialStore> credentials,
                                                       std::string& error);
    ~SqlitePreferenceStore() override;

    const std::string& Path() const { return path_; }
    // "ok", or SQLite's description of the damage.
    std::string IntegrityCheck() const;
    // The reason of the last failed write; never holds a value.
    const std::string& LastError() const { return lastError_; }

protected:
    std::optional<PreferenceValue> Read(std::string_view key) const override;
    bool Write(std::string_view key, const PreferenceValue& value) override;
    bool Erase(std::string_view key) override;
    bool EraseAll() override;

private:
    struct Database;

    SqlitePreferenceStore(std::shared_ptr<CredentialStore> credentials, std::string path,
                          std::unique_ptr<Database> db);

    std::string path_;
    std::unique_ptr<Database> db_;
    std::string lastError_;
};

} // namespace platform
