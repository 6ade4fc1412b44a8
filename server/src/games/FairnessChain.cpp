/*
 * Builds a SHA-256 chain downwards from a secret and finds any link of it again. The constructor
 * walks the whole chain once, keeping sparse checkpoints and the head; Seed then rehashes from the
 * nearest kept link above. Nothing changes after construction.
 */
#include "games/FairnessChain.h"

#include <sodium.h>

#include <array>

namespace gameserver {

namespace {

void Hash(const unsigned char* in, unsigned char* out)
{
    crypto_hash_sha256(out, in, crypto_hash_sha256_BYTES);
}

}  // namespace

std::string FairnessChain::Link(std::string_view seed)
{
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(seed.data()), seed.size());
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

FairnessChain::FairnessChain(std::string_view secret, std::int64_t length) : length(length), top(secret)
{
    // A length of 2500 gives three slots, for s_0, s_1000 and s_2000; s_2500 is held only in
    // `top`. The length must not be negative, since the loop below ends only at i == 0.
    checkpoints.resize(static_cast<std::size_t>(length / kCheckpointEvery + 1));
    std::array<unsigned char, crypto_hash_sha256_BYTES> link{};
    std::array<unsigned char, crypto_hash_sha256_BYTES> next{};
    secret.copy(reinterpret_cast<char*>(link.data()), link.size());
    for (std::int64_t i = length;; --i) {
        if (i % kCheckpointEvery == 0)
            checkpoints[static_cast<std::size_t>(i / kCheckpointEvery)].assign(
                reinterpret_cast<const char*>(link.data()), link.size());
        if (i == 0)
            break;
        Hash(link.data(), next.data());
        link = next;
    }
    head = checkpoints.front();
}

std::string FairnessChain::Seed(std::int64_t i, std::int64_t* hashes) const
{
    if (hashes)
        *hashes = 0;
    if (i < 0 || i > length)
        return {};
    // The nearest kept link at or above i: a checkpoint, or s_N itself.
    std::int64_t from = (i + kCheckpointEvery - 1) / kCheckpointEvery * kCheckpointEvery;
    // Hashing only leads downwards, so the start must be at or above i. With length 2500, i = 1001
    // starts at s_2000 and takes 999 hashes; i = 2001 rounds up to 3000, past the end, so it
    // starts at `top` and takes 499.
    std::string link = from > length ? top : checkpoints[static_cast<std::size_t>(from / kCheckpointEvery)];
    if (from > length)
        from = length;
    std::array<unsigned char, crypto_hash_sha256_BYTES> value{};
    std::array<unsigned char, crypto_hash_sha256_BYTES> next{};
    link.copy(reinterpret_cast<char*>(value.data()), value.size());
    for (std::int64_t at = from; at > i; --at) {
        Hash(value.data(), next.data());
        value = next;
        if (hashes)
            ++*hashes;
    }
    return std::string(reinterpret_cast<const char*>(value.data()), value.size());
}

}  // namespace gameserver
