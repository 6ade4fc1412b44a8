#pragma once
// Base64: the standard alphabet with "=" padding (RFC 4648, section 4), for
// the Basic credential of the login request. Encoding only; the client never
// reads Base64 from anywhere.

#include <string>
#include <string_view>

class Base64 {
public:
    static std::string Encode(std::string_view bytes);
};
