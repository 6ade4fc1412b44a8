/*
 * Creates the data folder and database file with owner-only modes, and resets the modes of the
 * database files on request.
 */
#include "base/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace gameserver {

bool PrivateFiles::PrepareFolder(const std::string& folder, const std::string& databasePath, std::string& error)
{
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (!failure)
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                     failure);
    if (failure) {
        error = "cannot prepare the data folder " + folder + ": " + failure.message();
        return false;
    }
    // A database on a server has no file here.
    if (databasePath.empty())
        return true;
    // Without O_TRUNC an existing database keeps its contents. The mode passed here applies only
    // when the file is created, so fchmod follows to tighten one that was already there.
    int fd = ::open(databasePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot create the database " + databasePath + ": " + std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

void PrivateFiles::TightenDatabase(const std::string& databasePath)
{
    // The results are not checked, so a companion file that does not exist is simply passed over.
    for (const char* suffix : {"", "-wal", "-shm"})
        ::chmod((databasePath + suffix).c_str(), 0600);
}

}  // namespace gameserver
