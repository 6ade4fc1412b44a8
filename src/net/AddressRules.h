#pragma once
// AddressRules: which addresses may carry a player's secrets. Over plain
// http anyone on the way reads them, so only https qualifies, or http to this
// machine (127.0.0.0/8, ::1, localhost), which never leaves it.

#include <string_view>

class AddressRules {
public:
    static bool IsLoopbackHost(std::string_view host);
    // An https address, or an http one whose host is loopback.
    static bool IsPrivateChannel(std::string_view url);
};
