#pragma once
// MemoryCredentialStore: a credential store that keeps secrets in memory only,
// for unit tests and the headless backend. Set can be made to fail, so tests
// can check what callers do when a secret cannot be stored.

#include "platform/prefs/CredentialStore.h"

#include <map>

namespace platform {

class MemoryCredentialStore final : public CredentialStore {
public:
    std::optional<std::string> Get(std::string_view key) const override;
    bool Set(std::string_view key, std::string_view value) override;
    bool Delete(std::string_view key) override;
    bool Clear() override;

    size_t Count() const { return values_.size(); }
    void SetFailWrites(bool fail) { failWrites_ = fail; }

private:
    std::map<std::string, std::string, std::less<>> values_;
    bool failWrites_ = false;
};

} // namespace platform
