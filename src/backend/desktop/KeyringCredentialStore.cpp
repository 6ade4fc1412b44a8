/*
 * Stores secrets as libsecret items addressed by folder and key, with a memory cache in front and
 * an optional file store behind. Get answers from cache_ and turns to the keyring only for keys it
 * has not seen. Writes reach the keyring first and change the cache only when that succeeded, so
 * the two agree. The calls are synchronous and block until the keyring replies.
 */
#include "backend/desktop/KeyringCredentialStore.h"

#include <libsecret/secret.h>

namespace desktop {

namespace {

// The schema is static because libsecret gets a pointer to it. The entry with a null name ends the
// attribute list.
const SecretSchema* Schema() {
    static const SecretSchema schema = {
        "org.tablestakes.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"folder", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// The value of `key`, nothing when absent; `failed` when the keyring did not answer.
std::optional<std::string> Lookup(const std::string& folder, const std::string& key, bool& failed) {
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(Schema(), nullptr, &error, "folder", folder.c_str(), "key", key.c_str(),
                                               nullptr);
    // A null value alone is ambiguous: without an error the key is absent, with one the keyring
    // could not be asked.
    failed = error != nullptr;
    if (error) g_error_free(error);
    if (!value) return std::nullopt;
    std::string out = value;
    // The string came from libsecret and needs its own free function, which also wipes the memory.
    // The copy in out must be made before this.
    secret_password_free(value);
    return out;
}

} // namespace

std::unique_ptr<KeyringCredentialStore> KeyringCredentialStore::Open(std::string folder,
                                                                     std::shared_ptr<platform::CredentialStore> file) {
    bool failed = false;
    // The result is ignored and no such item has to exist; only whether the keyring answered
    // counts.
    Lookup(folder, "probe", failed);
    if (failed) return nullptr;
    return std::unique_ptr<KeyringCredentialStore>(new KeyringCredentialStore(std::move(folder), std::move(file)));
}

std::optional<std::string> KeyringCredentialStore::Get(std::string_view key) const {
    // A cached nullopt is a hit as well, so a key known to be absent does not ask the keyring
    // again.
    if (auto found = cache_.find(key); found != cache_.end()) return found->second;
    bool failed = false;
    std::string name(key);
    auto value = Lookup(folder_, name, failed);
    // A failed lookup is not cached; otherwise one outage would make the key look absent from then
    // on.
    if (!failed) cache_[name] = value;
    return value;
}

bool KeyringCredentialStore::Set(std::string_view key, std::string_view value) {
    std::string name(key), text(value);
    std::string label = "Table Stakes " + name;
    GError* error = nullptr;
    gboolean stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(),
                                                 nullptr, &error, "folder", folder_.c_str(), "key", name.c_str(),
                                                 nullptr);
    if (error) g_error_free(error);
    if (!stored) return false;
    cache_[name] = text;
    return true;
}

bool KeyringCredentialStore::Delete(std::string_view key) {
    std::string name(key);
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "folder", folder_.c_str(), "key", name.c_str(), nullptr);
    // The clear call also returns false when nothing matched, so success is judged by the error.
    // Deleting an absent key therefore succeeds.
    bool ok = error == nullptr;
    if (error) g_error_free(error);
    if (ok) cache_[name] = std::nullopt;
    // The file call stands left of && so that it runs even when the keyring failed; the result is
    // true only if both succeeded.
    if (file_) ok = file_->Delete(key) && ok;
    return ok;
}

bool KeyringCredentialStore::Clear() {
    GError* error = nullptr;
    // With the key attribute left out, every item of this folder matches; other folders keep
    // theirs.
    secret_password_clear_sync(Schema(), nullptr, &error, "folder", folder_.c_str(), nullptr);
    bool ok = error == nullptr;
    if (error) g_error_free(error);
    if (ok) cache_.clear();
    if (file_) ok = file_->Clear() && ok;
    return ok;
}

void KeyringCredentialStore::Adopt(std::string_view key) {
    if (!file_) return;
    auto value = file_->Get(key);
    // The file copy goes only after the keyring took the value, so a failed Set cannot lose the
    // secret. A value already in the keyring under this key is replaced.
    if (value && Set(key, *value)) file_->Delete(key);
}

} // namespace desktop
