#pragma once

/*
 * Tournaments: registration, scores, ranking and payout of the tournaments
 * in the table `tournaments` (times in seconds of the server's clock, money
 * in hundredths).
 *
 * Registration is open until the start: it debits the entry fee from the
 * wallet once per player (the entry row is unique per tournament and player)
 * and the entry's id is the ticket. A player's score is the net winnings
 * (payouts minus stakes) of their settled bets in the tournament's game that
 * were placed between its start and its end. At the start a tournament with
 * fewer than its minimum of players is cancelled and every fee refunded; once
 * it has ended and its bets are settled the players are ranked (score, then
 * who registered first) and the rewards of `tournament_rewards` credited. Both
 * happen in one transaction that first moves the tournament out of 'open', so
 * they happen once however many callers catch up.
 */

#include <cstdint>
#include <optional>

namespace gameserver {

class Database;
class Form;
class Reply;
struct ServerContext;

class Tournaments {
public:
    // Cancels or settles every tournament that is due; false on database trouble.
    static bool CatchUp(const ServerContext& server, Database& database);
    // The next time (seconds) at which a stored tournament starts or ends.
    static std::optional<std::int64_t> NextEvent(const ServerContext& server, Database& database);

    static Reply Current(const ServerContext& server, Database& database, const Form& form);
    static Reply Ranking(const ServerContext& server, Database& database, const Form& form);
    static Reply Details(const ServerContext& server, Database& database, const Form& form);
    static Reply Rewards(const ServerContext& server, Database& database, const Form& form);
    static Reply Register(const ServerContext& server, Database& database, const Form& form);
    static Reply MyTickets(const ServerContext& server, Database& database, const Form& form);
    static Reply MyTournaments(const ServerContext& server, Database& database, const Form& form);
};

}  // namespace gameserver
