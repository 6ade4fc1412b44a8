/*
 * Routes one key, the token's, to browser storage and keeps the others in a map that ends with
 * this object. The key comparison in Get, Set and Delete has to stay the same, or a secret could
 * be written to one place and looked up in the other.
 */
#include "backend/web/TokenOnlyCredentialStore.h"

#include "backend/web/BrowserStorage.h"

namespace web {

TokenOnlyCredentialStore::TokenOnlyCredentialStore(std::string tokenKey, std::string storageKey)
    : tokenKey_(std::move(tokenKey)), storageKey_(std::move(storageKey)) {}

std::optional<std::string> TokenOnlyCredentialStore::Get(std::string_view key) const {
    if (key == tokenKey_) return storage::Get(storageKey_);
    auto it = memory_.find(key);
    if (it == memory_.end()) return std::nullopt;
    return it->second;
}

bool TokenOnlyCredentialStore::Set(std::string_view key, std::string_view value) {
    if (key == tokenKey_) return storage::Set(storageKey_, value);
    memory_[std::string(key)] = std::string(value);
    return true;
}

bool TokenOnlyCredentialStore::Delete(std::string_view key) {
    if (key == tokenKey_) return storage::Remove(storageKey_);
    if (auto it = memory_.find(key); it != memory_.end()) memory_.erase(it);
    return true;
}

// Empties both places; the result tells of the storage removal alone.
bool TokenOnlyCredentialStore::Clear() {
    memory_.clear();
    return storage::Remove(storageKey_);
}

} // namespace web
