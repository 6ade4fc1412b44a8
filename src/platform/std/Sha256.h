#pragma once
// Sha256: SHA-256 and HMAC-SHA256 from libsodium, for checking the server's
// round commitments and recomputing results from published seeds.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Sha256 {
public:
    using Digest = std::array<uint8_t, 32>;

    static Digest Of(std::string_view bytes);
    static Digest Hmac(std::string_view key, std::string_view message);
    // SHA-256 applied `times` times to the 32 bytes of `start` (seed chains).
    static Digest Repeated(const Digest& start, int64_t times);

    // Lowercase hexadecimal.
    static std::string Hex(const Digest& digest);
    // The bytes of an even-length hexadecimal text; nothing for other text.
    static std::optional<std::string> FromHex(std::string_view hex);
};

} // namespace platform
