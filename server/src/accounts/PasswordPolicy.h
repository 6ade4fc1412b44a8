#pragma once

/*
 * PasswordPolicy: which new passwords a player may choose.
 *
 * At least the configured length, and not one that the system's password
 * checker (libpwquality with the cracklib dictionary) finds too easy to guess:
 * dictionary words, sequences, repeated characters.
 */

#include <optional>
#include <string>
#include <string_view>

namespace gameserver {

struct ServerConfig;

class PasswordPolicy {
public:
    // The refusal message, or nothing when the password may be used.
    static std::optional<std::string> Refusal(const ServerConfig& config, std::string_view password);
};

}  // namespace gameserver
