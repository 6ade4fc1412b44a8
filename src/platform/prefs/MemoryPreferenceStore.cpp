/*
 * Supplies the four storage operations of PreferenceStore from a map, where the variant keeps each
 * value's type; the changing operations always report success.
 */
#include "platform/prefs/MemoryPreferenceStore.h"

#include "platform/prefs/MemoryCredentialStore.h"

namespace platform {

// The base class asserts that it gets a credential store, so a null argument is replaced before it
// is passed on.
MemoryPreferenceStore::MemoryPreferenceStore(std::shared_ptr<CredentialStore> credentials)
    : PreferenceStore(credentials ? std::move(credentials) : std::make_shared<MemoryCredentialStore>()) {}

std::optional<PreferenceValue> MemoryPreferenceStore::Read(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool MemoryPreferenceStore::Write(std::string_view key, const PreferenceValue& value) {
    values_.insert_or_assign(std::string(key), value);
    return true;
}

bool MemoryPreferenceStore::Erase(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        values_.erase(it);
    }
    return true;
}

bool MemoryPreferenceStore::EraseAll() {
    values_.clear();
    return true;
}

} // namespace platform
