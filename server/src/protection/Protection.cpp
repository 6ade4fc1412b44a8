/*
 * Decides whether a player may play or deposit, from self-chosen breaks and from deposit limits
 * per day, week and month. Breaks are read through ExcludedUntil, which both MayPlay and
 * MayDeposit ask first. Limits joins the stored limit of each period with the deposits made since
 * that period began; SetLimit and MayDeposit both build on its result. Lowering a limit takes
 * effect at once, while raising or removing one waits. Callers pass in the time, and periods are
 * counted in UTC.
 */
#include "protection/Protection.h"

#include <ctime>

#include "db/Database.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;
// Given as the refusal when the database fails, so play and deposits are denied when the rules
// cannot be read.
constexpr const char* kTrouble = "The server is busy, please try again in a moment";

std::string Chips(std::int64_t hundredths) { return Money::FormatHundredths(hundredths); }

// Deposits that count against a limit: credited ones, gateway payments made
// but not yet credited, and manual deposits waiting for review.
std::optional<std::int64_t> DepositedSince(Database& database, std::int64_t playerId, std::int64_t since)
{
    Statement query = database.Prepare(
        "SELECT COALESCE(SUM(amount), 0) FROM deposits WHERE user_id = ?1 AND created_at >= ?2 AND "
        "(status IN ('Paid', 'Proccessing') OR (method = 'manual' AND status = 'Pending'))");
    query.Bind(1, playerId).Bind(2, since);
    if (query.Step() != Statement::Result::Row)
        return std::nullopt;
    return query.Int(0);
}

}  // namespace

// These words are also the keys in deposit_limits.period, besides appearing in messages. Changing
// one would cut players off from their stored limits.
std::string_view Protection::Name(Period period)
{
    switch (period) {
    case Period::Daily:
        return "daily";
    case Period::Weekly:
        return "weekly";
    case Period::Monthly:
        return "monthly";
    }
    return "daily";
}

std::int64_t Protection::PeriodStart(Period period, std::int64_t now)
{
    // Rounds down for times before 1970 as well: -1 gives (-1 - 86400 + 1) / 86400 = -1, where
    // plain division would give day 0.
    std::int64_t day = (now >= 0 ? now / kDay : (now - kDay + 1) / kDay);
    switch (period) {
    case Period::Daily:
        return day * kDay;
    // Steps back to Monday. Day 10, a Sunday, gives (3 + 7 + 3) % 7 = 6 and so day 4, a Monday;
    // day 4 itself gives 0. Adding 7 keeps the remainder from going negative for days before 1970.
    case Period::Weekly:
        // Day 0 (1970-01-01) was a Thursday: Monday is three days later.
        return (day - ((day % 7 + 7 + 3) % 7)) * kDay;
    case Period::Monthly: {
        std::time_t time = static_cast<std::time_t>(now);
        std::tm utc{};
        gmtime_r(&time, &utc);
        utc.tm_mday = 1;
        utc.tm_hour = utc.tm_min = utc.tm_sec = 0;
        return static_cast<std::int64_t>(timegm(&utc));
    }
    }
    return day * kDay;
}

// Returns the first second of the next period, which no longer belongs to this one.
std::int64_t Protection::PeriodEnd(Period period, std::int64_t now)
{
    switch (period) {
    case Period::Daily:
        return PeriodStart(period, now) + kDay;
    case Period::Weekly:
        return PeriodStart(period, now) + 7 * kDay;
    case Period::Monthly: {
        std::time_t time = static_cast<std::time_t>(PeriodStart(period, now));
        std::tm utc{};
        gmtime_r(&time, &utc);
        // December becomes month 12, which timegm carries into January of the next year. The date
        // is already the 1st, so a short month cannot push the result one month too far.
        utc.tm_mon += 1;
        return static_cast<std::int64_t>(timegm(&utc));
    }
    }
    return now;
}

std::string Protection::TimeText(std::int64_t seconds)
{
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
    return text;
}

// Three outcomes: nullopt when the query fails, 0 when no break is running, otherwise its end. A
// break that ends exactly at `now` is over.
std::optional<std::int64_t> Protection::ExcludedUntil(Database& database, std::int64_t playerId, std::int64_t now)
{
    Statement query = database.Prepare("SELECT ends_at FROM self_exclusions WHERE user_id = ?1 AND ends_at > ?2");
    query.Bind(1, playerId).Bind(2, now);
    auto step = query.Step();
    if (step == Statement::Result::Error)
        return std::nullopt;
    return step == Statement::Result::Row ? query.Int(0) : 0;
}

std::optional<std::int64_t> Protection::Exclude(Database& database, std::int64_t playerId, std::int64_t until,
                                                std::int64_t now)
{
    // A running exclusion only ever moves later; an ended one starts afresh.
    Statement upsert = database.Prepare(
        "INSERT INTO self_exclusions(user_id, starts_at, ends_at) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(user_id) DO UPDATE SET "
        "starts_at = CASE WHEN self_exclusions.ends_at <= ?2 THEN ?2 ELSE self_exclusions.starts_at END, "
        "ends_at = CASE WHEN self_exclusions.ends_at > excluded.ends_at THEN self_exclusions.ends_at "
        "ELSE excluded.ends_at END "
        "RETURNING ends_at");
    upsert.Bind(1, playerId).Bind(2, now).Bind(3, until);
    if (upsert.Step() != Statement::Result::Row)
        return std::nullopt;
    std::int64_t ends = upsert.Int(0);
    if (upsert.Step() != Statement::Result::Done)
        return std::nullopt;
    return ends;
}

