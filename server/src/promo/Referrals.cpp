/*
 * Records what players earn by inviting others, and lets them view and claim it. Deposit shares
 * are inserted by OnDepositCredited; level rewards are inserted when they are needed, either for
 * the acting player or, before a ranking, for every referrer. Both end up in referral_earnings,
 * where the unique source makes repeated inserts harmless and a null claim_id marks an earning as
 * unpaid. Claim marks those rows and moves their sum to the bonus balance, while the other
 * endpoints report on them or on the settings behind them.
 */
#include "promo/Referrals.h"

#include <algorithm>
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

// Used when the setting is missing or unreadable; it equals the value that PromoSchema::Seed
// stores.
constexpr std::int64_t kDefaultSharePercent = 10;
constexpr const char* kDefaultJoinAddress = "https://tablestakes.example/join";

// A small unsigned decimal, or nothing.
std::optional<std::int64_t> SmallNumber(std::string_view text, std::int64_t max)
{
    // Nine digits give at most 999,999,999, so the loop cannot overflow before the result is
    // compared with max.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value <= max ? std::optional(value) : std::nullopt;
}

// The setting "0" is valid and turns the share off. A missing key, an empty text, "abc" or "101"
// all give the default of 10.
std::int64_t SharePercent(Database& database)
{
    auto text = PromoDays::Setting(database, "referral_deposit_share_percent", "");
    return SmallNumber(text, 100).value_or(kDefaultSharePercent);
}

// Records the levels the direct team has reached, each dated when the member
// who completed it registered.
bool AwardLevels(Database& database, std::int64_t referrerId)
{
    // Members are numbered by id, and the join keeps the one whose number equals a level's
    // threshold. With 12 members, levels 5 and 10 match and take the dates of the 5th and 10th
    // member. The reward belongs to the team, so from_user_id is null. A source such as
    // 'level:7:10' exists once, so running this again adds nothing, and a later change of a
    // level's amount does not alter rewards already recorded.
    Statement award = database.Prepare(
        "INSERT INTO referral_earnings(referrer_id, from_user_id, kind, level_members, source, amount, created_at) "
        "SELECT ?1, NULL, 'level', l.members, 'level:' || CAST(?1 AS TEXT) || ':' || CAST(l.members AS TEXT), l.amount, "
        "m.created_at FROM referral_levels l JOIN "
        "(SELECT created_at, ROW_NUMBER() OVER (ORDER BY id) AS n FROM users WHERE invited_by = ?1) m ON m.n = l.members "
        "WHERE l.amount >= 0 ON CONFLICT(source) DO NOTHING");
    award.Bind(1, referrerId);
    return award.Run();
}

// The same for every referrer, before the ranking compares them.
bool AwardAllLevels(Database& database)
{
    // PARTITION BY restarts the numbering for each inviter. The source text has to be built
    // exactly as in AwardLevels; with a different spelling the same level would be recorded twice.
    Statement award = database.Prepare(
        "INSERT INTO referral_earnings(referrer_id, from_user_id, kind, level_members, source, amount, created_at) "
        "SELECT m.invited_by, NULL, 'level', l.members, "
        "'level:' || CAST(m.invited_by AS TEXT) || ':' || CAST(l.members AS TEXT), l.amount, m.created_at "
        "FROM referral_levels l JOIN "
        "(SELECT invited_by, created_at, ROW_NUMBER() OVER (PARTITION BY invited_by ORDER BY id) AS n "
        "FROM users WHERE invited_by IS NOT NULL) m ON m.n = l.members "
        "WHERE l.amount >= 0 ON CONFLICT(source) DO NOTHING");
    return award.Run();
}

// The acting player of a referral endpoint, with their level rewards brought
// up to date.
std::variant<Player, Reply> ActingReferrer(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* player = std::get_if<Player>(&acting)) {
        // This transaction ends before the endpoint goes on, so Claim can open its own afterwards
        // and still find the new levels. A refusal from ActingFor skips the block and is passed on
        // as it is.
        Transaction transaction(database);
        if (!transaction.Began() || !AwardLevels(database, player->id) || !transaction.Commit())
            return Reply::ServerTrouble();
    }
    return acting;
}

