#pragma once

// The addresses of the browser client of a server listening on `host` and
// `port`: the loopback one first, then, when it listens on every address,
// one per network interface (the ones a phone on the same network opens).

#include <cstdint>
#include <string>
#include <vector>

namespace gameserver {

std::vector<std::string> PlayAddresses(const std::string& host, std::uint16_t port);

}  // namespace gameserver
