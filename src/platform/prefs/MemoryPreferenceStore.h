#pragma once
// MemoryPreferenceStore: the preference store's rules without a disk, for
// unit tests and the headless backend. It starts empty on every run.

#include "platform/prefs/PreferenceStore.h"

#include <map>

namespace platform {

class MemoryPreferenceStore final : public PreferenceStore {
public:
    // With no credential store given, it makes its own in-memory one.
    explicit MemoryPreferenceStore(std::shared_ptr<CredentialStore> credentials = nullptr);

    size_t Count() const { return values_.size(); }

protected:
    std::optional<PreferenceValue> Read(std::string_view key) const override;
    bool Write(std::string_view key, const PreferenceValue& value) override;
    bool Erase(std::string_view key) override;
    bool EraseAll() override;

private:
    std::map<std::string, PreferenceValue, std::less<>> values_;
};

} // namespace platform
