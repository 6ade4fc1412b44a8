#include "platform/std/Random.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <random>

namespace platform {
namespace {

uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

} // namespace

Random::Random() {
    uint64_t seed = 0;
    try {
        std::random_device device;
        seed = static_cast<uint64_t>(device()) << 32 | device();
    } catch (...) {
        // No entropy source: the clock still gives distinct runs.
        seed = static_cast<uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
    }
    Seed(seed);
}

Random::Random(uint64_t seed) { Seed(seed); }

void Random::Seed(uint64_t seed) {
    // splitmix64 never yields four zero words, the one state xoshiro cannot leave.
    for (auto& word : state_) {
        word = SplitMix64(seed);
    }
}

uint64_t Random::NextUInt64() {
    uint64_t result = std::rotl(state_[1] * 5, 7) * 9;
    uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = std::rotl(state_[3], 45);
    return result;
}

uint64_t Random::Below(uint64_t bound) {
    if (bound == 0) {
        return 0;
    }
    // 2^64 mod bound: the draws below it are the surplus that would bias r % bound.
    uint64_t threshold = (0 - bound) % bound;
    for (;;) {
        uint64_t r = NextUInt64();
        if (r >= threshold) {
            return r % bound;
        }
    }
}

int Random::Next(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<int64_t>(Below(span)));
}

int Random::Next(int maxExclusive) { return Next(0, maxExclusive); }

int Random::Range(int minInclusive, int maxExclusive) { return Next(minInclusive, maxExclusive); }

float Random::Value() {
    // 2^24 + 1 equally likely steps: every step is an exact float and both 0
    // and 1 are among them.
    constexpr uint64_t steps = uint64_t{1} << 24;
    return static_cast<float>(Below(steps + 1)) / static_cast<float>(steps);
}

float Random::Range(float minInclusive, float maxInclusive) {
    float t = Value();
    // lerp is exact at both ends and monotonic in between; the clamp keeps
    // rounding from stepping outside.
    float r = std::lerp(minInclusive, maxInclusive, t);
    return std::clamp(r, std::min(minInclusive, maxInclusive), std::max(minInclusive, maxInclusive));
}

double Random::NextDouble() { return static_cast<double>(NextUInt64() >> 11) * 0x1.0p-53; }

} // namespace platform
