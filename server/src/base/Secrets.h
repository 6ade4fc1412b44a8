#pragma once

/*
 * Secrets: everything the server does with secret material, on libsodium.
 *
 * Passwords are stored as argon2id hash strings; session tokens are random
 * and only their digest is stored, so a copy of the database lets nobody act
 * as a player; one-time codes are random digits, also stored as digests.
 */

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gameserver {

class Secrets {
public:
    // Initialises libsodium once; false if the library cannot run here.
    static bool Initialise();

    static std::optional<std::string> HashPassword(std::string_view password, std::uint64_t opsLimit,
                                                   std::size_t memLimit);
    static bool VerifyPassword(const std::string& hash, std::string_view password);

    // 32 random bytes as 64 lowercase hexadecimal characters.
    static std::string NewToken();
    // A 32-byte keyless digest, as raw bytes, for lookups by secret value.
    static std::string Digest(std::string_view text);
    static std::string RandomDigits(int count);
    // Upper-case letters and digits without look-alikes (no 0/O, 1/I).
    static std::string RandomCode(int count);

    static std::optional<std::string> DecodeBase64(std::string_view text);
    // HMAC-SHA256 of `message` under `key`, as 64 lowercase hexadecimal characters.
    static std::string HmacSha256Hex(std::string_view key, std::string_view message);
    static bool EqualInConstantTime(std::string_view a, std::string_view b);
};

}  // namespace gameserver
