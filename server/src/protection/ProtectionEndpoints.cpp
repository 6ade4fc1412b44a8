/*
 * Answers a player's requests about deposit limits, self-exclusion and the current session. Each
 * handler first resolves the acting player and returns the refusal if there is none, then works
 * with a single reading of the clock so that its checks and its reply agree. The rules themselves
 * lie in Protection; this code checks input, wraps changes in a transaction with the player
 * locked, and words the result. Limits and SelfExclude both read and write: without input they
 * only report.
 */
#include "protection/ProtectionEndpoints.h"

#include <array>
#include <utility>

#include "accounts/Players.h"
#include "base/Secrets.h"
#include "base/ServerContext.h"
#include "db/Database.h"
#include "http/Form.h"
#include "protection/Protection.h"
#include "wallet/Money.h"

namespace gameserver {

namespace {

std::string Chips(std::int64_t hundredths) { return Money::FormatHundredths(hundredths); }

// Turns limits into reply rows, using the caller's `now` to find when each period ends. Missing
// values are sent as empty text and not left out, so the rows all have the same fields.
Reply::Json LimitRows(const std::vector<Protection::Limit>& limits, std::int64_t now)
{
    Reply::Json rows = Reply::Json::array();
    for (const Protection::Limit& limit : limits) {
        std::int64_t resets = Protection::PeriodEnd(limit.period, now);
        // What is left stops at 0, since a limit can be lowered beneath what is already used: 5000
        // with 1200 used leaves 3800, and 5000 with 6500 used leaves 0. A limit of 0 means none,
        // so its "left" is sent empty to keep it apart from one that is used up.
        std::int64_t left = limit.amount == 0 ? 0 : (limit.amount > limit.used ? limit.amount - limit.used : 0);
        rows.push_back({{"period", std::string(Protection::Name(limit.period))},
                        {"amount", Chips(limit.amount)},
                        {"used", Chips(limit.used)},
                        {"left", limit.amount == 0 ? "" : Chips(left)},
                        {"resets_at", resets},
                        {"resets_at_text", Protection::TimeText(resets)},
                        {"pending", limit.pendingAt > 0 ? Chips(limit.pendingAmount) : ""},
                        {"pending_at", limit.pendingAt},
                        {"pending_at_text", limit.pendingAt > 0 ? Protection::TimeText(limit.pendingAt) : ""}});
    }
    return rows;
}

std::string Described(Protection::Period period, std::int64_t hundredths)
{
    std::string name(Protection::Name(period));
    // Shifts the first letter to upper case, 'd' to 'D' for instance. This holds only while
    // Protection::Name returns a non-empty text that starts with a lower-case ASCII letter.
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name + " limit " + (hundredths == 0 ? std::string("none") : Chips(hundredths) + " chips");
}

}  // namespace

// Form fields carry the names of the periods. A field that is absent leaves its limit alone, while
// 0 asks for its removal, so the two must not be merged.
Reply ProtectionEndpoints::Limits(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    std::int64_t now = server.Now();

    // Every value is checked before any is stored.
    std::vector<std::pair<Protection::Period, std::int64_t>> asked;
    for (Protection::Period period : Protection::kPeriods) {
        const std::string* raw = form.Find(Protection::Name(period));
        if (!raw)
            continue;
        auto chips = Money::ParseWholeChips(*raw);
        if (!chips)
            return Reply::Refusal("Enter each limit as a whole number of chips (0 for none)");
        // The cap is tested before the conversion to hundredths, which keeps the multiplication
        // below far from overflowing.
        if (*chips > Protection::kMaxLimitChips)
            return Reply::Refusal("A limit can be at most " + std::to_string(Protection::kMaxLimitChips) + " chips");
        asked.emplace_back(period, *chips * Money::kHundredthsPerChip);
    }

    std::string message = "Limits loaded";
    if (!asked.empty()) {
        // All limits asked for are stored together: if one fails, the return skips Commit and none
        // of them changes.
        Transaction transaction(database);
        if (!transaction.Began() || !database.LockPlayer(player.id))
            return Reply::ServerTrouble();
        std::vector<std::string> now_, later;
        for (auto [period, hundredths] : asked) {
            auto change = Protection::SetLimit(database, player.id, period, hundredths, now);
            if (!change)
                return Reply::ServerTrouble();
            // A cancelled increase is reported as in effect now, with the value asked for. An
            // unchanged limit goes into neither list, and if both stay empty the message says so.
            if (*change == Protection::Change::Now || *change == Protection::Change::CancelledIncrease)
                now_.push_back(Described(period, hundredths));
            else if (*change == Protection::Change::Later)
                later.push_back(Described(period, hundredths));
        }
        if (!transaction.Commit())
            return Reply::ServerTrouble();
        message.clear();
        auto join = [](const std::vector<std::string>& parts) {
            std::string text;
            for (const std::string& part : parts)
                text += (text.empty() ? "" : ", ") + part;
            return text;
        };
        if (!now_.empty())
            message = join(now_) + ": in effect now";
        // Uses the same `now` that SetLimit was given, so the time announced is one kIncreaseDelay
        // after the request. The separator appears only when some other limit took effect at once.
        if (!later.empty())
            message += (message.empty() ? "" : ". ") + join(later) + ": takes effect at "
                     + Protection::TimeText(now + Protection::kIncreaseDelay);
        if (message.empty())
            message = "Your limits are unchanged";
    }
    // Read after the commit, so the rows include the changes just made and any increase still
    // pending.
    auto limits = Protection::Limits(database, player.id, now);
    if (!limits)
        return Reply::ServerTrouble();
    return Reply::Success(message).With("data", LimitRows(*limits, now));
}

// Without a period this only reports the running break; with one it starts or extends it.
Reply ProtectionEndpoints::SelfExclude(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    std::int64_t now = server.Now();

    static constexpr std::array<std::pair<std::string_view, std::int64_t>, 4> kPeriods = {
        {{"1d", 1}, {"7d", 7}, {"30d", 30}, {"180d", 180}}};
    const std::string* period = form.Find("period");
    std::optional<std::int64_t> ends;
    if (!period) {
        ends = Protection::ExcludedUntil(database, player.id, now);
    } else {
        // 0 stands for a name that matched nothing in the table, so no entry there may have 0
        // days.
        std::int64_t days = 0;
        for (auto [name, count] : kPeriods)
            if (name == *period)
                days = count;
        if (days == 0)
            return Reply::Refusal("Choose a break of 1, 7, 30 or 180 days");
        Transaction transaction(database);
        if (!transaction.Began() || !database.LockPlayer(player.id))
            return Reply::ServerTrouble();
        // Asks for an end counted from now: "7d" adds 7 * 24 * 60 * 60 = 604800 seconds. The value
        // returned is the end that holds, which is later than the one asked for when a longer
        // break is already running, so the reply uses it and not the request.
        ends = Protection::Exclude(database, player.id, now + days * 24 * 60 * 60, now);
        if (!ends || !transaction.Commit())
            return Reply::ServerTrouble();
    }
    if (!ends)
        return Reply::ServerTrouble();
    std::string message = *ends > 0 ? "You are taking a break until " + Protection::TimeText(*ends)
                                    : std::string("You are not taking a break");
    return Reply::Success(message)
        .With("ends_at", *ends)
        .With("ends_at_text", *ends > 0 ? Protection::TimeText(*ends) : "");
}

// Reports how long the session has lasted and what the player has won or lost since it began.
Reply ProtectionEndpoints::Session(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    std::int64_t now = server.Now();

    // The session is the one this request's token belongs to.
    auto token = form.Credential("Bearer");
    if (!token || token->empty())
        return Reply::Refusal(Players::kSessionExpired);
    // Sessions are found by the digest of the token, not the token itself. The user id must match
    // too, so a token belonging to another player finds no row and is answered like an expired
    // session.
    Statement session = database.Prepare(
        "SELECT created_at FROM sessions WHERE token_hash = ?1 AND user_id = ?2 AND expires_at > ?3");
    session.BindBlob(1, Secrets::Digest(*token)).Bind(2, player.id).Bind(3, now);
    auto step = session.Step();
    if (step == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (step == Statement::Result::Done)
        return Reply::Refusal(Players::kSessionExpired);
    std::int64_t since = session.Int(0);

    // Only ledger rows tied to a game count, so other movements do not blur the result. COALESCE
    // turns a session without such rows into 0, and a loss comes out negative.
    Statement net = database.Prepare(
        "SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE user_id = ?1 AND game IS NOT NULL AND created_at >= ?2");
    net.Bind(1, player.id).Bind(2, since);
    if (net.Step() != Statement::Result::Row)
        return Reply::ServerTrouble();
    std::int64_t result = net.Int(0);
    auto excluded = Protection::ExcludedUntil(database, player.id, now);
    if (!excluded)
        return Reply::ServerTrouble();
    return Reply::Success("Session figures")
        .With("logged_in_at", since)
        .With("seconds", now - since)
        .With("net", Chips(result))
        .With("excluded_until", *excluded)
        .With("excluded_until_text", *excluded > 0 ? Protection::TimeText(*excluded) : "");
}

}  // namespace gameserver
