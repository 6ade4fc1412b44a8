#include "platform/std/Rounding.h"

#include <cmath>
#include <limits>

namespace platform {

int32_t RoundToEvenInt32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    double rounded = std::round(value);  // halves away from zero
    if (std::fabs(value - std::trunc(value)) == 0.5) {
        // A tie: step back towards zero when round() landed on an odd number.
        if (std::fmod(rounded, 2.0) != 0) {
            rounded -= std::copysign(1.0, value);
        }
    }
    constexpr double lowest = std::numeric_limits<int32_t>::min();
    constexpr double highest = std::numeric_limits<int32_t>::max();
    if (rounded <= lowest) {
        return std::numeric_limits<int32_t>::min();
    }
    if (rounded >= highest) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(rounded);
}

} // namespace platform
