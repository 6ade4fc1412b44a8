#pragma once
// Rounding: conversions from floating point to integers that the wallet and
// the game screens rely on. Balances arrive as decimal texts, are read as
// floats and stored as whole numbers with halves sent to the even neighbour.

#include <cstdint>

namespace platform {

// Nearest int32, halves to the even neighbour: 12.5 -> 12, 13.5 -> 14,
// -2.5 -> -2, 12.49 -> 12. Independent of the floating-point rounding mode.
// Values beyond the int32 range saturate at its ends and NaN gives 0, so a
// malformed balance cannot turn into undefined behaviour.
int32_t RoundToEvenInt32(double value);

} // namespace platform
