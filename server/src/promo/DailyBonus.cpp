/*
 * Works out a player's place in the seven-day week from their newest claim and today's day number;
 * the week itself is not stored anywhere. Calendar turns that place into seven rows for display.
 * Claim computes it again under the player's lock, compares the submitted id with the day it
 * allows, then inserts the claim row and credits the bonus before committing. An id from a
 * calendar shown earlier is therefore judged by the state at the time of the claim.
 */
#include "promo/DailyBonus.h"

#include <optional>

#include "accounts/Players.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "http/Form.h"
#include "http/Reply.h"
#include "promo/PromoDays.h"
#include "wallet/Balances.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

constexpr int kDays = 7;

struct Streak {
    std::int64_t start = 0;   // calendar day of day 1 of the current week
    int claimed = 0;          // days of the week claimed so far
    bool claimedToday = false;
    // The calendar day that is claimable now, if any.
    std::optional<std::int64_t> Claimable() const
    {
        if (claimedToday || claimed >= kDays)
            return std::nullopt;
        return start + claimed;
    }
};

// Empty only when the database fails. A player without claims gets a valid streak with nothing
// claimed, starting today.
std::optional<Streak> StreakOf(Database& database, std::int64_t userId, std::int64_t today)
{
    Statement last = database.Prepare(
        "SELECT calendar_day, streak_day FROM daily_bonus_claims WHERE user_id = ?1 ORDER BY calendar_day DESC LIMIT 1");
    last.Bind(1, userId);
    auto found = last.Step();
    if (found == Statement::Result::Error)
        return std::nullopt;
    // The fresh week, also returned at the end when a day was missed or when yesterday's claim was
    // the seventh.
    Streak streak{today, 0, false};
    if (found == Statement::Result::Done)
        return streak;
    std::int64_t day = last.Int(0);
    int position = static_cast<int>(last.Int(1));
    // A claim dated after today (the clock was set back) holds the calendar
    // until the clock reaches it again.
    if (day >= today)
        return Streak{day - position + 1, position, true};
    // If today is 205 and day 3 was claimed on 204, the week started on 204 - 3 + 1 = 202.
    // Claimable then gives 202 + 3 = 205, which is today.
    if (day == today - 1 && position < kDays)
        return Streak{day - position + 1, position, false};
    return streak;
}

// Amounts of days 1 to 7 in hundredths; a missing row reads as nothing.
std::optional<std::vector<std::optional<std::int64_t>>> Amounts(Database& database)
{
    std::vector<std::optional<std::int64_t>> amounts(kDays);
    Statement query = database.Prepare("SELECT day, amount FROM daily_bonus_days ORDER BY day");
    Statement::Result step;
    while ((step = query.Step()) == Statement::Result::Row) {
        std::int64_t day = query.Int(0);
        // The day is used as an index into a vector of seven, so a row outside 1 to 7 is passed
        // over.
        if (day >= 1 && day <= kDays)
            amounts[static_cast<std::size_t>(day - 1)] = query.Int(1);
    }
    if (step == Statement::Result::Error)
        return std::nullopt;
    return amounts;
}

// Reads a day id made of digits only; a missing field, an empty text, a sign or a space gives
// nothing. Twelve digits at most keep the value far below the 64-bit limit.
std::optional<std::int64_t> ParseId(const std::string* text)
{
    if (!text || text->empty() || text->size() > 12)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : *text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

Reply DailyBonus::Calendar(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);

    std::int64_t today = PromoDays::DayOf(server.Now());
    auto streak = StreakOf(database, player.id, today);
    auto amounts = Amounts(database);
    if (!streak || !amounts)
        return Reply::ServerTrouble();
    auto claimable = streak->Claimable();
    Reply::Json days = Reply::Json::array();
    for (int position = 1; position <= kDays; ++position) {
        std::int64_t date = streak->start + position - 1;
        // After three claims up to yesterday, days 1 to 3 show "1", day 4 shows "0" and days 5 to
        // 7 show "2". Once today is claimed, claimable is empty and equals no date, so the
        // remaining days all show "2".
        const char* status = position <= streak->claimed ? "1" : claimable == date ? "0" : "2";
        const auto& amount = (*amounts)[static_cast<std::size_t>(position - 1)];
        days.push_back({{"id", std::to_string(date)},
                        {"day", std::to_string(position)},
                        {"amount", Money::FormatHundredths(amount.value_or(0))},
                        {"status", status}});
    }
    return Reply::Success(claimable ? "Today's bonus is ready" : "Come back tomorrow for your next bonus")
        .With("data", std::move(days));
}

