#include "gameserver/PlayAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace gameserver {

std::vector<std::string> PlayAddresses(const std::string& host, std::uint16_t port)
{
    std::string tail = ":" + std::to_string(port) + "/play/";
    bool everywhere = host == "0.0.0.0" || host == "::";
    std::vector<std::string> addresses{"http://" + (everywhere ? std::string("127.0.0.1") : host) + tail};
    if (!everywhere)
        return addresses;
    ifaddrs* list = nullptr;
    // On failure the loopback URL is still returned, so the result is never empty.
    if (getifaddrs(&list) != 0)
        return addresses;
    for (ifaddrs* item = list; item; item = item->ifa_next) {
        // An interface can have no address, so the null test must come before the family is read.
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET || (item->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(item->ifa_addr)->sin_addr, text, sizeof text);
        addresses.push_back(std::string("http://") + text + tail);
    }
    freeifaddrs(list);
    return addresses;
}

}  // namespace gameserver
