#pragma once

/*
 * Schema: creates the database on first start and migrates older files.
 *
 * Steps are named; the table `schema_migrations` lists the ones a file has.
 * Every missing step runs in one transaction together with its record, so a
 * crash mid-migration leaves the previous schema intact. The list comes from
 * above (each area hands its own steps; service/ServerSchema puts them in
 * order). New tables or columns go in new steps appended to the list;
 * existing steps are never edited.
 * `user_version` stays 1 and only guards against files of an incompatible
 * future layout.
 */

#include <cstdint>
#include <span>
#include <string>

namespace gameserver {

class Database;

// One named step: its SQL, then the rows it seeds (none when null).
struct SchemaStep {
    const char* name;
    const char* sql;
    bool (*seed)(Database& database, std::int64_t now);
};

class Schema {
public:
    static constexpr int kLatestVersion = 1;

    // The steps of the tables kept here: the first schema ("core-1", seeded
    // by SeedData), accounts, the round games and their balances.
    static const char* const kVersion1;
    static const char* const kAccounts2;
    static const char* const kAccounts3;
    static const char* const kGames1;
    static const char* const kDragonTiger1;
    static const char* const kAviator1;
    static const char* const kGames2;
    static const char* const kBalances1;
    static const char* const kFairness1;
    static const char* const kFairness2;
    static const char* const kFairness3;

    // Runs every step of `steps` the database lacks, in their order.
    static bool Migrate(Database& database, std::span<const SchemaStep> steps, std::int64_t now, std::string& error);
};

}  // namespace gameserver
