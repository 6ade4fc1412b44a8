#pragma once

/*
 * ProtectionEndpoints: the player's own protection settings, for the
 * session's player only.
 *
 * `player/limits` reads the deposit limits, or sets any of `daily`,
 * `weekly`, `monthly` (whole chips, 0 = none); the reply lists each limit
 * with what is used and left, and any increase still waiting with its time.
 * `player/self_exclude` with `period` ("1d", "7d", "30d", "180d") starts or
 * extends a break; without it, it answers the break that runs.
 * `player/session` answers the figures of the reality check: seconds since
 * this session's login and the net result of play (payouts minus stakes)
 * since then, from the ledger.
 */

#include "http/Reply.h"

namespace gameserver {

class Database;
class Form;
struct ServerContext;

class ProtectionEndpoints {
public:
    static Reply Limits(const ServerContext& server, Database& database, const Form& form);
    static Reply SelfExclude(const ServerContext& server, Database& database, const Form& form);
    static Reply Session(const ServerContext& server, Database& database, const Form& form);
};

}  // namespace gameserver
