/*
 * Keeps credentials in a map that is read from one file at construction and written back whole on
 * each change. Set, Delete and Clear hand Save the contents they want and update values_ only once
 * it succeeds, so a failed save leaves that map as it was. Values for this run sit in a second
 * map, which Get consults first and Save is never given. Load and Save share one format: a fixed
 * header, then key and value in turn, each preceded by its length in four bytes.
 */
#include "platform/prefs/FileCredentialStore.h"

#include "platform/prefs/PrivateFolder.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::string_view magic = "CRED1\n";
// Far above any real set of secrets; a bigger file is not ours.
constexpr size_t maxFileBytes = 1 << 20;

std::string SystemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Lowest byte first whatever the machine's byte order, as TakeField expects: length 300 is written
// as 2C 01 00 00.
void PutLength(std::string& out, size_t length) {
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>((length >> shift) & 0xFF);
    }
}

// Takes one length and its bytes off the front of the input. After a false return the input may
// already be partly consumed, so the caller has to stop parsing.
bool TakeField(std::string_view& in, std::string& field) {
    if (in.size() < 4) {
        return false;
    }
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        // The step through unsigned char matters: where char is signed, a byte of 0x80 or more
        // would be sign-extended and set all the higher bits.
        length |= static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    }
    in.remove_prefix(4);
    // The length comes from the file, so it is compared with what is really left before it is
    // used.
    if (length > in.size()) {
        return false;
    }
    field.assign(in.substr(0, length));
    in.remove_prefix(length);
    return true;
}

// A single write may accept only part of the data or be interrupted by a signal, so it continues
// from the first unwritten byte until nothing is left.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Renaming or removing a file changes the folder's entries, which syncing the file itself does not
// cover.
bool SyncFolder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

} // namespace

FileCredentialStore::FileCredentialStore(std::string folder)
    : folder_(std::move(folder)), path_(folder_ + "/" + FileName) {
    std::string error;
    if (!CreatePrivateFolder(folder_, error)) {
        loadError_ = error;
        return;
    }
    Load();
}

void FileCredentialStore::Load() {
    int fd = open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is the normal first run and leaves no error; a symbolic link makes the
        // open fail and is reported.
        if (errno != ENOENT) {
            loadError_ = SystemError("cannot open the credential file");
        }
        return;
    }
    struct stat info {};
    std::string data;
    // Examines the opened descriptor rather than the path, so the file checked is the very one
    // that is read.
    bool readable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) <= maxFileBytes;
    if (readable) {
        data.resize(static_cast<size_t>(info.st_size));
        size_t got = 0;
        while (got < data.size()) {
            ssize_t n = read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // Zero here means the file ended before the size reported above, and a shortened file
            // counts as unreadable.
            if (n <= 0) {
                readable = false;
                break;
            }
            got += static_cast<size_t>(n);
        }
    }
    close(fd);
    if (!readable) {
        loadError_ = "the credential file is not a readable regular file";
        return;
    }
    std::string_view in = data;
    // A file shorter than the header yields a shorter view and fails this comparison too, so an
    // empty file is reported as damaged.
    if (in.substr(0, magic.size()) != magic) {
        loadError_ = "the credential file is damaged";
        return;
    }
    in.remove_prefix(magic.size());
    // Filled separately so that damage halfway through leaves the store empty instead of holding
    // some of the entries.
    Map values;
    while (!in.empty()) {
        std::string key;
        std::string value;
        if (!TakeField(in, key) || !TakeField(in, value)) {
            loadError_ = "the credential file is damaged";
            return;
        }
        values.insert_or_assign(std::move(key), std::move(value));
    }
    values_ = std::move(values);
}

bool FileCredentialStore::Save(const Map& values) {
    // No entries means no file: it is removed, and one that is already gone counts as success.
    if (values.empty()) {
        if (unlink(path_.c_str()) != 0 && errno != ENOENT) {
            lastError_ = SystemError("cannot remove the credential file");
            return false;
        }
        SyncFolder(folder_);
        return true;
    }
    std::string data(magic);
    for (const auto& [key, value] : values) {
        PutLength(data, key.size());
        data += key;
        PutLength(data, value.size());
        data += value;
    }
    std::string temp = path_ + ".tmp";
    unlink(temp.c_str());  // a leftover of an interrupted save
    // O_EXCL insists on a new file, so the 0600 mode really applies; an existing file would keep
    // its old permissions. This is why a leftover has to be unlinked first.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        lastError_ = SystemError("cannot create the credential file");
        return false;
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on incomplete contents.
    bool written = WriteAll(fd, data) && fsync(fd) == 0;
    if (close(fd) != 0) {
        written = false;
    }
    if (!written) {
        lastError_ = SystemError("cannot write the credential file");
        unlink(temp.c_str());
        return false;
    }
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // replaces the old file in a single step.
    if (rename(temp.c_str(), path_.c_str()) != 0) {
        lastError_ = SystemError("cannot replace the credential file");
        unlink(temp.c_str());
        return false;
    }
    SyncFolder(folder_);
    return true;
}

bool FileCredentialStore::SetForThisRun(std::string_view key, std::string_view value) {
    // A copy saved earlier has to leave the file first; if that fails, the new value is not taken.
    if (values_.count(key) && !Delete(key)) return false;
    unsaved_.insert_or_assign(std::string(key), std::string(value));
    return true;
}

std::optional<std::string> FileCredentialStore::Get(std::string_view key) const {
    if (auto kept = unsaved_.find(key); kept != unsaved_.end()) return kept->second;
    auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool FileCredentialStore::Set(std::string_view key, std::string_view value) {
    Map next = values_;
    next.insert_or_assign(std::string(key), std::string(value));
    if (!Save(next)) {
        return false;
    }
    values_ = std::move(next);
    return true;
}

bool FileCredentialStore::Delete(std::string_view key) {
    if (auto kept = unsaved_.find(key); kept != unsaved_.end()) unsaved_.erase(kept);
    auto it = values_.find(key);
    // Deleting a key that was not saved succeeds without touching the disk.
    if (it == values_.end()) {
        return true;
    }
    Map next = values_;
    next.erase(std::string(key));
    if (!Save(next)) {
        return false;
    }
    values_ = std::move(next);
    return true;
}

bool FileCredentialStore::Clear() {
    unsaved_.clear();
    // The empty map leads Save to remove the file rather than write one with only a header.
    if (!Save(Map{})) {
        return false;
    }
    values_.clear();
    return true;
}

} // namespace platform