Reply DailyBonus::Claim(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    auto id = ParseId(form.Find("bonus_id"));
    if (!id)
        return Reply::Refusal("Unknown bonus");

    std::int64_t now = server.Now();
    std::int64_t today = PromoDays::DayOf(now);
    Transaction transaction(database);
    // The lock comes before StreakOf, so another claim by this player cannot slip in between
    // reading the streak and inserting the row.
    if (!transaction.Began() || !database.LockPlayer(player.id))
        return Reply::ServerTrouble();
    auto streak = StreakOf(database, player.id, today);
    if (!streak)
        return Reply::ServerTrouble();
    if (streak->claimedToday)
        return Reply::Refusal("Already claimed today");
    auto claimable = streak->Claimable();
    if (!claimable || *id != *claimable) {
        // Picks the message for an id that is not claimable. With start 202, three days claimed
        // and today 205, ids 202 to 204 were already claimed and 206 to 208 are not available yet;
        // 201 or 209 is unknown.
        if (*id >= streak->start && *id < streak->start + streak->claimed)
            return Reply::Refusal("This day's bonus was already claimed");
        if (*id > today && *id < streak->start + kDays)
            return Reply::Refusal("This day's bonus is not available yet");
        return Reply::Refusal("Unknown bonus");
    }

    // Claimable returned a day, so claimed is at most 6 and the position stays within 1 to 7.
    int position = streak->claimed + 1;
    Statement day = database.Prepare("SELECT amount FROM daily_bonus_days WHERE day = ?1");
    day.Bind(1, std::int64_t{position});
    auto found = day.Step();
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    // A day without an amount row is refused here, although Calendar shows it with an amount of
    // zero.
    if (found == Statement::Result::Done)
        return Reply::Refusal("The daily bonus is not available");
    std::int64_t amount = day.Int(0);

    Statement insert = database.Prepare(
        "INSERT INTO daily_bonus_claims(user_id, calendar_day, streak_day, amount, created_at) VALUES(?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(user_id, calendar_day) DO NOTHING");
    insert.Bind(1, player.id).Bind(2, today).Bind(3, std::int64_t{position}).Bind(4, amount).Bind(5, now);
    if (!insert.Run())
        return Reply::ServerTrouble();
    // The insert ignores a conflict instead of failing, so zero changed rows means the day already
    // has its claim. Returning here keeps the credit below from running a second time.
    if (database.Changes() == 0)
        return Reply::Refusal("Already claimed today");
    // This reading serves a day whose amount is zero, for which Credit is not called. Otherwise
    // the balances after the credit replace it.
    auto balances = Balances::Read(database, player.id);
    if (amount > 0) {
        auto credited = Balances::Credit(database, player.id, "bonus", amount,
                                         "daily bonus day " + std::to_string(position), now);
        if (!credited)
            return Reply::ServerTrouble();
        balances = credited->after;
    }
    if (!balances || !transaction.Commit())
        return Reply::ServerTrouble();
    Reply reply = Reply::Success("Day " + std::to_string(position) + " bonus of " + Money::FormatHundredths(amount)
                                 + " chips added to your bonus balance");
    return Balances::Name(reply, *balances);
}

}  // namespace gameserver
