#pragma once
// CredentialStore: where secrets (the player's password, the session token)
// live, apart from the ordinary preferences so they can be protected more
// strictly. Implementations never log or print values.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    virtual std::optional<std::string> Get(std::string_view key) const = 0;
    // Each call returns false when the change could not be made durable; the
    // store then keeps its previous contents.
    virtual bool Set(std::string_view key, std::string_view value) = 0;
    virtual bool Delete(std::string_view key) = 0;
    virtual bool Clear() = 0;
    // Whether a password may be kept here. A plain file may hold a session
    // token, which a logout or a password change ends, but no password.
    virtual bool KeepsPasswords() const { return true; }
    // A value for this run only: a store that keeps no passwords holds it in
    // memory and never writes it; Delete and Clear drop it like the others.
    virtual bool SetForThisRun(std::string_view key, std::string_view value) { return Set(key, value); }
};

} // namespace platform
