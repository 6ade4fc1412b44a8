/*
 * Deals a Dragon Tiger round from its seed and later prices the bets on it. Draw runs Deal and
 * ResultText, which turn two cards and a winner into JSON text. Payouts takes such text back
 * through ParseResult and returns a rule that applies Payout to one bet at a time. The settings
 * are read when the rule is built, so one rule pays its bets by the same percentages.
 */
#include "games/dragontiger/DragonTigerGame.h"

#include <nlohmann/json.hpp>

#include "games/Fairness.h"
#include "games/GameSettings.h"
#include "wallet/Money.h"

namespace gameserver {

const DragonTigerGame& DragonTigerGame::Instance()
{
    static const DragonTigerGame game;
    return game;
}

// Both cards come from one shuffled deck, and only ranks decide. Cards 5 and 18 both have rank 4,
// so they tie; card 14 has rank 0 and loses to card 13, rank 12.
DragonTigerResult DragonTigerGame::Deal(std::string_view seed, std::int64_t roundId)
{
    auto deck = Fairness::ShuffledDeck(seed, kName, roundId);
    DragonTigerResult result;
    result.dragonCard = deck[0];
    result.tigerCard = deck[1];
    int dragon = Rank(result.dragonCard);
    int tiger = Rank(result.tigerCard);
    result.winner = dragon > tiger ? "Dragon" : tiger > dragon ? "Tiger" : "Tie";
    return result;
}

std::string DragonTigerGame::ResultText(const DragonTigerResult& result)
{
    nlohmann::ordered_json json = {
        {"dragon_card_id", result.dragonCard}, {"tiger_card_id", result.tigerCard}, {"win_card", result.winner}};
    return json.dump();
}

bool DragonTigerGame::ParseResult(std::string_view text, DragonTigerResult& result)
{
    // With exceptions switched off, malformed text gives a discarded value, which fails the object
    // test below.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object())
        return false;
    auto dragon = json.find("dragon_card_id");
    auto tiger = json.find("tiger_card_id");
    auto winner = json.find("win_card");
    // The types are checked before get converts them, and result is written only after every
    // check, so a failed parse leaves it unchanged.
    if (dragon == json.end() || tiger == json.end() || winner == json.end() || !dragon->is_number_integer()
        || !tiger->is_number_integer() || !winner->is_string())
        return false;
    result.dragonCard = dragon->get<int>();
    result.tigerCard = tiger->get<int>();
    result.winner = winner->get<std::string>();
    return true;
}

std::string DragonTigerGame::Draw(std::string_view seed, std::int64_t roundId) const
{
    return ResultText(Deal(seed, roundId));
}

DragonTigerGame::PayoutTable DragonTigerGame::Table(Database& database)
{
    PayoutTable table;
    table.sidePercent = GameSettings::Integer(database, "dragon_tiger.side_payout_percent", table.sidePercent);
    table.tiePercent = GameSettings::Integer(database, "dragon_tiger.tie_payout_percent", table.tiePercent);
    table.tieRefundPercent = GameSettings::Integer(database, "dragon_tiger.tie_refund_percent", table.tieRefundPercent);
    return table;
}

// The percentage covers the whole return, stake included. With the defaults, 1,000 on the winning
// side returns 2,000, 1,000 on a Tie that comes returns 9,000, and a side bet of 1,000 on a Tie
// gets 500 back.
std::int64_t DragonTigerGame::Payout(const PayoutTable& table, std::string_view winner, std::string_view choice,
                                     std::int64_t stake)
{
    std::int64_t percent = 0;
    if (choice == winner)
        percent = winner == "Tie" ? table.tiePercent : table.sidePercent;
    else if (winner == "Tie" && choice != "Tie")
        percent = table.tieRefundPercent;
    // Hundredths of a chip, rounded down.
    return percent > 0 ? stake * percent / 100 : 0;
}

PayoutRule DragonTigerGame::Payouts(Database& database, std::string_view resultText) const
{
    DragonTigerResult result;
    if (!ParseResult(resultText, result))
        return {};
    PayoutTable table = Table(database);
    // The rule outlives this call, so it holds its own copies of the table and the winner.
    return [table, winner = result.winner](std::string_view choice, std::int64_t stake) {
        return Payout(table, winner, choice, stake);
    };
}

BetLimits DragonTigerGame::Limits(Database& database)
{
    BetLimits limits;
    // The settings are in whole chips, while stakes are counted in hundredths.
    limits.minStake = GameSettings::Integer(database, "dragon_tiger.min_bet", 1) * Money::kHundredthsPerChip;
    limits.maxStake = GameSettings::Integer(database, "dragon_tiger.max_bet", 10'000) * Money::kHundredthsPerChip;
    limits.maxPerRound = GameSettings::Integer(database, "dragon_tiger.max_round", 50'000) * Money::kHundredthsPerChip;
    return limits;
}

}  // namespace gameserver
