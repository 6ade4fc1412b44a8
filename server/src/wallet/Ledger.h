#pragma once

/*
 * Ledger: the record of every balance change.
 *
 * Each change of a balance column writes one row with the signed change and
 * the balance after it, in the same transaction as the change, so the rows of
 * a player's account always add up to its balance.
 */

#include <cstdint>
#include <string_view>

namespace gameserver {

class Database;

class Ledger {
public:
    // `account` is a balance column: wallet, winning_wallet, bonus, freeze_wallet.
    static bool Record(Database& database, std::int64_t userId, std::string_view account, std::int64_t delta,
                       std::int64_t balanceAfter, std::string_view reason, std::int64_t now);
    // The two rows of a move of `amount` from one account of the player to
    // another, in one statement.
    static bool RecordMove(Database& database, std::int64_t userId, std::string_view from, std::int64_t fromAfter,
                           std::string_view to, std::int64_t toAfter, std::int64_t amount, std::string_view reason,
                           std::int64_t now);
    // A row of a game's bet or payout, naming the game, round and bet; the
    // new row's id, or 0 on failure.
    static std::int64_t RecordForBet(Database& database, std::int64_t userId, std::string_view account,
                                     std::int64_t delta, std::int64_t balanceAfter, std::string_view reason,
                                     std::int64_t now, std::string_view game, std::int64_t roundId,
                                     std::int64_t betId);
};

}  // namespace gameserver