using Acting = std::variant<Player, Reply>;

// Sums of a referrer's earnings: all, unclaimed, and those made in [from, to).
struct Sums {
    std::int64_t total = 0, current = 0, window = 0;
};

// An aggregate without GROUP BY returns one row even when the player has no earnings, and COALESCE
// turns its nulls into zeros. Anything but a row is therefore a failure. The window includes
// `from` and excludes `to`, so an earning made at midnight counts for one day only.
std::optional<Sums> SumsOf(Database& database, std::int64_t referrerId, std::int64_t from, std::int64_t to)
{
    Statement query = database.Prepare(
        "SELECT COALESCE(SUM(amount), 0), COALESCE(SUM(CASE WHEN claim_id IS NULL THEN amount ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN created_at >= ?2 AND created_at < ?3 THEN amount ELSE 0 END), 0) "
        "FROM referral_earnings WHERE referrer_id = ?1");
    query.Bind(1, referrerId).Bind(2, from).Bind(3, to);
    if (query.Step() != Statement::Result::Row)
        return std::nullopt;
    return Sums{query.Int(0), query.Int(1), query.Int(2)};
}

// Only level rows use `members`; deposit rows have no level_members value.
std::string KindText(const std::string& kind, std::int64_t members)
{
    if (kind == "deposit")
        return "First deposit";
    return "Team of " + std::to_string(members);
}

// The rows of a record query bound to return one row more than the cap; the
// reply says when the list was cut.
template <class Row>
Reply CappedRecords(Statement& query, Row row)
{
    Reply::Json rows = Reply::Json::array();
    Statement::Result step;
    bool more = false;
    // The row beyond the cap is not added; it only shows that more exist. Reading on to the end
    // also means that an error after some rows gives a failure and not a list that looks complete.
    while ((step = query.Step()) == Statement::Result::Row) {
        if (std::int64_t(rows.size()) == Referrals::kRecordCap)
            more = true;
        else
            rows.push_back(row(query));
    }
    if (step == Statement::Result::Error)
        return Reply::ServerTrouble();
    return Reply::Success(more ? "Showing the latest " + std::to_string(Referrals::kRecordCap) + " bonus records"
                               : "Bonus records")
        .With("data", std::move(rows));
}

}  // namespace

// False means that the database failed. An unknown player, a player without an inviter or an
// amount of zero or less leaves nothing to record and returns true. No transaction is opened here,
// so the insert belongs to the caller's if one is running.
bool Referrals::OnDepositCredited(Database& database, std::int64_t playerId, std::int64_t amountHundredths,
                                  std::int64_t now)
{
    Statement inviter = database.Prepare("SELECT invited_by FROM users WHERE id = ?1");
    inviter.Bind(1, playerId);
    auto found = inviter.Step();
    if (found == Statement::Result::Error)
        return false;
    if (found == Statement::Result::Done || inviter.IsNull(0))
        return true;
    std::int64_t referrerId = inviter.Int(0);
    if (referrerId == playerId || amountHundredths <= 0)
        return true;
    // Deposits are bounded well below the point where this could overflow.
    std::int64_t share = amountHundredths * SharePercent(database) / 100;
    // The source names the player and not the deposit, so only the first recorded deposit of a
    // player earns a share. Later ones meet the conflict, insert nothing and still return true.
    // The division drops the remainder: 12345 hundredths at 10 percent earn 1234.
    Statement earn = database.Prepare(
        "INSERT INTO referral_earnings(referrer_id, from_user_id, kind, source, amount, created_at) "
        "VALUES(?1, ?2, 'deposit', ?3, ?4, ?5) ON CONFLICT(source) DO NOTHING");
    earn.Bind(1, referrerId).Bind(2, playerId).Bind(3, "deposit:" + std::to_string(playerId)).Bind(4, share).Bind(5, now);
    return earn.Run();
}

