#pragma once

/*
 * Bets: placing and settling the bets of every game (table `game_bets`).
 *
 * Placing a bet takes its stake from the player's balances (bonus share,
 * deposit chips, winnings: Balances) in the same transaction as the bet row,
 * which keeps the split, and its ledger rows; the debit is conditional in
 * SQL, so concurrent bets can never overdraw. Payouts go to the winnings. Settling moves a bet from
 * 'open' to 'settled' together with its credit: a bet that is no longer open
 * touches nothing, so a crash, a restart or a second runner cannot pay twice.
 */

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

#include "games/RoundGame.h"
#include "http/Reply.h"
#include "wallet/Balances.h"

namespace gameserver {

class Database;
struct ServerContext;

// The balance column payouts go to; stakes are split by Balances::TakeStake.
inline constexpr const char* kPayoutAccount = "winning_wallet";

// In hundredths of a chip; 0 for "no limit" on the maxima.
struct BetLimits {
    std::int64_t minStake = 1;
    std::int64_t maxStake = 0;
    // The most one player may stake in one round, all bets together.
    std::int64_t maxPerRound = 0;
    // The game's own refusal, looked at under the bet's write lock (so racing
    // bets see one another); nothing lets the bet through.
    std::function<std::optional<Reply>(Database&)> check;
};

struct PlacedBet {
    std::int64_t id = 0;
    std::int64_t ledgerId = 0;
    // The player's balances after the stake.
    BalanceSet balances;
};

class Bets {
public:
    // Places a bet on a stored round (Rounds::Ensure first). The refusals are
    // player messages ("Not enough chips", limits); the caller checks the
    // phase and the choice.
    static std::variant<PlacedBet, Reply> Place(const ServerContext& server, Database& database, std::string_view game,
                                                std::int64_t roundId, std::int64_t userId, std::string_view choice,
                                                std::int64_t stake, const BetLimits& limits);

    // Cancels an open bet of `userId` while its round still takes bets (the
    // stored round decides, as for placing): the stake goes back to the
    // balances it came from (the split on the row) and the row goes, in one
    // transaction; the ledger keeps both movements, tagged with the bet.
    // Refusals: "You have no such bet" (unknown, another game's or another
    // player's), "Betting is closed".
    static std::variant<BalanceSet, Reply> Cancel(const ServerContext& server, Database& database,
                                                  std::string_view game, std::int64_t betId, std::int64_t userId);

    enum class Settled { Now, Already, Failed };
    // Settles one open bet with `payout` (may be 0): crediting it and writing
    // its ledger row. Runs inside the caller's transaction; `now` is in
    // milliseconds.
    static Settled SettleBet(Database& database, std::int64_t betId, std::int64_t payout, std::int64_t now);

    // Settles every open bet of a round with `rule` and marks the round
    // settled, in one transaction; false on trouble or without a rule
    // (nothing is changed then).
    static bool SettleRound(const ServerContext& server, Database& database, std::string_view game,
                            std::int64_t roundId, const PayoutRule& rule);
};

}  // namespace gameserver
