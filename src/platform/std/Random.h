#pragma once
// Random: the engine's seedable pseudo-random generator (xoshiro256**, seeded
// through splitmix64). Games draw card positions, decorative rates and chip
// spots from it; tests seed it so a run repeats exactly. Not for secrets.
//
// Bounds, as the game code expects them:
//   Range(int min, int max)      min <= r < max; min when max <= min
//   Range(float min, float max)  min <= r <= max (either order of the ends)
//   Value()                      0 <= r <= 1
//   Next(int max)                0 <= r < max; 0 when max <= 0
//   Next(int min, int max)       min <= r < max; min when max <= min
//   NextDouble()                 0 <= r < 1
// Integer draws are exactly uniform: a raw draw that would favour some
// results (the modulo remainder) is thrown away and drawn again.

#include <array>
#include <cstdint>

namespace platform {

class Random {
public:
    // Seeded from std::random_device.
    Random();
    explicit Random(uint64_t seed);

    int Range(int minInclusive, int maxExclusive);
    float Range(float minInclusive, float maxInclusive);
    float Value();
    int Next(int maxExclusive);
    int Next(int minInclusive, int maxExclusive);
    double NextDouble();

    uint64_t NextUInt64();
    // 0 <= r < bound, uniform; 0 when bound is 0.
    uint64_t Below(uint64_t bound);

private:
    void Seed(uint64_t seed);

    std::array<uint64_t, 4> state_{};
};

} // namespace platform