Reply Referrals::Summary(const ServerContext& server, Database& database, const Form& form)
{
    Acting acting = ActingReferrer(server, database, form);
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    std::int64_t today = PromoDays::DayOf(server.Now());
    // The window is yesterday. If today is day 20000, it runs from 1,727,913,600 up to but not
    // including 1,728,000,000. Earnings made today count in the total but not in this figure.
    auto sums = SumsOf(database, player.id, PromoDays::StartOf(today - 1), PromoDays::StartOf(today));
    if (!sums)
        return Reply::ServerTrouble();
    return Reply::Success("Referral bonus loaded")
        .With("total", Money::FormatHundredths(sums->total))
        .With("current", Money::FormatHundredths(sums->current))
        .With("yesterday", Money::FormatHundredths(sums->window));
}

Reply Referrals::Team(const ServerContext& server, Database& database, const Form& form)
{
    Acting acting = ActingReferrer(server, database, form);
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    std::int64_t page = 1;
    // A missing or empty page means the first one, while "0", "abc" or a number above a million is
    // refused. The upper limit also keeps the row offset computed below small.
    if (const std::string* text = form.Find("page"); text && !text->empty()) {
        auto parsed = SmallNumber(*text, 1'000'000);
        if (!parsed || *parsed == 0)
            return Reply::Refusal("Choose a page from 1");
        page = *parsed;
    }

    Statement count = database.Prepare("SELECT COUNT(*) FROM users WHERE invited_by = ?1");
    count.Bind(1, player.id);
    if (count.Step() != Statement::Result::Row)
        return Reply::ServerTrouble();
    std::int64_t members = count.Int(0);
    // Rounds up: if a page held 20 rows, 41 members would need (41 + 19) / 20 = 3 pages. An empty
    // team still has one page, so page 1 of 1 is a valid answer.
    std::int64_t pages = std::max<std::int64_t>(1, (members + kTeamPage - 1) / kTeamPage);

    std::int64_t todayStart = PromoDays::StartOf(PromoDays::DayOf(server.Now()));
    // The LEFT JOIN keeps members who have earned nothing yet, with zeros. Matching the referrer
    // as well leaves out earnings a member brought to someone else, and level rewards belong to no
    // row here because their from_user_id is null. The order by id keeps members in the same place
    // from page to page.
    Statement query = database.Prepare(
        "SELECT users.id, users.name, "
        "COALESCE(SUM(CASE WHEN e.created_at >= ?2 THEN e.amount ELSE 0 END), 0), COALESCE(SUM(e.amount), 0) "
        "FROM users LEFT JOIN referral_earnings e ON e.from_user_id = users.id AND e.referrer_id = ?1 "
        "WHERE users.invited_by = ?1 GROUP BY users.id, users.name ORDER BY users.id LIMIT ?3 OFFSET ?4");
    query.Bind(1, player.id).Bind(2, todayStart).Bind(3, kTeamPage).Bind(4, (page - 1) * kTeamPage);
    Reply::Json rows = Reply::Json::array();
    Statement::Result step;
    while ((step = query.Step()) == Statement::Result::Row)
        rows.push_back({{"userid", std::to_string(query.Int(0))},
                        {"name", query.Text(1)},
                        {"todays_bonus", Money::FormatHundredths(query.Int(2))},
                        {"total_bonus", Money::FormatHundredths(query.Int(3))}});
    if (step == Statement::Result::Error)
        return Reply::ServerTrouble();

    std::string message = "No team members yet";
    if (!rows.empty()) {
        // With 20 rows to a page, page 2 holding 5 of 25 members reads "Showing 21-25 of 25 team
        // members".
        std::int64_t first = (page - 1) * kTeamPage + 1;
        message = "Showing " + std::to_string(first) + "-" + std::to_string(first + std::int64_t(rows.size()) - 1)
                + " of " + std::to_string(members) + " team members";
    } else if (members > 0) {
        // A page past the end is not refused; it succeeds with an empty list and names the last
        // page in the message.
        message = "No team members on page " + std::to_string(page) + " of " + std::to_string(pages);
    }
    return Reply::Success(std::move(message))
        .With("data", std::move(rows))
        .With("members", members)
        .With("page", page)
        .With("pages", pages);
}

