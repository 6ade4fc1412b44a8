#pragma once

/*
 * DragonTigerGame: the rules of Dragon Tiger on the shared round runner.
 *
 * A round lasts 30 s: Waiting 0-5 s, Betting 5-20 s, Winning 20-30 s. At
 * second 20 the two cards are drawn from the round's seed (deck[0] to Dragon,
 * deck[1] to Tiger) and the higher rank wins, Ace lowest, equal ranks a Tie;
 * at second 25 the bets are settled. Payouts and limits are settings.
 */

#include <cstdint>
#include <string>
#include <string_view>

#include "games/Bets.h"
#include "games/RoundGame.h"

namespace gameserver {

struct DragonTigerResult {
    int dragonCard = 0;
    int tigerCard = 0;
    std::string winner;  // "Dragon", "Tiger" or "Tie"
};

class DragonTigerGame : public RoundGame {
public:
    static constexpr const char* kName = "dragon_tiger";
    static constexpr std::int64_t kLengthMs = 30'000;
    static constexpr std::int64_t kBettingOpensMs = 5'000;
    static constexpr std::int64_t kBettingClosesMs = 20'000;
    static constexpr std::int64_t kSettleMs = 25'000;

    static const DragonTigerGame& Instance();

    std::string_view Name() const override { return kName; }
    RoundTimes Times() const override { return {kLengthMs, kBettingClosesMs, kSettleMs}; }
    std::string Draw(std::string_view seed, std::int64_t roundId) const override;
    PayoutRule Payouts(Database& database, std::string_view result) const override;

    // Rank 0 (Ace) .. 12 (King) of a card id 1..52.
    static int Rank(int cardId) { return (cardId - 1) % 13; }
    static DragonTigerResult Deal(std::string_view seed, std::int64_t roundId);
    static std::string ResultText(const DragonTigerResult& result);
    static bool ParseResult(std::string_view text, DragonTigerResult& result);
    static bool IsSide(std::string_view card) { return card == "Dragon" || card == "Tie" || card == "Tiger"; }

    // Payout percentages of the stake (settings, defaults 200 / 900 / 50).
    struct PayoutTable {
        std::int64_t sidePercent = 200;
        std::int64_t tiePercent = 900;
        std::int64_t tieRefundPercent = 50;
    };
    static PayoutTable Table(Database& database);
    static std::int64_t Payout(const PayoutTable& table, std::string_view winner, std::string_view choice,
                               std::int64_t stake);
    static BetLimits Limits(Database& database);
};

}  // namespace gameserver
