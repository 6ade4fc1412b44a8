#pragma once

/*
 * LoginThrottle: failed logins make the next attempts wait.
 *
 * Failures are counted per phone and per client address. Once a count reaches
 * its allowance (the setting for a phone, four times that for an address,
 * which many players may share), every further failure sets a wait that
 * starts at the first wait and doubles up to the longest. During a wait every
 * attempt is refused before the password is looked at, the right one too. A
 * successful login clears the phone's count; counts untouched for a day start
 * again from zero.
 */

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gameserver {

class Database;
struct ServerConfig;

class LoginThrottle {
public:
    static constexpr int kAddressAllowanceFactor = 4;

    // Seconds left to wait before `phone` may be tried from `peer` (0: now);
    // nothing on a database fault.
    static std::optional<std::int64_t> WaitFor(Database& database, std::string_view phone, std::string_view peer,
                                               std::int64_t now);
    static bool RecordFailure(Database& database, const ServerConfig& config, std::string_view phone,
                              std::string_view peer, std::int64_t now);
    static bool RecordSuccess(Database& database, std::string_view phone);

    static std::string WaitMessage(std::int64_t seconds);
};

}  // namespace gameserver
