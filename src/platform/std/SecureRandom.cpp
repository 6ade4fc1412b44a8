#include "platform/std/SecureRandom.h"

#include <sodium.h>

#include <stdexcept>

namespace platform {

std::string SecureRandom::Bytes(std::size_t count) {
    if (sodium_init() < 0) throw std::runtime_error("the crypto library cannot start");
    std::string bytes(count, '\0');
    randombytes_buf(bytes.data(), bytes.size());
    return bytes;
}

} // namespace platform
