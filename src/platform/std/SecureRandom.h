#pragma once
// SecureRandom: bytes from the system's cryptographic source (libsodium),
// for values another party must not guess, such as a player's client seed.

#include <cstddef>
#include <string>

namespace platform {

class SecureRandom {
public:
    static std::string Bytes(std::size_t count);
};

} // namespace platform
