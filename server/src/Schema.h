#pragma once

/*
 * Schema: creates the database on first start and migrates older files.
 *
 * The file's `user_version` says which steps it has; each missing step runs in
 * one transaction together with the version bump, so a crash mid-migration
 * leaves the previous version intact. New tables or columns go in new steps;
 * existing steps are never edited.
 */

#include <cstdint>
#include <string>

namespace gameserver {

class Database;

class Schema {
public:
    static constexpr int kLatestVersion = 1;

    static bool Migrate(Database& database, std::int64_t now, std::string& error);
};

}  // namespace gameserver
