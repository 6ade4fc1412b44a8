/*
 * Judges an address by its text alone, without resolving any name.
 */
#include "net/AddressRules.h"

#include <cctype>
#include <string>

namespace {

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

} // namespace

bool AddressRules::IsLoopbackHost(std::string_view host) {
    std::string lower;
    for (char c : host) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (lower == "localhost" || lower == "[::1]" || lower == "::1") return true;
    // 127.a.b.c, digits and dots only.
    if (lower.rfind("127.", 0) != 0) return false;
    int dots = 0;
    for (char c : lower) {
        if (c == '.') ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    // "127.1" has one dot and is refused.
    return dots == 3;
}

bool AddressRules::IsPrivateChannel(std::string_view url) {
    if (StartsWithNoCase(url, "https://")) return url.size() > 8;
    if (!StartsWithNoCase(url, "http://")) return false;
    std::string_view authority = url.substr(7);
    // Cut before the "@" search, since a path or query may hold an "@" of its own.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // "user@host": the host is what follows the last "@".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    // A bracketed host keeps its colons up to "]". Without a "]", npos + 1 wraps to 0 and the
    // empty host is refused.
    if (!host.empty() && host.front() == '[') host = host.substr(0, host.find(']') + 1);
    else host = host.substr(0, host.find(':'));
    return IsLoopbackHost(host);
}
