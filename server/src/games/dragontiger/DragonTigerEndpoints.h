#pragma once

/*
 * DragonTigerEndpoints: the table's clock, results, cards and bets.
 *
 * Every endpoint first catches the rounds up to the server's clock, so what
 * it answers is current even if the runner has not woken yet. A bet is
 * accepted only while the server's own clock is in Betting (5 s to 20 s into
 * the round), whatever the client believes.
 */

#include "http/Reply.h"

namespace gameserver {

class Database;
class Form;
struct ServerContext;

class DragonTigerEndpoints {
public:
    // How many previous results the strip is sent (it has 10 slots and
    // needs one more).
    static constexpr int kPreviousResults = 20;
    // The rounds the road boards show.
    static constexpr int kRoadRounds = 72;

    static Reply Timer(const ServerContext& server, Database& database, const Form& form);
    static Reply Results(const ServerContext& server, Database& database, const Form& form);
    static Reply ShowCard(const ServerContext& server, Database& database, const Form& form);
    static Reply PlaceBet(const ServerContext& server, Database& database, const Form& form);
    // Our own: takes back one of the player's bets while betting is open.
    static Reply CancelBet(const ServerContext& server, Database& database, const Form& form);
    // Our own: the last 72 results, oldest first, with their round ids and
    // the Dragon, Tiger and Tie counts among them.
    static Reply Road(const ServerContext& server, Database& database, const Form& form);
    static Reply UpdatePeriod(const ServerContext& server, Database& database, const Form& form);
    // Our own: the current round's id, phase and commitment.
    static Reply CurrentRound(const ServerContext& server, Database& database, const Form& form);
};

}  // namespace gameserver
