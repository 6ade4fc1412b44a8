/*
 * Draws the winning number as decimal text and prices bets by comparing their choice with that
 * text. Payouts and limits come from settings, with built-in defaults in place of values out of
 * range.
 */
#include "games/funtarget/FunTargetGame.h"

#include <string>

#include "games/Fairness.h"
#include "games/GameSettings.h"
#include "wallet/Money.h"

namespace gameserver {

const FunTargetGame& FunTargetGame::Instance()
{
    static const FunTargetGame game;
    return game;
}

std::string FunTargetGame::Draw(std::string_view seed, std::int64_t roundId) const
{
    return std::to_string(Fairness::FunTargetNumber(seed, roundId));
}

PayoutRule FunTargetGame::Payouts(Database& database, std::string_view result) const
{
    std::int64_t percent = GameSettings::Integer(database, kPayoutKey, kPayoutPercent);
    // A negative setting falls back to the default, but 0 is accepted and pays nothing.
    if (percent < 0)
        percent = kPayoutPercent;
    // The winner is copied because the rule may outlive the view. At 900 percent, a winning 1,000
    // returns 9,000.
    return [winner = std::string(result), percent](std::string_view choice, std::int64_t stake) -> std::int64_t {
        return choice == winner ? stake * percent / 100 : 0;
    };
}

BetLimits FunTargetGame::Limits(Database& database)
{
    auto chips = [&](const char* key, std::int64_t fallback) {
        std::int64_t value = GameSettings::Integer(database, key, fallback);
        // The range is checked before multiplying, which keeps the conversion to hundredths
        // bounded.
        if (value < 0 || value > Money::kMaxWholeChips)
            value = fallback;
        return value * Money::kHundredthsPerChip;
    };
    BetLimits limits;
    limits.minStake = chips(kMinBetKey, kMinBet);
    limits.maxStake = chips(kMaxBetKey, kMaxBet);
    limits.maxPerRound = chips(kMaxRoundKey, kMaxRound);
    return limits;
}

}  // namespace gameserver
