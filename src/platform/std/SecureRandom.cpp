/*
 * Fills a string of the requested length with random bytes, from getentropy in the browser build
 * and from libsodium elsewhere, and throws rather than return bytes it could not draw.
 */
#include "platform/std/SecureRandom.h"

#ifdef __EMSCRIPTEN__
#include <unistd.h>
#else
#include <sodium.h>
#endif

#include <algorithm>
#include <stdexcept>

namespace platform {

std::string SecureRandom::Bytes(std::size_t count) {
    std::string bytes(count, '\0');
#ifdef __EMSCRIPTEN__
    // The browser's crypto.getRandomValues, at most 256 bytes a call.
    for (std::size_t done = 0; done < count;) {
        // A count of 600 is drawn as 256, 256 and 88.
        std::size_t part = std::min<std::size_t>(256, count - done);
        if (getentropy(bytes.data() + done, part) != 0) throw std::runtime_error("the browser gives no random bytes");
        done += part;
    }
#else
    if (sodium_init() < 0) throw std::runtime_error("the crypto library cannot start");
    randombytes_buf(bytes.data(), bytes.size());
#endif
    return bytes;
}

} // namespace platform
