#include "platform/std/Signature.h"

#ifndef __EMSCRIPTEN__
#include <sodium.h>
#endif

namespace platform {

#ifdef __EMSCRIPTEN__

// The browser build carries no Ed25519 code yet: nothing is said to hold.
bool Signature::Available() { return false; }

bool Signature::Holds(std::string_view, std::string_view, std::string_view) { return false; }

#else

bool Signature::Available() { return true; }

bool Signature::Holds(std::string_view signature, std::string_view message, std::string_view publicKey) {
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES) return false;
    if (sodium_init() < 0) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

#endif

} // namespace platform
