#pragma once
// Percent-encoding for query strings and URL-encoded form bodies: every byte
// except the unreserved ASCII letters, digits and "-._~" becomes %XX, so
// spaces are %20 and "+", "&", "=" and UTF-8 bytes survive any decoder.

#include <string>
#include <string_view>

namespace platform {

std::string UrlEncode(std::string_view text);

} // namespace platform
