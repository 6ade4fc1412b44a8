#pragma once

/*
 * AviatorGame: the rules and the period table of Aviator, a crash game.
 *
 * Periods follow one another without gaps: 10 s of betting from `starts_at`,
 * then the crash point is drawn (its stream key takes the players' seeds of
 * the close and a delay of about 2.5 s), take-off at `takeoff_at` (3 s after
 * the close by default: the configured delay and half a second), a flight whose multiplier is
 * m(t) = 1 + t / 12 after t seconds, the crash when m reaches the period's
 * crash point, and 5 s until the next period starts. In hundredths,
 * m = 100 + elapsed ms / 120 (rounded down), so a crash point c is reached
 * 120 × (c − 100) ms after take-off, exactly. A period is made, with its seed
 * and commitment, when the one before it crashes, so its commitment is public
 * during the 5 s before its betting opens; its crash point, crash time and
 * end are stored only when drawn, and with the seed stay secret until the
 * crash.
 *
 * Bets live in the shared round tables (game "aviator", round id = period
 * id). A player has up to two bets a period, one per bet panel, each settled
 * on its own. A bet's choice is a small JSON object: "panel" ("1" or "2";
 * absent is 1), "auto" (the automatic cash-out armed with the bet, text such
 * as "1.50", at least 1.01) and, once cashed out, "cash_out".
 * A bet pays stake × its cash-out multiplier, rounded down to the hundredth;
 * an armed bet is cashed out at exactly its target when the flight reaches
 * it before the crash, by whoever comes first (the runner, a request or the
 * catch-up after a restart); the rest of the period's open bets lose at the
 * crash. Every step is idempotent.
 */

#include <atomic>
#include <cstdint>
#include <climits>
#include <optional>
#include <string>
#include <string_view>

#include "db/Statement.h"
#include "games/Bets.h"
#include "http/Reply.h"

namespace gameserver {

class Database;
struct ServerConfig;
struct ServerContext;

struct AviatorPeriod {
    // The crash time and end of a period not drawn yet: never.
    static constexpr std::int64_t kNever = INT64_MAX / 4;

    std::int64_t id = 0;
    std::int64_t startsAt = 0;  // milliseconds since the epoch
    std::int64_t takeoffAt = 0;
    std::int64_t crashAt = kNever;
    std::int64_t crashPoint = 0;  // hundredths; 0 until drawn
    std::int64_t nextAt = kNever;
    std::string hash;
    std::string seedHex;

    bool Drawn() const { return crashPoint >= 100; }
    std::int64_t ClosesAt() const;
    bool Crashed(std::int64_t now) const { return Drawn() && now >= crashAt; }
    bool Flying(std::int64_t now) const { return Drawn() && now >= takeoffAt && now < crashAt; }
    bool Betting(std::int64_t now) const { return now >= startsAt && now < ClosesAt(); }
};

class AviatorGame {
public:
    static constexpr const char* kName = "aviator";
    // The Wakeups channel of crashes, numbered by period.
    static constexpr const char* kCrashChannel = "aviator_crash";
    static constexpr std::int64_t kBettingMs = 10'000;
    // Take-off after the close: the draw's delay (as configured) and half a
    // second (3 s by default).
    static std::int64_t TakeoffAfterCloseMs(const ServerConfig& config);
    static constexpr std::int64_t kPauseMs = 5'000;
    static constexpr std::int64_t kMsPerHundredth = 120;
    // A server away for longer than this starts afresh instead of replaying
    // every period it missed.
    static constexpr std::int64_t kReplayWindowMs = 10 * 60'000;
    static constexpr int kPreviousResults = 20;
    static constexpr int kPanels = 2;
    // The lowest automatic cash-out target, in hundredths.
    static constexpr std::int64_t kLowestTarget = 101;

    // Multipliers in hundredths.
    static std::int64_t MultiplierAt(const AviatorPeriod& period, std::int64_t now);
    static std::int64_t TimeOf(const AviatorPeriod& period, std::int64_t multiplier);
    // stake × multiplier, both in hundredths, rounded down to the hundredth.
    static std::int64_t Payout(std::int64_t stake, std::int64_t multiplier);
    // "1.50"
    static std::string MultiplierText(std::int64_t hundredths);
    // A decimal multiplier from a player ("1.5", "2", "1.633333", "1E+07"),
    // rounded down to the hundredth and capped; nothing for text that is not
    // a finite number.
    static std::optional<std::int64_t> ParseMultiplier(std::string_view text);

    // Makes the periods up to the clock's time, draws the closed one (a
    // long delay only when `runner`), settles the automatic cash-outs the
    // flights have reached and the periods that crashed; false on database
    // trouble.
    static bool CatchUp(const ServerContext& server, Database& database, bool runner = false,
                        const std::atomic<bool>* stop = nullptr);
    // The period whose crash is still ahead (after CatchUp: the one under
    // way, or the next one during the pause).
    static Statement::Result Current(Database& database, AviatorPeriod& period);
    static Statement::Result Find(Database& database, std::int64_t id, AviatorPeriod& period);
    // When the runner next has something to do.
    static std::int64_t NextEvent(Database& database, std::int64_t now);

    // Settles one open bet at `multiplier` inside the caller's transaction,
    // writing the cash-out into its choice.
    static Bets::Settled CashOut(Database& database, std::int64_t betId, std::int64_t stake, std::string_view choice,
                                 std::int64_t multiplier, std::int64_t now);
    static std::optional<std::int64_t> AutoTarget(std::string_view choice);
    static std::optional<std::int64_t> CashedOutAt(std::string_view choice);
    // The bet panel a choice was placed from (1 when it names none).
    static int PanelOf(std::string_view choice);

    // Per bet; the panel check (one bet per panel and period) runs under the
    // bet's write lock.
    static BetLimits Limits(Database& database, std::int64_t periodId, std::int64_t userId, int panel);
};

}  // namespace gameserver
