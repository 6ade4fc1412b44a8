/*
 * Creates a folder path one component at a time, then makes sure the last folder is closed to
 * group and others.
 */
#include "platform/prefs/PrivateFolder.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace platform {

bool CreatePrivateFolder(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "the data folder path is empty";
        return false;
    }
    // Stops at each slash and at the end: /a/b tries /a, then /a/b. Starting at 1 keeps a leading
    // slash from giving an empty prefix.
    for (size_t end = 1; end <= path.size(); ++end) {
        if (end != path.size() && path[end] != '/') {
            continue;
        }
        std::string prefix = path.substr(0, end);
        if (mkdir(prefix.c_str(), 0700) == 0) {
            continue;
        }
        int failure = errno;
        struct stat info {};
        // An existing folder is fine, also through a link, as stat follows it.
        if (failure == EEXIST && stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            continue;
        }
        error = "cannot create folder " + prefix + ": " + std::strerror(failure == EEXIST ? ENOTDIR : failure);
        return false;
    }
    // A folder that already existed keeps whatever mode it had; the data
    // folder itself holds credentials and is the owner's alone.
    struct stat info {};
    // 0755 & 077 is 055, so the mode is changed; 0700 gives 0 and is left alone.
    if (stat(path.c_str(), &info) == 0 && (info.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) {
        error = "cannot make folder " + path + " private: " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace platform