// The result is a refusal text, so nullopt means play is allowed, unlike in the methods above
// where it means failure.
std::optional<std::string> Protection::MayPlay(Database& database, std::int64_t playerId, std::int64_t now)
{
    auto until = ExcludedUntil(database, playerId, now);
    if (!until)
        return kTrouble;
    if (*until > 0)
        return "You are taking a break from play until " + TimeText(*until);
    return std::nullopt;
}

std::optional<std::vector<Protection::Limit>> Protection::Limits(Database& database, std::int64_t playerId,
                                                                 std::int64_t now)
{
    std::vector<Limit> limits;
    // SetLimit picks its entry by the numeric value of the period, so kPeriods must keep the order
    // of the enum.
    for (Period period : kPeriods) {
        Limit limit;
        limit.period = period;
        Statement query = database.Prepare(
            "SELECT amount, pending_amount, pending_at FROM deposit_limits WHERE user_id = ?1 AND period = ?2");
        query.Bind(1, playerId).Bind(2, Name(period));
        auto step = query.Step();
        if (step == Statement::Result::Error)
            return std::nullopt;
        if (step == Statement::Result::Row) {
            limit.amount = query.Int(0);
            if (!query.IsNull(2)) {
                // A pending change that has come due is applied on reading, not by a job. With
                // amount 1000 and 5000 pending for time 200, a call at 250 reports 5000 and
                // nothing pending. The row itself stays as it is until SetLimit next writes it.
                if (query.Int(2) <= now) {
                    limit.amount = query.Int(1);
                } else {
                    limit.pendingAmount = query.Int(1);
                    limit.pendingAt = query.Int(2);
                }
            }
        }
        auto used = DepositedSince(database, playerId, PeriodStart(period, now));
        if (!used)
            return std::nullopt;
        limit.used = *used;
        limits.push_back(limit);
    }
    return limits;
}

std::optional<Protection::Change> Protection::SetLimit(Database& database, std::int64_t playerId, Period period,
                                                       std::int64_t hundredths, std::int64_t now)
{
    auto limits = Limits(database, playerId, now);
    if (!limits)
        return std::nullopt;
    const Limit& current = (*limits)[static_cast<std::size_t>(period)];

    // Starts from the amount in force now, so a pending change that has already come due is
    // written into the row and not lost.
    std::int64_t amount = current.amount;
    std::optional<std::int64_t> pendingAmount;
    std::optional<std::int64_t> pendingAt;
    Change change = Change::Unchanged;
    // Zero stands for no limit, so asking for 0 is a loosening and any positive amount is tighter
    // than 0. With 1000 in force, 500 applies at once, while 2000 or 0 has to wait.
    bool tighter = hundredths > 0 && (current.amount == 0 || hundredths < current.amount);
    if (tighter) {
        amount = hundredths;
        change = Change::Now;
    } else if (hundredths == current.amount) {
        change = current.pendingAt > 0 ? Change::CancelledIncrease : Change::Unchanged;
    } else {
        // Asking again for the same increase keeps its original time.
        bool same = current.pendingAt > 0 && current.pendingAmount == hundredths;
        pendingAmount = hundredths;
        pendingAt = same ? current.pendingAt : now + kIncreaseDelay;
        change = Change::Later;
    }

    Statement upsert = database.Prepare(
        "INSERT INTO deposit_limits(user_id, period, amount, pending_amount, pending_at) VALUES(?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(user_id, period) DO UPDATE SET amount = excluded.amount, "
        "pending_amount = excluded.pending_amount, pending_at = excluded.pending_at");
    upsert.Bind(1, playerId).Bind(2, Name(period)).Bind(3, amount);
    // Left unbound, both parameters are stored as NULL, which Limits reads as nothing pending.
    if (pendingAmount) {
        upsert.Bind(4, *pendingAmount).Bind(5, *pendingAt);
    }
    if (!upsert.Run())
        return std::nullopt;
    return change;
}

std::optional<std::string> Protection::MayDeposit(Database& database, std::int64_t playerId, std::int64_t hundredths,
                                                  std::int64_t now)
{
    auto until = ExcludedUntil(database, playerId, now);
    if (!until)
        return kTrouble;
    if (*until > 0)
        return "You are taking a break: deposits are possible again from " + TimeText(*until);
    auto limits = Limits(database, playerId, now);
    if (!limits)
        return kTrouble;
    for (const Limit& limit : *limits) {
        // With a limit of 10000 and 7000 used, a deposit of 3000 still fits and 3001 does not. The
        // first period that blocks supplies the message, even if a later one would block too.
        if (limit.amount == 0 || limit.used + hundredths <= limit.amount)
            continue;
        // The use can exceed the limit when it was lowered after deposits were made; the rest is
        // then 0 and not negative.
        std::int64_t left = limit.amount > limit.used ? limit.amount - limit.used : 0;
        std::string name(Name(limit.period));
        std::string resets = TimeText(PeriodEnd(limit.period, now));
        if (left == 0)
            return "Your " + name + " deposit limit is reached; it resets at " + resets;
        return "Your " + name + " deposit limit leaves " + Chips(left) + " chips until it resets at " + resets;
    }
    return std::nullopt;
}

}  // namespace gameserver
