#pragma once
// Guid: 128-bit identifiers in the usual 8-4-4-4-12 lowercase hexadecimal
// text. New ones are random (RFC 4122 version 4) and drawn from a Random, so a
// seeded test sees the same ids every run. The default value is all zero bits,
// the "no id yet" that the payment screens show before the first one is made.

#include "platform/std/Random.h"

#include <array>
#include <cstdint>
#include <string>

namespace platform {

class Guid {
public:
    Guid() = default;

    static Guid NewGuid(Random& random);

    // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", bytes in order, lowercase.
    std::string ToString() const;
    bool IsEmpty() const;
    const std::array<uint8_t, 16>& Bytes() const { return bytes_; }

    bool operator==(const Guid&) const = default;

private:
    std::array<uint8_t, 16> bytes_{};
};

// The text of a new version-4 GUID: "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"
// with y one of 8, 9, a, b.
std::string NewGuid(Random& random);

} // namespace platform
