/*
 * Wraps libsodium for password hashing, random tokens and codes, digests, message authentication
 * and comparison. Initialise has to succeed before the other methods are used. The methods share
 * no state of their own, and failures come back as an empty optional or false.
 */
#include "base/Secrets.h"

#include <sodium.h>

#include <vector>

namespace gameserver {

// sodium_init returns 1 when the library is already initialised, so a repeated call also succeeds.
bool Secrets::Initialise() { return sodium_init() >= 0; }

std::optional<std::string> Secrets::HashPassword(std::string_view password, std::uint64_t opsLimit,
                                                 std::size_t memLimit)
{
    char hash[crypto_pwhash_STRBYTES];
    // libsodium refuses limits below its minimum, so smaller settings are raised instead of making
    // the hash fail.
    if (opsLimit < crypto_pwhash_OPSLIMIT_MIN)
        opsLimit = crypto_pwhash_OPSLIMIT_MIN;
    if (memLimit < crypto_pwhash_MEMLIMIT_MIN)
        memLimit = crypto_pwhash_MEMLIMIT_MIN;
    // This fails mostly when the memory asked for cannot be allocated, so callers must handle an
    // empty result.
    if (crypto_pwhash_str(hash, password.data(), password.size(), opsLimit, memLimit) != 0)
        return std::nullopt;
    return std::string(hash);
}

bool Secrets::VerifyPassword(const std::string& hash, std::string_view password)
{
    // The hash string carries its own salt and limits, so older hashes still verify after the
    // limits are changed.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string Secrets::NewToken()
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return std::string(hex, sizeof bytes * 2);
}

std::string Secrets::Digest(std::string_view text)
{
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       nullptr, 0);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string Secrets::RandomDigits(int count)
{
    std::string digits;
    for (int i = 0; i < count; ++i)
        digits.push_back(static_cast<char>('0' + randombytes_uniform(10)));
    return digits;
}

std::string Secrets::RandomCode(int count)
{
    // The 32 characters give 5 random bits apiece, so a code of 8 has 40 bits.
    static constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string code;
    for (int i = 0; i < count; ++i)
        code.push_back(alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))]);
    return code;
}

std::optional<std::string> Secrets::DecodeBase64(std::string_view text)
{
    // Four characters make at most three bytes, and the extra 3 cover a partial group: 10
    // characters get 9 bytes.
    std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at a bad character and still reports success, so the
    // end must be compared with the end of the text.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0
        || end != text.data() + text.size())
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(bytes.data()), length);
}

std::string Secrets::HmacSha256Hex(std::string_view key, std::string_view message)
{
    // The multi-part calls accept a key of any length, while the one-shot call expects exactly 32
    // bytes.
    unsigned char digest[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    crypto_auth_hmacsha256_final(&state, digest);
    sodium_memzero(&state, sizeof state);
    char hex[2 * sizeof digest + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

bool Secrets::EqualInConstantTime(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // An empty view may hold a null pointer, so it is settled before the comparison.
    return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace gameserver