Reply Referrals::Ranking(const ServerContext&, Database& database, const Form&)
{
    {
        // The ranking reads stored earnings only, so a referrer who never opened a referral page
        // would lack their level rewards without this step. The block ends the transaction before
        // the query starts.
        Transaction transaction(database);
        if (!transaction.Began() || !AwardAllLevels(database) || !transaction.Commit())
            return Reply::ServerTrouble();
    }
    // Claimed and unclaimed earnings count alike, so claiming does not lower a place. Equal prizes
    // are ordered by the lower player id and still get different ranks, because the rank is just a
    // running count.
    Statement query = database.Prepare(
        "SELECT referrer_id, SUM(amount) AS prize FROM referral_earnings GROUP BY referrer_id "
        "HAVING SUM(amount) > 0 ORDER BY prize DESC, referrer_id LIMIT ?1");
    query.Bind(1, kRankSize);
    Reply::Json rows = Reply::Json::array();
    Statement::Result step;
    int rank = 0;
    while ((step = query.Step()) == Statement::Result::Row)
        rows.push_back({{"rank", std::to_string(++rank)},
                        {"gameid", std::to_string(query.Int(0))},
                        {"prize", Money::FormatHundredths(query.Int(1))}});
    if (step == Statement::Result::Error)
        return Reply::ServerTrouble();
    return Reply::Success("Top referrers").With("data", std::move(rows));
}

Reply Referrals::AllRecords(const ServerContext& server, Database& database, const Form& form)
{
    Acting acting = ActingReferrer(server, database, form);
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    // Several earnings can share one second, and the id puts those in a fixed order, newest first.
    Statement query = database.Prepare(
        "SELECT from_user_id, kind, level_members, amount, created_at FROM referral_earnings WHERE referrer_id = ?1 "
        "ORDER BY created_at DESC, id DESC LIMIT ?2");
    // One row more than the cap, which CappedRecords needs to notice that the list was cut.
    query.Bind(1, player.id).Bind(2, kRecordCap + 1);
    return CappedRecords(query, [](Statement& row) -> Reply::Json {
        // A null from_user_id belongs to a level reward, which is shown as coming from "Team".
        return {{"from_user", row.IsNull(0) ? std::string("Team") : std::to_string(row.Int(0))},
                {"date", PromoDays::DateText(row.Int(4))},
                {"amount", Money::FormatHundredths(row.Int(3))},
                {"type", KindText(row.Text(1), row.Int(2))}};
    });
}

Reply Referrals::RecentRecords(const ServerContext& server, Database& database, const Form& form)
{
    Acting acting = ActingReferrer(server, database, form);
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    const std::string* duration = form.Find("duration");
    // A missing duration is refused like an unknown one. "last_month" means 30 days and not a
    // calendar month.
    std::int64_t days = 0;
    if (duration && *duration == "last_7_days")
        days = 7;
    else if (duration && *duration == "last_month")
        days = 30;
    else
        return Reply::Refusal("Choose last_7_days or last_month");

    std::int64_t today = PromoDays::DayOf(server.Now());
    Statement query = database.Prepare(
        "SELECT id, amount, created_at FROM referral_earnings WHERE referrer_id = ?1 AND created_at >= ?2 "
        "ORDER BY created_at DESC, id DESC LIMIT ?3");
    // Today counts as one of the days, hence the + 1. On day 20000, seven days start at day 19994
    // and cover 19994 to 20000.
    query.Bind(1, player.id).Bind(2, PromoDays::StartOf(today - days + 1)).Bind(3, kRecordCap + 1);
    return CappedRecords(query, [](Statement& row) -> Reply::Json {
        return {{"id", std::to_string(row.Int(0))},
                {"amount", Money::FormatHundredths(row.Int(1))},
                {"date", PromoDays::DateText(row.Int(2))}};
    });
}

