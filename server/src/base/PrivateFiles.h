#pragma once

/*
 * PrivateFiles: the server's folder and database hold password digests,
 * phones and bank details, so only the server's own user may read them: the
 * folder is made (or tightened to) 0700, the database and its WAL and shared
 * memory files 0600.
 */

#include <string>

namespace gameserver {

class PrivateFiles {
public:
    // Creates `folder` when missing and tightens its mode; creates the
    // database file owner-only when missing. False with `error` on failure.
    static bool PrepareFolder(const std::string& folder, const std::string& databasePath, std::string& error);
    // Tightens the database and its companion files once SQLite made them.
    static void TightenDatabase(const std::string& databasePath);
};

}  // namespace gameserver
