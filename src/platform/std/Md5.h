#pragma once
// Md5: the MD5 message digest (RFC 1321). The client derives its device id
// from it; it is an identifier here, not a security measure.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class Md5 {
public:
    using Digest = std::array<uint8_t, 16>;

    void Update(std::string_view bytes);
    // Pads and returns the digest; the object is spent afterwards.
    Digest Finish();

    static Digest Of(std::string_view bytes);

private:
    void Block(const uint8_t* block);

    std::array<uint32_t, 4> state_{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    std::array<uint8_t, 64> buffer_{};
    uint64_t length_ = 0;  // bytes taken so far
};

// Lowercase hexadecimal, 32 characters.
std::string Md5Hex(std::string_view bytes);

} // namespace platform
