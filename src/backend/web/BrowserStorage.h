#pragma once
// BrowserStorage: the page's localStorage as plain calls (text keys and
// values). Without storage (private mode, blocked), reads find nothing and
// writes return false.

#include <optional>
#include <string>
#include <string_view>

namespace web::storage {

std::optional<std::string> Get(std::string_view key);
bool Set(std::string_view key, std::string_view value);
bool Remove(std::string_view key);
// Removes every key that starts with prefix.
bool RemovePrefix(std::string_view prefix);

} // namespace web::storage
