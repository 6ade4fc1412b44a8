#pragma once

/*
 * FairnessChain: the hash chain that fixes every seed of an epoch ahead.
 *
 * From a secret s_N the chain is s_{i-1} = SHA-256(s_i) down to its head
 * s_0, which is published (signed) before the epoch's first round. The
 * epoch's j-th round (j = 1, 2, ...) uses s_j, so its commitment SHA-256(s_j)
 * is s_{j-1}: the seed of the round before it, and the head for the first.
 * Anyone holding a revealed seed hashes it j times to reach the head.
 *
 * Only every kCheckpointEvery-th link is kept, so finding a seed costs fewer
 * than kCheckpointEvery hashes from the nearest checkpoint above it.
 */

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gameserver {

class FairnessChain {
public:
    static constexpr std::int64_t kCheckpointEvery = 1000;

    // Builds the chain of `length` links below the 32-byte `secret` (s_N).
    FairnessChain(std::string_view secret, std::int64_t length);

    std::int64_t Length() const { return length; }
    // s_0, raw bytes.
    const std::string& Head() const { return head; }
    // s_i for 0 <= i <= Length(), raw bytes; `hashes` (when given) counts
    // the SHA-256 calls it took.
    std::string Seed(std::int64_t i, std::int64_t* hashes = nullptr) const;

    // One link: SHA-256 of the raw bytes.
    static std::string Link(std::string_view seed);

private:
    std::int64_t length;
    std::string head;
    // checkpoints[c] = s_{c × kCheckpointEvery}; the last one is s_N when N
    // is not a multiple.
    std::vector<std::string> checkpoints;
    std::string top;
};

}  // namespace gameserver
