#pragma once
// LocalStoragePreferenceStore: the preference store in the page's
// localStorage, one item per key under a prefix, the value's type kept in
// front of it ("i:", "f:", "s:").

#include "platform/prefs/PreferenceStore.h"

#include <string>

namespace web {

class LocalStoragePreferenceStore final : public platform::PreferenceStore {
public:
    LocalStoragePreferenceStore(std::shared_ptr<platform::CredentialStore> credentials, std::string prefix = "ts.pref.");

    // The stored text of a value, and back (nothing for text of another form).
    static std::string Encode(const platform::PreferenceValue& value);
    static std::optional<platform::PreferenceValue> Decode(std::string_view text);

protected:
    std::optional<platform::PreferenceValue> Read(std::string_view key) const override;
    bool Write(std::string_view key, const platform::PreferenceValue& value) override;
    bool Erase(std::string_view key) override;
    bool EraseAll() override;

private:
    std::string prefix_;
};

} // namespace web
