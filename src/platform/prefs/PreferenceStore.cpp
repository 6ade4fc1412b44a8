/*
 * Puts typed getters and setters on top of the four storage operations that a derived store
 * implements. Getters call Read and fall back to zero or empty text when the key is absent or
 * holds another type; setters go through WriteChanged, which skips writes that change nothing.
 * Secrets stay in the credential store, which DeleteAll clears too.
 */
#include "platform/prefs/PreferenceStore.h"

#include "platform/prefs/CredentialStore.h"

#include <cassert>

namespace platform {

PreferenceStore::PreferenceStore(std::shared_ptr<CredentialStore> credentials)
    : credentials_(std::move(credentials)) {
    assert(credentials_ && "build the preference store with the credential store of the same data folder");
}

int32_t PreferenceStore::GetInt(std::string_view key) const {
    std::optional<PreferenceValue> value = Read(key);
    const int32_t* i = value ? std::get_if<int32_t>(&*value) : nullptr;
    return i ? *i : 0;
}

float PreferenceStore::GetFloat(std::string_view key) const {
    std::optional<PreferenceValue> value = Read(key);
    const float* f = value ? std::get_if<float>(&*value) : nullptr;
    return f ? *f : 0.0f;
}

// Read returned a copy held in this function, so its text can be moved out.
std::string PreferenceStore::GetString(std::string_view key) const {
    std::optional<PreferenceValue> value = Read(key);
    std::string* s = value ? std::get_if<std::string>(&*value) : nullptr;
    return s ? std::move(*s) : std::string();
}

bool PreferenceStore::SetInt(std::string_view key, int32_t value) { return WriteChanged(key, PreferenceValue(value)); }

bool PreferenceStore::SetFloat(std::string_view key, float value) { return WriteChanged(key, PreferenceValue(value)); }

bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
    return WriteChanged(key, PreferenceValue(std::string(value)));
}

bool PreferenceStore::WriteChanged(std::string_view key, const PreferenceValue& value) {
    // Balances are stored again on every reload, mostly unchanged: a read is
    // far cheaper than a committed write.
    std::optional<PreferenceValue> current = Read(key);
    // Variants are equal only if their types match as well: a stored integer 1 differs from 1.0f,
    // so the type change is written.
    if (current && *current == value) return true;
    return Write(key, value);
}

bool PreferenceStore::HasKey(std::string_view key) const {
    return Read(key).has_value();
}

bool PreferenceStore::DeleteKey(std::string_view key) {
    return Erase(key);
}

// Both results are taken before they are combined, so a failure to clear the secrets does not keep
// the preferences from being erased.
bool PreferenceStore::DeleteAll() {
    bool secretsCleared = credentials_->Clear();
    bool valuesCleared = EraseAll();
    return secretsCleared && valuesCleared;
}

} // namespace platform
