#pragma once
// PreferenceStore: typed key-value settings that persist between runs (the
// session, balances, sound switches). Values are read and written at once,
// with no caching the caller has to flush.
//
// Every value keeps the type it was written with. A never-written key reads 0,
// 0.0 or empty text, and so does a key read as a type other than the one it
// holds: a key written with SetString reads 0 through GetInt. Writing a key
// with another type replaces the value and its type.
//
// A store is built with the credential store that holds the secrets of the
// same player; DeleteAll clears both, so "delete every key" at logout also
// forgets the password.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

class CredentialStore;

using PreferenceValue = std::variant<int32_t, float, std::string>;

class PreferenceStore {
public:
    explicit PreferenceStore(std::shared_ptr<CredentialStore> credentials);
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;
    virtual ~PreferenceStore() = default;

    int32_t GetInt(std::string_view key) const;
    float GetFloat(std::string_view key) const;
    std::string GetString(std::string_view key) const;
    // Setters return false when the value could not be stored.
    bool SetInt(std::string_view key, int32_t value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    bool DeleteKey(std::string_view key);
    // Deletes every preference and clears the credential store, secrets first.
    bool DeleteAll();

    CredentialStore& Credentials() const { return *credentials_; }

protected:
    virtual std::optional<PreferenceValue> Read(std::string_view key) const = 0;
    virtual bool Write(std::string_view key, const PreferenceValue& value) = 0;
    virtual bool Erase(std::string_view key) = 0;
    virtual bool EraseAll() = 0;

private:
    bool WriteChanged(std::string_view key, const PreferenceValue& value);

    std::shared_ptr<CredentialStore> credentials_;
};

} // namespace platform
