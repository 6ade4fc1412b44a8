/*
 * Checks detached Ed25519 signatures with libsodium; Check wraps the immediate answer of Holds in
 * a task and never yields Unavailable here.
 */
#include "platform/std/Signature.h"

#include <sodium.h>

namespace platform {

bool Signature::Available() { return true; }

bool Signature::Holds(std::string_view signature, std::string_view message, std::string_view publicKey) {
    // The verify call takes no length for the signature or the key, so a shorter string would be
    // read past its end.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES) return false;
    if (sodium_init() < 0) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

Task<SignatureCheck> Signature::Check(std::string signature, std::string message, std::string publicKey) {
    co_return Holds(signature, message, publicKey) ? SignatureCheck::Holds : SignatureCheck::DoesNotHold;
}

} // namespace platform
