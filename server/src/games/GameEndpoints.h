#pragma once

/*
 * GameEndpoints: the endpoints every game shares.
 *
 * `history/rounds` answers a dispute from the server's records: the player's
 * last rounds of one game, each with its bets, payouts, result, commitment
 * and (once public) seed. `dev/clock` moves the server's clock forward in
 * development mode only, after which every round runner catches up as after
 * a restart.
 */

#include "http/Reply.h"

namespace gameserver {

class Database;
class Form;
struct ServerContext;

class GameEndpoints {
public:
    static constexpr int kHistoryRounds = 20;

    static Reply HistoryRounds(const ServerContext& server, Database& database, const Form& form);
    static Reply DevClock(const ServerContext& server, Database& database, const Form& form);
};

}  // namespace gameserver
