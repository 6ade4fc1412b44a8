#include "base/ServerContext.h"

#include <chrono>

namespace gameserver {

std::int64_t ServerContext::Now() const
{
    if (config.nowSeconds)
        return config.nowSeconds();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace gameserver
