#pragma once

/*
 * AviatorEndpoints: the Aviator paths of the client's catalogue.
 *
 * `Aviator/game_starts_in` names the current period: `time` (whole seconds
 * since it began; negative during the pause before it, so the client counts
 * the pause and the betting together), `period_id`, `fly_at` (the server's
 * multiplier while the flight is under way, else "0") and `hash`.
 * `Aviator/crash_at` names a period's crash point and seed only once that
 * flight has crashed by the server's clock; before, it answers status
 * "pending" at once (the client asks again). `Aviator/place_bet` takes one
 * bet per player and period during its betting time, with an optional
 * automatic cash-out; `Aviator/cash_out` pays stake × min(cash_at, the
 * server's multiplier), once; `Aviator/results` lists the last crash points.
 */

#include <string>
#include <string_view>

#include "http/Reply.h"

namespace gameserver {

class Database;
class Form;
struct ServerContext;

class HeldReply;

class AviatorEndpoints {
public:
    static Reply StartsIn(const ServerContext& server, Database& database, const Form& form);
    static Reply CrashAt(const ServerContext& server, Database& database, const Form& form);
    // The crash notice as a held reply: a request for a period that has not
    // crashed is answered at its crash (at most kLongestHoldMs later, then
    // with "pending" as before), holding no thread. It is woken by the
    // crash's signal from the instance that flies the periods (Wakeups);
    // when signals cross instances, this server's own clock answers only
    // kNoticeGraceMs after the crash, should the signal be lost. On a clock
    // that does not run (a test's), it answers "pending" after a fifth of a
    // second.
    static void CrashAtHeld(const ServerContext& server, Database& database, const Form& form, HeldReply reply);
    static constexpr std::int64_t kLongestHoldMs = 25'000;
    static constexpr std::int64_t kNoticeGraceMs = 1'000;
    static Reply Results(const ServerContext& server, Database& database, const Form& form);
    static Reply PlaceBet(const ServerContext& server, Database& database, const Form& form);
    static Reply CashOut(const ServerContext& server, Database& database, const Form& form);

    // Our own: the period's bets as they happen (masked names, stakes,
    // cash-outs, wins), held until the list changes past the `version` the
    // client has. Changes are looked for every 250 ms, so a burst of them
    // reaches the watchers in one answer; at most kLongestHoldMs held.
    static void LiveBetsHeld(const ServerContext& server, Database& database, const Form& form, HeldReply reply);
    static Reply LiveBets(const ServerContext& server, Database& database, const Form& form);
    static constexpr std::int64_t kLiveBatchMs = 250;
    static constexpr int kLiveListed = 50;
    // Held live-bet requests beyond this many (the setting
    // `aviator.live_watchers`) are refused.
    static constexpr int kMostWatchers = 10'000;
    // Our own: the day's ten biggest Aviator wins.
    static Reply TopWins(const ServerContext& server, Database& database, const Form& form);
    // "Asha" -> "A***a", "Li" -> "L***", "" -> "***".
    static std::string MaskedName(std::string_view name);
};

}  // namespace gameserver
