/*
 * Joins base address and path without adding a slash between them.
 */
#include "protection/ProtectionApi.h"

#include "net/GameAPIs.h"

namespace protection {

std::string ProtectionApi::Url(std::string_view path) { return GameAPIs::baseUrl + std::string(path); }

} // namespace protection
