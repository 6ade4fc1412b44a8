#pragma once
// Signature: Ed25519 signature checks (libsodium), for records the server
// signs and the client checks against a public key it carries.

#include <string_view>

namespace platform {

class Signature {
public:
    // True when `signature` (64 raw bytes) signs `message` under `publicKey`
    // (32 raw bytes); false for anything else.
    static bool Holds(std::string_view signature, std::string_view message, std::string_view publicKey);
    // False where this build cannot check signatures (the browser build).
    static bool Available();
};

} // namespace platform
