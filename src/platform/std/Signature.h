#pragma once
// Signature: Ed25519 signature checks, for records the server signs and the
// client checks against a public key it carries. The desktop checks them
// itself (libsodium), at once; the browser hands them to Web Crypto, whose
// answer comes on a later frame, and says when it cannot check them at all.

#include "platform/Task.h"

#include <string>
#include <string_view>

namespace platform {

enum class SignatureCheck { Holds, DoesNotHold, Unavailable };

class Signature {
public:
    // True when `signature` (64 raw bytes) signs `message` under `publicKey`
    // (32 raw bytes); false for anything else, and where Available() is false.
    static bool Holds(std::string_view signature, std::string_view message, std::string_view publicKey);
    // False where this build cannot check a signature at once (the browser:
    // there only Check answers).
    static bool Available();
    // The check as a task; Unavailable where nothing here can check it.
    static Task<SignatureCheck> Check(std::string signature, std::string message, std::string publicKey);
};

} // namespace platform
