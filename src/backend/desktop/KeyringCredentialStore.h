#pragma once
// KeyringCredentialStore: the player's secrets in the desktop's Secret Service
// (GNOME Keyring, KWallet and the like) through libsecret, one item per key,
// marked with the data folder so two data folders keep apart. Values are read
// once and then kept in memory, so a request never waits on the keyring.
//
// Open answers nothing when no keyring answers (no session bus, no service),
// and the app keeps the owner-only file instead. Values found in that file
// are moved into the keyring; Delete and Clear act on the file as well, so a
// logout leaves the secrets in neither.

#include "platform/prefs/CredentialStore.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace desktop {

class KeyringCredentialStore final : public platform::CredentialStore {
public:
    static std::unique_ptr<KeyringCredentialStore> Open(std::string folder,
                                                        std::shared_ptr<platform::CredentialStore> file);

    std::optional<std::string> Get(std::string_view key) const override;
    bool Set(std::string_view key, std::string_view value) override;
    bool Delete(std::string_view key) override;
    bool Clear() override;

    // Moves `key` from the file into the keyring when the file has it.
    void Adopt(std::string_view key);

private:
    KeyringCredentialStore(std::string folder, std::shared_ptr<platform::CredentialStore> file)
        : folder_(std::move(folder)), file_(std::move(file)) {}

    std::string folder_;
    std::shared_ptr<platform::CredentialStore> file_;
    mutable std::map<std::string, std::optional<std::string>, std::less<>> cache_;
};

} // namespace desktop
