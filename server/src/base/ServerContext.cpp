#include "base/ServerContext.h"

namespace gameserver {

std::int64_t ServerContext::Now() const
{
    std::int64_t milliseconds = clock->NowMilliseconds();
    return milliseconds >= 0 ? milliseconds / 1000 : -((-milliseconds + 999) / 1000);
}

}  // namespace gameserver
