#pragma once

/*
 * Protection: the player's own limits on play.
 *
 * A self-excluded player cannot bet, deposit or join tournaments until the
 * exclusion ends; it can be extended but never shortened. Deposit limits
 * (daily, weekly, monthly, in UTC calendar periods; weeks start on Monday)
 * bound what a player may deposit: a lower limit applies at once, a higher
 * one or its removal only a day after it was asked for, so a decision taken
 * in a cool moment cannot be undone in a hot one.
 *
 * The checks answer the refusal to show the player, or nothing when the
 * action may go ahead. Each place that accepts a bet, a deposit or a
 * tournament entry calls one of them once.
 */

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gameserver {

class Database;

class Protection {
public:
    // A pending increase waits this long (seconds).
    static constexpr std::int64_t kIncreaseDelay = 24 * 60 * 60;
    // The largest limit a player may set, in whole chips.
    static constexpr std::int64_t kMaxLimitChips = 10'000'000;

    // Bets and tournament entries. `now` in seconds.
    static std::optional<std::string> MayPlay(Database& database, std::int64_t playerId, std::int64_t now);
    // A deposit of `hundredths` (without any bonus) started now.
    static std::optional<std::string> MayDeposit(Database& database, std::int64_t playerId, std::int64_t hundredths,
                                                 std::int64_t now);

    // The end of a running self-exclusion (seconds), 0 when there is none;
    // nullopt on database trouble.
    static std::optional<std::int64_t> ExcludedUntil(Database& database, std::int64_t playerId, std::int64_t now);
    // Starts or extends a self-exclusion to at least `until`; the end that
    // holds afterwards, or nullopt on trouble.
    static std::optional<std::int64_t> Exclude(Database& database, std::int64_t playerId, std::int64_t until,
                                               std::int64_t now);

    enum class Period { Daily, Weekly, Monthly };
    static constexpr Period kPeriods[] = {Period::Daily, Period::Weekly, Period::Monthly};
    static std::string_view Name(Period period);
    // The start of the period holding `now`, and of the next one (seconds, UTC).
    static std::int64_t PeriodStart(Period period, std::int64_t now);
    static std::int64_t PeriodEnd(Period period, std::int64_t now);

    // A limit as it stands at `now`, in hundredths (0 = none).
    struct Limit {
        Period period = Period::Daily;
        std::int64_t amount = 0;
        // A change waiting for its time; pendingAt 0 when there is none.
        std::int64_t pendingAmount = 0;
        std::int64_t pendingAt = 0;
        // Deposited in the current period, hundredths.
        std::int64_t used = 0;
    };
    static std::optional<std::vector<Limit>> Limits(Database& database, std::int64_t playerId, std::int64_t now);

    enum class Change { Unchanged, Now, Later, CancelledIncrease };
    // Sets one limit (hundredths, 0 = none) under the rules above. Runs in
    // the caller's transaction; nullopt on trouble.
    static std::optional<Change> SetLimit(Database& database, std::int64_t playerId, Period period,
                                          std::int64_t hundredths, std::int64_t now);

    // "2026-12-26 00:00 UTC"
    static std::string TimeText(std::int64_t seconds);
};

}  // namespace gameserver
