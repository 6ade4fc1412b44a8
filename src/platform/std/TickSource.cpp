/*
 * Reads the current local ticks from the system clock.
 */
#include "platform/std/TickSource.h"

namespace platform {

// Unqualified, the call would find this method and recurse.
int64_t SystemTickSource::NowLocalTicks() const { return platform::NowLocalTicks(); }

} // namespace platform
