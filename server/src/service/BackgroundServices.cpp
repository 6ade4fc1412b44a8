#include "service/BackgroundServices.h"

namespace gameserver {

std::vector<std::unique_ptr<BackgroundService>> BackgroundServices::Start(ServerContext&, const std::string&,
                                                                          std::string&)
{
    std::vector<std::unique_ptr<BackgroundService>> services;
    // Areas append their services here, in start order.
    return services;
}

}  // namespace gameserver
