/*
 * Exercises the daily bonus calendar, referral earnings, team levels and invitation text by
 * posting requests to a server, then checks the replies against what the database holds. The
 * fixture logs in a demo account before a test body runs; helpers add players, friends who joined
 * with an invite code, and credited deposits. Time is part of the input: tests call Advance
 * between requests to cross day boundaries, so the order of claims, deposits and advances decides
 * the expected result. Database amounts and helper arguments are in hundredths of a chip, while
 * replies carry text in chips, so 1234 is read back as 12.34.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "ServerHarness.h"
#include "db/Database.h"
#include "promo/Referrals.h"
#include "wallet/Money.h"

namespace servertest {
namespace {

// Seconds in a day. The 64-bit type makes products with an int count of days 64-bit too.
constexpr std::int64_t kDay = 86400;

std::string StatusOf(const HttpReply& reply) { return reply.json.value("status", "<none>"); }
std::string MessageOf(const HttpReply& reply) { return reply.json.value("message", "<none>"); }

// Holds the demo account that acts as the referrer in the referral tests. Its three strings are
// filled by SetUp, so the helpers and test bodies can rely on them.
class Promotions : public ServerHarness {
public:
    void SetUp() override
    {
        // The base set-up has to come first, because the login and the query below already use the
        // harness.
        ServerHarness::SetUp();
        HttpReply login = Login(kDemoPhone, kDemoPassword);
        // The fatal check leaves SetUp before the reply's data is read, and GoogleTest then skips
        // the test body, so no test runs with an empty account id.
        ASSERT_EQ(StatusOf(login), "success") << login.body;
        demoId = login.json["data"].value("id", "");
        demoToken = login.json.value("token", "");
        demoCode = QueryText("SELECT invite_code FROM users WHERE id = " + demoId);
    }

    // The calendar's states in order, and the ids.
    std::vector<std::string> States(const std::string& id, const std::string& token, std::vector<std::string>* ids = nullptr)
    {
        // In the returned states "0" is claimable now, "1" is claimed and "2" is not open yet. A
        // failed request is reported but still returns, giving an empty list when the reply has no
        // data.
        HttpReply reply = Post("Daily_bonus", {{"userid", id}}, token);
        EXPECT_EQ(StatusOf(reply), "success") << reply.body;
        std::vector<std::string> states;
        if (!reply.json.contains("data"))
            return states;
        for (const auto& day : reply.json["data"]) {
            states.push_back(day.value("status", ""));
            // Ids are appended and the vector is not cleared, so pass an empty one. Otherwise
            // ids[i] no longer belongs to states[i].
            if (ids)
                ids->push_back(day.value("id", ""));
        }
        return states;
    }

    // Claims whatever day is claimable now; the reply.
    HttpReply ClaimToday(const std::string& id, const std::string& token)
    {
        // The calendar is fetched anew for each claim, because a new week brings new ids and an id
        // kept by the caller could be out of date.
        std::vector<std::string> ids;
        auto states = States(id, token, &ids);
        for (std::size_t i = 0; i < states.size(); ++i)
            if (states[i] == "0")
                return Post("Daily_bonus/claim_amount", {{"userid", id}, {"bonus_id", ids[i]}}, token);
        // With nothing claimable the first id is sent anyway, so the caller gets the server's own
        // refusal. After a claim on day 1 that id is today's, which yields "Already claimed
        // today". An empty calendar sends an empty id.
        return Post("Daily_bonus/claim_amount", {{"userid", id}, {"bonus_id", ids.empty() ? "" : ids[0]}}, token);
    }

    // Registers a player with an invite code, then logs in to obtain the id and token, returned in
    // that order. The phone needs at least six characters or substr throws; its tail becomes the
    // name, so 9822200001 gives "Friend 0001". RequestCode runs while the form is being built, so
    // the one-time code exists before the registration is posted.
    std::pair<std::string, std::string> Referred(const std::string& phone, const std::string& code)
    {
        HttpReply registered = Post("Auth/register", {{"name", "Friend " + phone.substr(6)},
                                                      {"phone", phone},
                                                      {"password", "Secret-one-1"},
                                                      {"invite_code", code},
                                                      {"otp", RequestCode(phone)}});
        EXPECT_EQ(StatusOf(registered), "success") << registered.body;
        HttpReply login = Login(phone, "Secret-one-1");
        return {login.json["data"].value("id", ""), login.json.value("token", "")};
    }

    // Runs the deposit hook the way the deposit code does: inside its own
    // transaction on a connection of its own.
    bool DepositCredited(const std::string& playerId, std::int64_t hundredths)
    {
        std::string error;
        auto database = gameserver::Database::Open(config.DatabaseTarget(), error);
        if (!database)
            return false;
        // Declared after the database, so it is destroyed before the connection it refers to.
        gameserver::Transaction transaction(*database);
        // The && chain fixes the order: the hook runs only in a transaction that began, and Commit
        // is reached only if the hook succeeded. A false result therefore covers a failure at any
        // of the three stages.
        return transaction.Began()
            && gameserver::Referrals::OnDepositCredited(*database, std::stoll(playerId), hundredths, now.load())
            && transaction.Commit();
    }

    nlohmann::json Summary(const std::string& id, const std::string& token)
    {
        // Returns the whole reply, since total, current and yesterday sit at its top level and not
        // under "data".
        return Post("Reffer_earn/my_bonus", {{"userid", id}}, token).json;
    }

    void ExpectLedgerMatches(const std::string& id)
    {
        // Compares each stored balance with the sum of its ledger entries, which catches a credit
        // that changed one but not the other. The checks are non-fatal, so one run reports all the
        // accounts that differ.
        Balances stored = StoredBalances(id), sums = LedgerSums(id);
        EXPECT_EQ(stored.wallet, sums.wallet);
        EXPECT_EQ(stored.bonus, sums.bonus);
        EXPECT_EQ(stored.winning, sums.winning);
    }

    // The id is kept as decimal text because it is joined into SQL, sent in forms and parsed again
    // by DepositCredited.
    std::string demoId, demoToken, demoCode;
};

TEST_F(Promotions, StreakRunsOnCalendarDaysAndRestartsAfterAMissedDay)
{
    auto [id, token] = NewPlayer("9811100001", "Secret-one-1");
    // Each step first moves the clock, then optionally claims, and then compares the whole
    // calendar. The message is checked only for steps that claim.
    struct Step {
        int advanceDays;
        bool claim;
        const char* message;  // of the claim
        std::vector<std::string> after;
    };
    // The streak survives only if the next claim comes on the following day. Day 2 is claimed one
    // day after day 1, and a day later day 3 opens but is left unclaimed. Two more days on, the
    // calendar is back to day 1 open, and the next claim pays 5 chips instead of 15.
    const std::vector<Step> steps = {
        {0, false, "", {"0", "2", "2", "2", "2", "2", "2"}},
        {0, true, "Day 1 bonus of 5 chips added to your bonus balance", {"1", "2", "2", "2", "2", "2", "2"}},
        {0, true, "Already claimed today", {"1", "2", "2", "2", "2", "2", "2"}},
        {1, false, "", {"1", "0", "2", "2", "2", "2", "2"}},
        {0, true, "Day 2 bonus of 10 chips added to your bonus balance", {"1", "1", "2", "2", "2", "2", "2"}},
        {1, false, "", {"1", "1", "0", "2", "2", "2", "2"}},
        {2, false, "", {"0", "2", "2", "2", "2", "2", "2"}},
        {0, true, "Day 1 bonus of 5 chips added to your bonus balance", {"1", "2", "2", "2", "2", "2", "2"}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        Advance(step.advanceDays * kDay);
        if (step.claim) {
            EXPECT_EQ(MessageOf(ClaimToday(id, token)), step.message) << "step " << i;
        }
        EXPECT_EQ(States(id, token), step.after) << "step " << i;
    }
    // Day 1, day 2 and day 1 again: 5 + 10 + 5 chips, or 2000 hundredths. The refused second claim
    // adds nothing.
    EXPECT_EQ(StoredBalances(id).bonus, 500 + 1000 + 500);
    ExpectLedgerMatches(id);
}

TEST_F(Promotions, AfterTheSeventhDayTheNextClaimStartsANewWeek)
{
    auto [id, token] = NewPlayer("9811100002", "Secret-one-1");
    std::vector<std::string> firstWeek;
    States(id, token, &firstWeek);
    for (int day = 1; day <= 7; ++day) {
        EXPECT_EQ(StatusOf(ClaimToday(id, token)), "success") << "day " << day;
        // The clock stays put after the seventh claim, so the check below sees the finished week
        // on the day it was completed. Advancing here as well would already show the new week.
        if (day < 7)
            Advance(kDay);
    }
    EXPECT_EQ(States(id, token), std::vector<std::string>(7, "1"));
    Advance(kDay);
    std::vector<std::string> secondWeek;
    EXPECT_EQ(States(id, token, &secondWeek), (std::vector<std::string>{"0", "2", "2", "2", "2", "2", "2"}));
    // Distinct ids keep a claim for the new day 1 from being taken for the day 1 that was already
    // paid.
    EXPECT_NE(secondWeek[0], firstWeek[0]) << "a new week has new ids";
    EXPECT_EQ(MessageOf(ClaimToday(id, token)), "Day 1 bonus of 5 chips added to your bonus balance");
    // The full week pays 5, 10, 15, 20, 25, 30 and 50 chips, and the last 500 is day 1 of the
    // second week: 160 chips altogether.
    EXPECT_EQ(StoredBalances(id).bonus, 500 + 1000 + 1500 + 2000 + 2500 + 3000 + 5000 + 500);
    ExpectLedgerMatches(id);
}

TEST_F(Promotions, ClaimsWithWrongIdsOrForOthersCreditNothing)
{
    auto [id, token] = NewPlayer("9811100003", "Secret-one-1");
    std::vector<std::string> ids;
    States(id, token, &ids);
    // Ids are numeric, and the one just below day 1 lies outside the player's current calendar, so
    // it must be unknown and not merely closed.
    const std::string yesterday = std::to_string(std::stoll(ids[0]) - 1);
    struct Case {
        Fields form;
        std::string token;
        const char* message;
    };
    // The first row names a real day that has not opened, hence its different message. The rows
    // after it cover ids that are out of range, malformed, empty or absent; the one with twenty
    // nines does not fit in 64 bits. The last two rows send a claimable id, so only the token can
    // be the reason for refusal.
    const std::vector<Case> cases = {
        {{{"userid", id}, {"bonus_id", ids[1]}}, token, "This day's bonus is not available yet"},
        {{{"userid", id}, {"bonus_id", yesterday}}, token, "Unknown bonus"},
        {{{"userid", id}, {"bonus_id", "abc"}}, token, "Unknown bonus"},
        {{{"userid", id}, {"bonus_id", "-1"}}, token, "Unknown bonus"},
        {{{"userid", id}, {"bonus_id", ""}}, token, "Unknown bonus"},
        {{{"userid", id}}, token, "Unknown bonus"},
        {{{"userid", id}, {"bonus_id", "99999999999999999999"}}, token, "Unknown bonus"},
        {{{"userid", id}, {"bonus_id", ids[0]}}, demoToken, "Session expired, please log in again"},
        {{{"userid", id}, {"bonus_id", ids[0]}}, "", "Session expired, please log in again"},
    };
    for (const Case& c : cases) {
        HttpReply reply = Post("Daily_bonus/claim_amount", c.form, c.token);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(StatusOf(reply), "error") << reply.body;
        EXPECT_EQ(MessageOf(reply), c.message) << reply.body;
    }
    // Both accounts are checked, because a claim for one player sent with the other's token must
    // credit neither of them.
    EXPECT_EQ(StoredBalances(id).bonus, 0);
    EXPECT_EQ(StoredBalances(demoId).bonus, 0);

    // Yesterday's claimed day, pressed again today, is refused as claimed.
    ASSERT_EQ(StatusOf(ClaimToday(id, token)), "success");
    Advance(kDay);
    // The id read before the claim is still recognised a day later, so the refusal says claimed
    // and not unknown.
    HttpReply stale = Post("Daily_bonus/claim_amount", {{"userid", id}, {"bonus_id", ids[0]}}, token);
    EXPECT_EQ(MessageOf(stale), "This day's bonus was already claimed");
    EXPECT_EQ(StoredBalances(id).bonus, 500);
}

TEST_F(Promotions, TwentyConcurrentClaimsOfTodayCreditOnce)
{
    auto [id, token] = NewPlayer("9811100004", "Secret-one-1");
    std::vector<std::string> ids;
    States(id, token, &ids);
    std::vector<std::future<HttpReply>> claims;
    // std::launch::async gives each request its own thread; a deferred launch would run them one
    // by one inside get(). The lambdas borrow local variables by reference, which is sound because
    // the futures are all waited for before those variables go away.
    for (int i = 0; i < 20; ++i)
        claims.push_back(std::async(std::launch::async, [&, this] {
            return Post("Daily_bonus/claim_amount", {{"userid", id}, {"bonus_id", ids[0]}}, token);
        }));
    // Counted on the test thread as the futures are collected, so it needs no atomic. The requests
    // that lose the race must be refused with the ordinary message, not with some other error.
    int credited = 0;
    for (auto& claim : claims) {
        HttpReply reply = claim.get();
        if (StatusOf(reply) == "success")
            ++credited;
        else
            EXPECT_EQ(MessageOf(reply), "Already claimed today") << reply.body;
    }
    EXPECT_EQ(credited, 1);
    EXPECT_EQ(StoredBalances(id).bonus, 500);
    // One ledger row shows that the credit happened once, which a correct final balance alone
    // would not prove.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM ledger WHERE user_id = " + id + " AND account = 'bonus'"), "1");
    ExpectLedgerMatches(id);
}

TEST_F(Promotions, InviteCodeLinksTheTeamAndOnlyTheFirstDepositEarns)
{
    auto [friendId, friendToken] = Referred("9822200001", demoCode);
    auto [strangerId, strangerToken] = NewPlayer("9822200002", "Secret-one-1");

    HttpReply team = Post("Reffer_earn/direct_team", {{"userid", demoId}}, demoToken);
    ASSERT_EQ(StatusOf(team), "success") << team.body;
    ASSERT_EQ(team.json["data"].size(), 1u);
    EXPECT_EQ(team.json["data"][0].value("userid", ""), friendId);
    EXPECT_EQ(team.json["data"][0].value("name", ""), "Friend 0001");
    EXPECT_EQ(team.json["data"][0].value("total_bonus", ""), "0");

    // 10% of the first deposit (1000 chips); the second earns nothing, and a
    // player nobody referred earns nobody anything.
    ASSERT_TRUE(DepositCredited(friendId, 100000));
    ASSERT_TRUE(DepositCredited(friendId, 500000));
    ASSERT_TRUE(DepositCredited(strangerId, 100000));
    // A tenth of 100000 is 10000 hundredths, shown as "100". Had the second deposit counted, the
    // total would be 600, and a credited stranger's deposit would show as an extra row in the
    // table.
    nlohmann::json summary = Summary(demoId, demoToken);
    EXPECT_EQ(summary.value("total", ""), "100");
    EXPECT_EQ(summary.value("current", ""), "100");
    EXPECT_EQ(summary.value("yesterday", ""), "0");
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM referral_earnings"), "1");

    team = Post("Reffer_earn/direct_team", {{"userid", demoId}}, demoToken);
    EXPECT_EQ(team.json["data"][0].value("todays_bonus", ""), "100");
    EXPECT_EQ(team.json["data"][0].value("total_bonus", ""), "100");
    // Crossing one day moves the same earning from today's figure to yesterday's, while the record
    // keeps the date on which it was earned.
    Advance(kDay);
    EXPECT_EQ(Summary(demoId, demoToken).value("yesterday", ""), "100");
    team = Post("Reffer_earn/direct_team", {{"userid", demoId}}, demoToken);
    EXPECT_EQ(team.json["data"][0].value("todays_bonus", ""), "0");

    HttpReply records = Post("Reffer_earn/bonus_records_all", {{"userid", demoId}}, demoToken);
    ASSERT_EQ(records.json["data"].size(), 1u) << records.body;
    EXPECT_EQ(records.json["data"][0].value("from_user", ""), friendId);
    EXPECT_EQ(records.json["data"][0].value("type", ""), "First deposit");
    EXPECT_EQ(records.json["data"][0].value("amount", ""), "100");
    EXPECT_EQ(records.json["data"][0].value("date", ""), "2023-11-14");
}

TEST_F(Promotions, ReferralCyclesAndSelfReferralsEarnNoMoreThanOneLevel)
{
    auto [a, aToken] = NewPlayer("9822200011", "Secret-one-1");
    auto [b, bToken] = NewPlayer("9822200012", "Secret-one-1");
    // Registration cannot make these links; a database edited by hand can.
    ExecSql("UPDATE users SET invited_by = " + a + " WHERE id = " + b);
    // Closes the loop, so a and b are now each other's referrer. An unbounded walk up the chain
    // would not end here.
    ExecSql("UPDATE users SET invited_by = " + b + " WHERE id = " + a);
    ExecSql("UPDATE users SET invited_by = id WHERE id = " + demoId);
    ASSERT_TRUE(DepositCredited(b, 10000));
    ASSERT_TRUE(DepositCredited(a, 20000));
    ASSERT_TRUE(DepositCredited(demoId, 30000));
    // Only the direct referrer is paid: b's 100 chips give a 10, and a's 200 chips give b 20. A
    // second level would hand part of a deposit back to the depositor. The demo account, its own
    // referrer, earns nothing from its 300 chips.
    EXPECT_EQ(Summary(a, aToken).value("total", ""), "10");
    EXPECT_EQ(Summary(b, bToken).value("total", ""), "20");
    EXPECT_EQ(Summary(demoId, demoToken).value("total", ""), "0");
}

TEST_F(Promotions, ClaimMovesExactlyTheCurrentBonusToTheBonusBalanceOnce)
{
    auto [friendId, friendToken] = Referred("9822200021", demoCode);
    HttpReply empty = Post("Reffer_earn/claim_bonus", {{"userid", demoId}}, demoToken);
    EXPECT_EQ(MessageOf(empty), "No referral bonus to claim");

    // Taken before the deposit, so the later checks measure the change and do not depend on the
    // account's opening balances.
    const Balances before = StoredBalances(demoId);
    // A tenth of 12345 is 1234.5 hundredths. The half is dropped, so 12.34 chips are earned, not
    // 12.35.
    ASSERT_TRUE(DepositCredited(friendId, 12345));
    HttpReply claim = Post("Reffer_earn/claim_bonus", {{"userid", demoId}}, demoToken);
    EXPECT_EQ(MessageOf(claim), "Referral bonus of 12.34 chips added to your bonus balance") << claim.body;
    EXPECT_EQ(claim.json.value("bonus", ""), gameserver::Money::FormatHundredths(before.bonus + 1234)) << claim.body;
    EXPECT_EQ(StoredBalances(demoId).bonus, before.bonus + 1234);
    EXPECT_EQ(StoredBalances(demoId).wallet, before.wallet);
    nlohmann::json summary = Summary(demoId, demoToken);
    // Claiming empties current but leaves total alone, since total counts what was ever earned.
    EXPECT_EQ(summary.value("total", ""), "12.34");
    EXPECT_EQ(summary.value("current", ""), "0");
    EXPECT_EQ(MessageOf(Post("Reffer_earn/claim_bonus", {{"userid", demoId}}, demoToken)), "No referral bonus to claim");
    EXPECT_EQ(MessageOf(Post("Reffer_earn/claim_bonus", {{"userid", demoId}}, friendToken)),
              "Session expired, please log in again");
    // Neither the repeated claim nor the one with the friend's token may have added a second 1234.
    EXPECT_EQ(StoredBalances(demoId).bonus, before.bonus + 1234);
    ExpectLedgerMatches(demoId);
}

TEST_F(Promotions, LevelRewardsArriveOnceWhenTheTeamReachesThem)
{
    HttpReply levels = Post("Game_settings/lvl_inc_setting", {});
    ASSERT_EQ(StatusOf(levels), "success") << levels.body;
    ASSERT_GE(levels.json["data"].size(), 2u);
    EXPECT_EQ(levels.json["data"][0].value("members", ""), "5");
    EXPECT_EQ(levels.json["data"][0].value("amount", ""), "50");
    EXPECT_EQ(levels.json["data"][1].value("members", ""), "10");

    // Builds ten-digit phones 9833300001 to 9833300004. Four members are one short of the first
    // level, so both the summary and the ranking must still be empty-handed.
    for (int i = 1; i <= 4; ++i)
        Referred("98333000" + std::string(i < 10 ? "0" : "") + std::to_string(i), demoCode);
    EXPECT_EQ(Summary(demoId, demoToken).value("total", ""), "0");
    EXPECT_TRUE(Post("Reffer_earn/rank", {}).json["data"].empty());
    Referred("9833300005", demoCode);

    // The ranking counts the level before the referrer has looked.
    HttpReply rank = Post("Reffer_earn/rank", {});
    ASSERT_EQ(rank.json["data"].size(), 1u) << rank.body;
    EXPECT_EQ(rank.json["data"][0].value("rank", ""), "1");
    EXPECT_EQ(rank.json["data"][0].value("gameid", ""), demoId);
    EXPECT_EQ(rank.json["data"][0].value("prize", ""), "50");
    // Asked twice on purpose: a reward granted again on each look would make the second answer
    // 100.
    EXPECT_EQ(Summary(demoId, demoToken).value("total", ""), "50");
    EXPECT_EQ(Summary(demoId, demoToken).value("total", ""), "50") << "a level pays once";
    HttpReply records = Post("Reffer_earn/bonus_records_all", {{"userid", demoId}}, demoToken);
    ASSERT_EQ(records.json["data"].size(), 1u);
    EXPECT_EQ(records.json["data"][0].value("type", ""), "Team of 5");

    // The ranking is read again after the summaries. A prize of 100 would mean that the same level
    // had been counted twice.
    EXPECT_EQ(Post("Reffer_earn/rank", {}).json["data"][0].value("prize", ""), "50") << "a level pays once";
}

TEST_F(Promotions, AHugeTeamIsServedInPagesThatSaySo)
{
    // Writes the members straight into the table, without registrations. Adding i to 100000000 and
    // dropping the leading 1 pads it to eight digits, so i = 1 gives phone 9700000001 and i =
    // 10000 gives 9700010000.
    ExecSql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
            "INSERT INTO users(phone, name, password_hash, invite_code, invited_by, created_at) "
            "SELECT '97' || substr(CAST(100000000 + i AS TEXT), 2), 'Member ' || i, 'x', 'TEAM' || i, "
            + demoId + ", 1700000000 FROM n");
    HttpReply first = Post("Reffer_earn/direct_team", {{"userid", demoId}}, demoToken);
    ASSERT_EQ(StatusOf(first), "success") << first.body.substr(0, 300);
    EXPECT_EQ(first.json["data"].size(), 50u);
    // Members and pages are read with integer defaults, so they must be JSON numbers, unlike the
    // amounts, which are strings. At 50 a page, 10000 members fill exactly 200 pages.
    EXPECT_EQ(first.json.value("members", 0), 10000);
    EXPECT_EQ(first.json.value("pages", 0), 200);
    EXPECT_EQ(MessageOf(first), "Showing 1-50 of 10000 team members");
    HttpReply last = Post("Reffer_earn/direct_team", {{"userid", demoId}, {"page", "200"}}, demoToken);
    EXPECT_EQ(last.json["data"].size(), 50u);
    // Page 200 holds members 9951 to 10000, so its last row is the last one inserted. This also
    // pins the order of the list across pages.
    EXPECT_EQ(last.json["data"][49].value("name", ""), "Member 10000");
    // A page past the end is a valid request with no rows, whereas the malformed numbers below are
    // errors. The longest of those is too large for a 32-bit integer.
    HttpReply beyond = Post("Reffer_earn/direct_team", {{"userid", demoId}, {"page", "201"}}, demoToken);
    EXPECT_EQ(StatusOf(beyond), "success");
    EXPECT_TRUE(beyond.json["data"].empty());
    for (const char* bad : {"0", "x", "-1", "99999999999"})
        EXPECT_EQ(MessageOf(Post("Reffer_earn/direct_team", {{"userid", demoId}, {"page", bad}}, demoToken)),
                  "Choose a page from 1")
            << bad;
    // Every level of the seeded table is reached, each once.
    EXPECT_EQ(Summary(demoId, demoToken).value("total", ""), "3970");

    // A first deposit from each member: the record lists stop at 100 and say so.
    ExecSql("INSERT INTO referral_earnings(referrer_id, from_user_id, kind, source, amount, created_at) "
            "SELECT invited_by, id, 'deposit', 'deposit:' || id, 100, 1700000000 FROM users WHERE invited_by = "
            + demoId);
    for (std::pair<const char*, Fields> list : {std::pair<const char*, Fields>{"Reffer_earn/bonus_records_all", {{"userid", demoId}}},
                                                {"Reffer_earn/my_bonus_records", {{"userid", demoId}, {"duration", "last_month"}}}}) {
        HttpReply records = Post(list.first, list.second, demoToken);
        EXPECT_EQ(records.json["data"].size(), 100u) << list.first;
        EXPECT_EQ(MessageOf(records), "Showing the latest 100 bonus records") << list.first;
    }
    // Each of the 10000 inserted rows is worth 100 hundredths, or one chip, so 10000 is added to
    // the 3970 from levels. The total covers all the records although the lists stop at 100.
    EXPECT_EQ(Summary(demoId, demoToken).value("total", ""), "13970");
}

TEST_F(Promotions, OwnRecordsCoverTheChosenDurationOnly)
{
    auto [friendId, friendToken] = Referred("9844400001", demoCode);
    ASSERT_TRUE(DepositCredited(friendId, 10000));
    // Records 3, 20 and 40 days old besides today's.
    for (int age : {3, 20, 40})
        ExecSql("INSERT INTO referral_earnings(referrer_id, from_user_id, kind, source, amount, created_at) VALUES("
                + demoId + ", NULL, 'level', 'old:" + std::to_string(age) + "', 100, "
                + std::to_string(now.load() - age * kDay) + ")");
    struct Case {
        const char* duration;
        std::size_t rows;
    };
    // The 7-day list holds today's record and the one 3 days old; the month adds the one 20 days
    // old. The record aged 40 days falls outside both.
    for (Case c : {Case{"last_7_days", 2}, Case{"last_month", 3}}) {
        HttpReply reply = Post("Reffer_earn/my_bonus_records", {{"userid", demoId}, {"duration", c.duration}}, demoToken);
        ASSERT_EQ(StatusOf(reply), "success") << reply.body;
        ASSERT_EQ(reply.json["data"].size(), c.rows) << c.duration;
        // Today's deposit earned 10 chips and the older rows are worth 1 each, so finding "10" in
        // front shows that the newest record comes first.
        EXPECT_EQ(reply.json["data"][0].value("amount", ""), "10");
        EXPECT_EQ(reply.json["data"][0].value("date", ""), "2023-11-14");
        EXPECT_FALSE(reply.json["data"][0].value("id", "").empty());
    }
    // The duration must match exactly: capitals and a trailing space are refused and not tidied
    // up. Leaving the field out, as tested after the loop, gets the same message.
    for (const char* bad : {"", "last_year", "LAST_7_DAYS", "last_7_days "}) {
        HttpReply reply = Post("Reffer_earn/my_bonus_records", {{"userid", demoId}, {"duration", bad}}, demoToken);
        EXPECT_EQ(MessageOf(reply), "Choose last_7_days or last_month") << bad;
    }
    EXPECT_EQ(MessageOf(Post("Reffer_earn/my_bonus_records", {{"userid", demoId}}, demoToken)),
              "Choose last_7_days or last_month");
}

TEST_F(Promotions, InvitationTextCarriesThePlayersOwnCode)
{
    HttpReply reply = Post("Reffer_earn/reffer_text", {{"userid", demoId}}, demoToken);
    ASSERT_EQ(StatusOf(reply), "success") << reply.body;
    std::string text = MessageOf(reply);
    EXPECT_NE(text.find("invite code " + demoCode), std::string::npos) << text;
    EXPECT_NE(text.find("https://tablestakes.example/join?invite=" + demoCode), std::string::npos) << text;
    // This address already has a query, so the code must be joined with "&", where the address
    // before it took "?". It also shows that a changed setting is used by the next request.
    ExecSql("UPDATE settings SET value = 'https://play.example/start?src=app' WHERE key = 'referral_join_address'");
    text = MessageOf(Post("Reffer_earn/reffer_text", {{"userid", demoId}}, demoToken));
    EXPECT_NE(text.find("https://play.example/start?src=app&invite=" + demoCode), std::string::npos) << text;
    EXPECT_EQ(MessageOf(Post("Reffer_earn/reffer_text", {{"userid", demoId}})), "Session expired, please log in again");
}

}  // namespace
}  // namespace servertest
