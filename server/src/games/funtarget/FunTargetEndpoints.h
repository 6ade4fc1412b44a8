#pragma once

/*
 * FunTargetEndpoints: the Fun Target paths of the client's catalogue.
 *
 *   Funtarget/timer        the server's local time of day, "HH:mm:ss" (POST
 *                          or GET; the body is that text as a JSON string)
 *   Funtarget/show_result  GET: `number` of the latest round whose minute has
 *                          ended, with its `round_id`, `hash` and `seed`
 *   Funtarget/results      `results`: the last ten ended rounds, newest
 *                          first, each `win_number` (and id, hash, seed)
 *   Funtarget/place_bet    "userid", "amount" (whole chips), "number" (0-9):
 *                          taken only while the current round's betting is
 *                          open, debited at once
 *   Funtarget/total_bets   `total_bet_amount`, `total_bet_count`: the
 *                          player's bets in the current round
 *   Funtarget/win_bets     `win_bets`: the player's winnings of the last
 *                          settled round
 *
 * Answers that read results or payouts first bring the rounds up to the
 * clock, so they never trail the round runner. Amounts leave as short
 * decimal text of chips.
 */

#include "http/Reply.h"

namespace gameserver {

class Database;
class Form;
struct ServerContext;

class FunTargetEndpoints {
public:
    static constexpr int kLastResults = 10;
    // The rounds hot and cold numbers are counted over, and how many of each.
    static constexpr int kHotColdRounds = 100;
    static constexpr int kHotColdShown = 2;

    static Reply Timer(const ServerContext& server, Database& database, const Form& form);
    static Reply ShowResult(const ServerContext& server, Database& database, const Form& form);
    static Reply Results(const ServerContext& server, Database& database, const Form& form);
    // Our own: the numbers of the last 100 ended rounds with their counts and
    // the hot and cold ones among them.
    static Reply HotCold(const ServerContext& server, Database& database, const Form& form);
    static Reply PlaceBet(const ServerContext& server, Database& database, const Form& form);
    static Reply TotalBets(const ServerContext& server, Database& database, const Form& form);
    static Reply WinBets(const ServerContext& server, Database& database, const Form& form);
};

}  // namespace gameserver
