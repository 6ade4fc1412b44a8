#include "base/ServerContext.h"

#include "base/SessionListener.h"

namespace gameserver {

std::int64_t ServerContext::Now() const
{
    std::int64_t milliseconds = clock->NowMilliseconds();
    return milliseconds >= 0 ? milliseconds / 1000 : -((-milliseconds + 999) / 1000);
}

void ServerContext::SessionsChanged(std::int64_t userId) const
{
    if (sessionListener)
        sessionListener->SessionsChanged(userId);
}

}  // namespace gameserver
