#pragma once
// FileCredentialStore: secrets in one owner-only file (0600) in the data
// folder. The file is plain, not encrypted: its protection is the file
// permission and the 0700 folder, so it keeps no password (KeepsPasswords). Every change rewrites the whole file through
// a temporary file that is synced and then renamed over the old one, so a
// crash leaves either the old or the new contents, never a mix. The file is
// never followed through a symbolic link. Values are never logged; a damaged
// file reads as empty and is replaced by the next change.

#include "platform/prefs/CredentialStore.h"

#include <map>

namespace platform {

class FileCredentialStore final : public CredentialStore {
public:
    static constexpr const char* FileName = "credentials";

    // Reads the file of the folder if there is one; creates the folder (0700)
    // if it is missing. Problems are kept in LoadError, the store then starts
    // empty.
    explicit FileCredentialStore(std::string folder);

    std::optional<std::string> Get(std::string_view key) const override;
    bool Set(std::string_view key, std::string_view value) override;
    bool Delete(std::string_view key) override;
    bool Clear() override;
    bool KeepsPasswords() const override { return false; }
    bool SetForThisRun(std::string_view key, std::string_view value) override;

    const std::string& Path() const { return path_; }
    // Why the stored file could not be read (empty when it was read or absent).
    const std::string& LoadError() const { return loadError_; }
    // Why the last change failed; never contains a value.
    const std::string& LastError() const { return lastError_; }

private:
    using Map = std::map<std::string, std::string, std::less<>>;

    void Load();
    bool Save(const Map& values);

    std::string folder_;
    std::string path_;
    Map values_;
    Map unsaved_;  // SetForThisRun: memory only
    std::string loadError_;
    std::string lastError_;
};

} // namespace platform
