#pragma once

/*
 * Schema: creates the database on first start and migrates older files.
 *
 * Steps are named; the table `schema_migrations` lists the ones a file has.
 * Every missing step runs in one transaction together with its record, so a
 * crash mid-migration leaves the previous schema intact. New tables or columns
 * go in new steps appended to the list; existing steps are never edited.
 * `user_version` stays 1 and only guards against files of an incompatible
 * future layout.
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
