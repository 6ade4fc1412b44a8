/*
 * Serves secrets from a map; while failWrites_ is set, Set, Delete and Clear return false before
 * touching it, so the old contents stay readable.
 */
#include "platform/prefs/MemoryCredentialStore.h"

namespace platform {

std::optional<std::string> MemoryCredentialStore::Get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool MemoryCredentialStore::Set(std::string_view key, std::string_view value) {
    if (failWrites_) {
        return false;
    }
    values_.insert_or_assign(std::string(key), std::string(value));
    return true;
}

// The failure switch is tested before the lookup, so even deleting an absent key fails while it is
// on; otherwise that succeeds.
bool MemoryCredentialStore::Delete(std::string_view key) {
    if (failWrites_) {
        return false;
    }
    auto it = values_.find(key);
    if (it != values_.end()) {
        values_.erase(it);
    }
    return true;
}

bool MemoryCredentialStore::Clear() {
    if (failWrites_) {
        return false;
    }
    values_.clear();
    return true;
}

} // namespace platform
