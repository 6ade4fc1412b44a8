#pragma once

/*
 * Balances: the four balances of a player and the rules that move them.
 *
 * `wallet` holds deposit chips, `winning_wallet` every game payout and
 * tournament prize (the only balance a withdrawal takes from), `bonus` the
 * promotions, `freeze_wallet` the safe. A stake (a bet, a tournament fee) is
 * taken first from `bonus` up to a share of the stake (the setting
 * `bonus_stake_percent`), then from `wallet`, then from `winning_wallet`; the
 * caller keeps the split on its own row so a refund goes back where the stake
 * came from. Every change here is one conditional UPDATE and its ledger rows,
 * run inside the caller's transaction.
 */

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace gameserver {

class Database;
class Reply;

// In hundredths of a chip.
struct BalanceSet {
    std::int64_t wallet = 0;
    std::int64_t winningWallet = 0;
    std::int64_t bonus = 0;
    std::int64_t freezeWallet = 0;
};

// Where a stake came from, in hundredths.
struct StakeSplit {
    std::int64_t bonus = 0;
    std::int64_t wallet = 0;
    std::int64_t winning = 0;
    std::int64_t Total() const { return bonus + wallet + winning; }
    bool operator==(const StakeSplit&) const = default;
};

// What a ledger row of a game names; an empty game writes a plain row.
struct LedgerTag {
    std::string_view game;
    std::int64_t roundId = 0;
    std::int64_t betId = 0;
};

struct TakenStake {
    StakeSplit split;
    BalanceSet after;
};

class Balances {
public:
    static constexpr std::int64_t kDefaultBonusStakePercent = 10;

    // The split of `stake` over `have`, or nullopt when bonus, wallet and
    // winnings together cannot cover it. The bonus share is rounded down to
    // the hundredth.
    static std::optional<StakeSplit> Split(const BalanceSet& have, std::int64_t stake, std::int64_t bonusPercent);
    static std::int64_t BonusStakePercent(Database& database);

    static std::optional<BalanceSet> Read(Database& database, std::int64_t userId);

    enum class Refused { NotEnough, Trouble };
    // Takes `stake` by the split rule. The ledger rows come after the caller
    // has its row id: RecordStake.
    static std::variant<TakenStake, Refused> TakeStake(Database& database, std::int64_t userId, std::int64_t stake);
    // One ledger row per part of the split; the id of the first, 0 on failure.
    static std::int64_t RecordStake(Database& database, std::int64_t userId, const TakenStake& taken,
                                    std::string_view reason, std::int64_t now, const LedgerTag& tag = {});

    // Gives a split back to the balances it came from, with its ledger rows.
    static std::optional<BalanceSet> Refund(Database& database, std::int64_t userId, const StakeSplit& split,
                                            std::string_view reason, std::int64_t now, const LedgerTag& tag = {});

    // Adds `amount` (> 0) to one balance column ("wallet", "winning_wallet",
    // "bonus") with its ledger row; the balances after and the row's id.
    struct Credited {
        BalanceSet after;
        std::int64_t ledgerId = 0;
    };
    static std::optional<Credited> Credit(Database& database, std::int64_t userId, std::string_view account,
                                          std::int64_t amount, std::string_view reason, std::int64_t now,
                                          const LedgerTag& tag = {});

    // Adds the four balances to a reply as decimal chips: `wallet`,
    // `winning_wallet`, `bonus`, `freeze_wallet`.
    static Reply& Name(Reply& reply, const BalanceSet& balances);
    // The same with the player's balances as stored now (none when the read
    // fails), for replies after a change that committed.
    static Reply NameStored(Reply reply, Database& database, std::int64_t userId);
};

}  // namespace gameserver
