#pragma once

/*
 * FunTargetGame: the one-minute number round ("fun_target").
 *
 * Round k starts at k × 60 s and is made (with its commitment) at 55 s
 * into round k - 1. Bets are taken during its first 55 s; at 55 s
 * the winning number 0-9 is drawn from the round's seed (uniform(10) of its
 * stream), and when the minute turns the round's bets are settled: a bet on
 * the winning number returns its stake times the payout setting (9× by
 * default), any other returns nothing. The result is stored as the number's
 * decimal text.
 */

#include "games/Bets.h"
#include "games/RoundGame.h"

namespace gameserver {

class FunTargetGame : public RoundGame {
public:
    static constexpr std::int64_t kRoundMs = 60'000;
    static constexpr std::int64_t kBettingMs = 55'000;
    static constexpr int kNumbers = 10;

    // Settings keys (rows of `settings`) and their defaults.
    static constexpr const char* kPayoutKey = "fun_target.payout_percent";
    static constexpr std::int64_t kPayoutPercent = 900;
    static constexpr const char* kMinBetKey = "fun_target.min_bet";
    static constexpr const char* kMaxBetKey = "fun_target.max_bet";
    static constexpr const char* kMaxRoundKey = "fun_target.max_round";
    static constexpr std::int64_t kMinBet = 10, kMaxBet = 10'000, kMaxRound = 50'000;

    static const FunTargetGame& Instance();

    std::string_view Name() const override { return "fun_target"; }
    // The next round is made as betting closes, so its commitment is public
    // before its betting opens.
    RoundTimes Times() const override { return {kRoundMs, kBettingMs, kRoundMs, kRoundMs - kBettingMs}; }
    std::string Draw(std::string_view seed, std::int64_t roundId) const override;
    PayoutRule Payouts(Database& database, std::string_view result) const override;

    // The bet limits of the settings, in hundredths.
    static BetLimits Limits(Database& database);
};

}  // namespace gameserver
