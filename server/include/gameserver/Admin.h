#pragma once

/*
 * Admin: the operator's commands of the gameserver binary, run against the
 * database of a configuration (the server may be running meanwhile):
 *
 *   admin deposits list [all]          pending deposits (all: every state)
 *   admin deposits approve ID [NOTE]   credits the deposit once
 *   admin deposits reject ID [NOTE]
 *   admin withdrawals list [all]
 *   admin withdrawals paid ID [NOTE]   the payout was sent
 *   admin withdrawals reject ID [NOTE] the held amount goes back
 *
 * Each decision writes a ledger row with the note. Returns the exit code:
 * 0 done, 1 refused or failed, 2 bad usage.
 */

#include <cstdio>
#include <string>
#include <vector>

#include "gameserver/ServerConfig.h"

namespace gameserver {

int RunAdmin(const ServerConfig& config, const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace gameserver