Reply Referrals::Claim(const ServerContext& server, Database& database, const Form& form)
{
    Acting acting = ActingReferrer(server, database, form);
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    std::int64_t now = server.Now();

    Transaction transaction(database);
    // ActingReferrer has already committed this player's level rewards, so they are part of what
    // is claimed below.
    if (!transaction.Began() || !database.LockPlayer(player.id))
        return Reply::ServerTrouble();
    // The claim row comes first, with an amount of 0, because the earnings are marked with its id.
    // The real amount is filled in once they have been added up.
    Statement open = database.Prepare("INSERT INTO referral_claims(user_id, amount, created_at) VALUES(?1, 0, ?2)");
    open.Bind(1, player.id).Bind(2, now);
    if (!open.Run())
        return Reply::ServerTrouble();
    std::int64_t claimId = database.LastInsertId();
    // The claim pays exactly the earnings it marks; a concurrent claim finds
    // them marked already.
    Statement mark = database.Prepare(
        "UPDATE referral_earnings SET claim_id = ?2 WHERE referrer_id = ?1 AND claim_id IS NULL RETURNING amount");
    mark.Bind(1, player.id).Bind(2, claimId);
    std::int64_t amount = 0;
    Statement::Result step;
    // Adding up the amounts returned by the update, and not those of a separate query, ties the
    // sum to exactly the rows that were marked.
    while ((step = mark.Step()) == Statement::Result::Row)
        amount += mark.Int(0);
    if (step == Statement::Result::Error)
        return Reply::ServerTrouble();
    // Leaves without Commit, so the claim row opened above with an amount of 0 is not committed.
    if (amount == 0)
        return Reply::Refusal("No referral bonus to claim");

    Statement total = database.Prepare("UPDATE referral_claims SET amount = ?2 WHERE id = ?1");
    total.Bind(1, claimId).Bind(2, amount);
    if (!total.Run())
        return Reply::ServerTrouble();
    // The reason carries the claim's id, which links the credit to the earnings marked with it.
    // The commit comes last, so marks, claim amount and credit take effect together.
    auto credited = Balances::Credit(database, player.id, "bonus", amount,
                                     "referral bonus claim " + std::to_string(claimId), now);
    if (!credited || !transaction.Commit())
        return Reply::ServerTrouble();
    Reply reply = Reply::Success("Referral bonus of " + Money::FormatHundredths(amount)
                                 + " chips added to your bonus balance");
    return Balances::Name(reply, credited->after);
}

Reply Referrals::InvitationText(const ServerContext& server, Database& database, const Form& form)
{
    // Calls ActingFor directly, because the text depends on no earnings and the level rewards need
    // not be brought up to date.
    Acting acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    std::string address = PromoDays::Setting(database, "referral_join_address", kDefaultJoinAddress);
    // An address that already has a query is extended with '&', so "join?lang=en" becomes
    // "join?lang=en&invite=" and then the code.
    address += address.find('?') == std::string::npos ? "?invite=" : "&invite=";
    address += player.inviteCode;
    return Reply::Success("Join me on Table Stakes! Register with my invite code "
                          + player.inviteCode + ": " + address);
}

Reply Referrals::Levels(const ServerContext&, Database& database, const Form&)
{
    // The levels are the same for everyone, so no acting player is looked up. They are read from
    // the table on each call, so an edited amount shows at once.
    Statement query = database.Prepare("SELECT members, amount FROM referral_levels ORDER BY members");
    Reply::Json rows = Reply::Json::array();
    Statement::Result step;
    while ((step = query.Step()) == Statement::Result::Row)
        rows.push_back({{"members", std::to_string(query.Int(0))}, {"amount", Money::FormatHundredths(query.Int(1))}});
    if (step == Statement::Result::Error)
        return Reply::ServerTrouble();
    return Reply::Success("Referral levels").With("data", std::move(rows));
}

}  // namespace gameserver
