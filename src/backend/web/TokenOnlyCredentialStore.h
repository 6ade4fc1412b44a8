#pragma once
// TokenOnlyCredentialStore: the browser's credential store. Only the session
// token is kept (in localStorage, so a reload stays logged in); every other
// secret, the password above all, lives in memory for this page only and is
// never written to the browser.

#include "platform/prefs/CredentialStore.h"

#include <map>
#include <string>

namespace web {

class TokenOnlyCredentialStore final : public platform::CredentialStore {
public:
    TokenOnlyCredentialStore(std::string tokenKey, std::string storageKey = "ts.session");

    std::optional<std::string> Get(std::string_view key) const override;
    bool Set(std::string_view key, std::string_view value) override;
    bool Delete(std::string_view key) override;
    bool Clear() override;

private:
    std::string tokenKey_, storageKey_;
    std::map<std::string, std::string, std::less<>> memory_;
};

} // namespace web
