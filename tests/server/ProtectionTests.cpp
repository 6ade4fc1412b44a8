/*
 * Exercises deposit limits, self-exclusion, session figures and round history through HTTP
 * requests, moving the harness clock by hand to cross days, weeks and rounds. The helpers act for
 * the demo player with the token kept in the fixture, and some deposits and ledger entries are
 * inserted by SQL to bring the account to a chosen point. Requests give amounts in whole chips,
 * while the database holds hundredths, so a deposit row of 70000 is 700 chips. The clock has to be
 * in a round's betting phase before a bet is placed.
 */
#include <gtest/gtest.h>

#include <string>

#include "ServerHarness.h"

namespace servertest {
namespace {

constexpr std::int64_t kDay = 24 * 60 * 60;
constexpr const char* kTid = "5a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";

// The demo player on the harness's hand-stepped clock, which starts on a
// Tuesday at 22:13:20 UTC.
class Protection : public ServerHarness {
protected:
    void SetUp() override
    {
        ServerHarness::SetUp();
        HttpReply login = Login(kDemoPhone, kDemoPassword);
        token = login.json.value("token", "");
        userId = login.json["data"].value("id", "");
        // Many checks below expect an error, and an empty token could produce one for the wrong
        // reason, so a failed login ends the test here.
        ASSERT_FALSE(token.empty()) << login.body;
    }

    // Without fields this only reads the limits; with fields it sets them. A successful reply
    // lists the limits by period in both cases.
    HttpReply Limits(Fields fields = {}) const
    {
        fields.insert(fields.begin(), {"userid", userId});
        return Post("player/limits", fields, token);
    }
    nlohmann::json Limit(const HttpReply& reply, const std::string& period) const
    {
        for (const auto& row : reply.json["data"])
            if (row.value("period", "") == period)
                return row;
        // The null returned after this makes the caller's value() throw, so the test does not go
        // on to compare fallback values.
        ADD_FAILURE() << "no " << period << " limit in " << reply.body;
        return {};
    }
    HttpReply Exclude(const std::string& period) const
    {
        return Post("player/self_exclude", {{"userid", userId}, {"period", period}}, token);
    }
    // A manual deposit without a screenshot: the protection checks come
    // first, so "Attach a screenshot" means they let it through.
    std::string ManualDeposit(const std::string& amount) const
    {
        return Post("Wallet/deposit", {{"phone", kDemoPhone}, {"utr", "123456789012"}, {"amount", amount}}, token)
            .json.value("message", "");
    }
    // A pending deposit already counts towards the limits. The amount also serves as tid and utr,
    // so two calls with the same amount would share both.
    void PendingManualDeposit(std::int64_t hundredths) const
    {
        ExecSql("INSERT INTO deposits(user_id, method, tid, utr, amount, status, created_at, updated_at) VALUES("
                + userId + ", 'manual', 'u" + std::to_string(hundredths) + "', 'u" + std::to_string(hundredths)
                + "', " + std::to_string(hundredths) + ", 'Pending', " + std::to_string(now.load()) + ", 0)");
    }
    // Moves the clock into the betting phase of a Dragon Tiger round.
    void IntoBetting() { now = (now / 30 + 1) * 30 + 8; }
    // Call IntoBetting first, or the bet may be refused for its timing and not for the reason
    // under test.
    HttpReply Bet(const std::string& amount) const
    {
        return Post("dragon_tiger/place_bet", {{"userid", userId}, {"card", "Dragon"}, {"amount", amount}}, token);
    }

    std::string token, userId;
};

TEST_F(Protection, BadLimitsAreRefusedAndChangeNothing)
{
    const char* bad[] = {"-5", "2.5", "abc", "10000001", "1e3", "", " ", "500' OR 1=1", "99999999999999999999"};
    for (const char* value : bad) {
        HttpReply reply = Limits({{"daily", value}});
        EXPECT_EQ(reply.json.value("status", ""), "error") << value;
    }
    // One bad value refuses the good ones sent with it.
    EXPECT_EQ(Limits({{"weekly", "100"}, {"daily", "-1"}}).json.value("status", ""), "error");
    HttpReply read = Limits();
    ASSERT_EQ(read.json.value("status", ""), "success") << read.body;
    ASSERT_EQ(read.json["data"].size(), 3u);
    for (const char* period : {"daily", "weekly", "monthly"}) {
        // The fallback "?" differs from both expected values, so a missing field can't pass for an
        // empty one. An amount of 0 means no limit is set.
        EXPECT_EQ(Limit(read, period).value("amount", "?"), "0") << period;
        EXPECT_EQ(Limit(read, period).value("pending", "?"), "") << period;
    }
    // Another player's id is not this session's.
    EXPECT_EQ(Post("player/limits", {{"userid", "999"}, {"daily", "5"}}, token).json.value("status", ""), "error");
}

// Lowering a limit works at once, including the step from no limit to a first one. Raising or
// removing it waits a full day.
TEST_F(Protection, ALowerLimitAppliesNowAndAHigherOneOnlyADayLater)
{
    HttpReply set = Limits({{"daily", "500"}, {"monthly", "3000"}});
    ASSERT_EQ(set.json.value("status", ""), "success") << set.body;
    EXPECT_EQ(Limit(set, "daily").value("amount", ""), "500");
    EXPECT_EQ(Limit(set, "monthly").value("amount", ""), "3000");

    HttpReply lower = Limits({{"daily", "200"}});
    EXPECT_EQ(Limit(lower, "daily").value("amount", ""), "200");
    EXPECT_EQ(Limit(lower, "daily").value("pending", "?"), "");

    // Setting 0 removes the monthly limit, which counts as an increase and so waits like the 800.
    HttpReply higher = Limits({{"daily", "800"}, {"monthly", "0"}});
    EXPECT_NE(higher.json.value("message", "").find("takes effect at"), std::string::npos) << higher.body;
    EXPECT_EQ(Limit(higher, "daily").value("amount", ""), "200");
    EXPECT_EQ(Limit(higher, "daily").value("pending", ""), "800");
    EXPECT_EQ(Limit(higher, "daily").value("pending_at", 0LL), now + kDay);
    EXPECT_EQ(Limit(higher, "monthly").value("amount", ""), "3000");
    EXPECT_EQ(Limit(higher, "monthly").value("pending", ""), "0");

    // Asking for the same increase again does not restart its wait.
    Advance(kDay - 10);
    // The first request still sets the time: 86390 of its 86400 seconds have passed, so 10 remain.
    // A restarted wait would end a full day from now.
    EXPECT_EQ(Limit(Limits({{"daily", "800"}}), "daily").value("pending_at", 0LL), now + 10);
    EXPECT_EQ(ManualDeposit("300"), "Your daily deposit limit leaves 200 chips until it resets at 2023-11-16 00:00 UTC");
    Advance(10);
    HttpReply later = Limits();
    EXPECT_EQ(Limit(later, "daily").value("amount", ""), "800");
    EXPECT_EQ(Limit(later, "daily").value("pending", "?"), "");
    EXPECT_EQ(Limit(later, "monthly").value("amount", ""), "0");
    EXPECT_EQ(ManualDeposit("300"), "Attach a screenshot of the payment");

    // A lower limit while an increase waits cancels the increase.
    Limits({{"weekly", "100"}});
    // 900 is above the current 100, so it has to wait. The 50 that follows is lower and applies at
    // once.
    Limits({{"weekly", "900"}});
    HttpReply cancelled = Limits({{"weekly", "50"}});
    EXPECT_EQ(Limit(cancelled, "weekly").value("amount", ""), "50");
    EXPECT_EQ(Limit(cancelled, "weekly").value("pending", "?"), "");
}

TEST_F(Protection, DepositsOverWhatIsLeftAreRefusedWithWhatIsLeftAndWhenItResets)
{
    // Tuesday 2023-11-14 22:13:20 UTC: the day resets at midnight, the week
    // on Monday the 20th, the month on December 1st.
    Limits({{"daily", "1000"}, {"weekly", "1500"}, {"monthly", "5000"}});
    // This uses 700 of the daily 1000 chips and leaves 300, so a deposit of exactly 300 passes and
    // 301 does not.
    PendingManualDeposit(70000);
    EXPECT_EQ(ManualDeposit("300"), "Attach a screenshot of the payment");
    EXPECT_EQ(ManualDeposit("301"), "Your daily deposit limit leaves 300 chips until it resets at 2023-11-15 00:00 UTC");

    Advance(2 * 60 * 60);  // Wednesday: a new day, the same week
    // Tuesday's 700 chips and these 800 fill the weekly 1500. The day still has 200 left, so the
    // 100 below is stopped by the week alone.
    PendingManualDeposit(80000);
    EXPECT_EQ(ManualDeposit("100"), "Your weekly deposit limit is reached; it resets at 2023-11-20 00:00 UTC");
    HttpReply read = Limits();
    EXPECT_EQ(Limit(read, "daily").value("used", ""), "800");
    EXPECT_EQ(Limit(read, "daily").value("left", ""), "200");
    EXPECT_EQ(Limit(read, "weekly").value("left", ""), "0");
    EXPECT_EQ(Limit(read, "monthly").value("resets_at_text", ""), "2023-12-01 00:00 UTC");

    // Rejected and cancelled deposits do not count.
    ExecSql("UPDATE deposits SET status = 'Rejected'");
    EXPECT_EQ(ManualDeposit("1000"), "Attach a screenshot of the payment");

    // The gateway is refused on its page and again when paying.
    Limits({{"daily", "1"}});
    std::string pack = "chip_id=2";
    HttpReply page = Get("payments/sandbox?userid=" + userId + "&" + pack + "&transaction_id=" + kTid);
    EXPECT_EQ(page.status, 403);
    EXPECT_NE(page.body.find("daily deposit limit"), std::string::npos) << page.body;
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM deposits WHERE tid = '" + std::string(kTid) + "'"), "0");
    // The refused page created no deposit, so a pending one of 500 chips is inserted to reach the
    // payment step, where the limit is checked again.
    ExecSql("INSERT INTO deposits(user_id, method, tid, amount, status, created_at, updated_at) VALUES(" + userId
            + ", 'gateway', '" + kTid + "', 50000, 'Pending', " + std::to_string(now.load()) + ", 0)");
    EXPECT_EQ(Post("payments/sandbox/pay", {{"transaction_id", kTid}}).status, 403);
    EXPECT_EQ(QueryText("SELECT status FROM deposits WHERE tid = '" + std::string(kTid) + "'"), "Pending");
}

TEST_F(Protection, SelfExclusionStopsBetsAndDepositsButNotLoginOrWithdrawals)
{
    for (const char* bad : {"", "2d", "1D", "-1d", "365d", "1d; DROP TABLE users"})
        EXPECT_EQ(Exclude(bad).json.value("status", ""), "error") << bad;
    // From the starting clock of 1700000000 this gives (56666666 + 1) * 30 + 8 = 1700000018, eight
    // seconds into the next round. The bet shows that play works before the break.
    IntoBetting();
    ASSERT_EQ(Bet("10").json.value("status", ""), "success");

    HttpReply taken = Exclude("7d");
    ASSERT_EQ(taken.json.value("status", ""), "success") << taken.body;
    std::int64_t ends = now + 7 * kDay;
    EXPECT_EQ(taken.json.value("ends_at", 0LL), ends);

    std::int64_t wallet = StoredBalances(userId).wallet;
    HttpReply bet = Bet("10");
    EXPECT_EQ(bet.json.value("status", ""), "error");
    EXPECT_EQ(bet.json.value("message", ""), "You are taking a break from play until 2023-11-21 22:13 UTC");
    EXPECT_EQ(StoredBalances(userId).wallet, wallet);
    // rfind with position 0 looks only at the start, so a result of 0 means the message begins
    // with these words.
    EXPECT_EQ(ManualDeposit("100").rfind("You are taking a break", 0), 0u);

    // A shorter break never shortens the one that runs; a longer one extends it.
    EXPECT_EQ(Exclude("1d").json.value("ends_at", 0LL), ends);
    // The new period is counted from now, not added to the end of the running one.
    EXPECT_EQ(Exclude("30d").json.value("ends_at", 0LL), now + 30 * kDay);
    ends = now + 30 * kDay;

    HttpReply login = Login(kDemoPhone, kDemoPassword);
    ASSERT_EQ(login.json.value("status", ""), "success");
    std::string fresh = login.json.value("token", "");
    HttpReply session = Post("player/session", {{"userid", userId}}, fresh);
    EXPECT_EQ(session.json.value("excluded_until", 0LL), ends);
    // Leaving the period out reads the current end, whereas the empty period tried above is an
    // error.
    EXPECT_EQ(Post("player/self_exclude", {{"userid", userId}}, fresh).json.value("ends_at", 0LL), ends);
    HttpReply joined = Post("tournament/register", {{"userid", userId}, {"tournament_id", "1"}}, fresh);
    EXPECT_EQ(joined.json.value("message", "").rfind("You are taking a break", 0), 0u) << joined.body;

    ExecSql("UPDATE users SET is_bounded = 1, winning_wallet = 100000, upi_id = 'player@upi' WHERE id = " + userId);
    EXPECT_EQ(Post("Wallet/withdraw", {{"phone", kDemoPhone}, {"amount", "500"}}, fresh).json.value("message", ""),
              "Withdrawal of 500 chips requested");

    now = ends;
    // This lands at least 9 seconds past the end of the break, since the bet needs a betting phase
    // as well.
    IntoBetting();
    token = Login(kDemoPhone, kDemoPassword).json.value("token", "");
    HttpReply again = Bet("10");
    EXPECT_EQ(again.json.value("status", ""), "success") << again.body;
}

// Places two bets, lets the round settle and compares what the player is told with the ledger. The
// winner is not assumed, so the expected payout is summed from the ledger rows.
TEST_F(Protection, SessionFiguresAndRecallRowsComeFromTheLedger)
{
    Advance(90);
    IntoBetting();
    std::int64_t since = std::stoll(QueryText("SELECT MAX(created_at) FROM sessions"));
    ASSERT_EQ(Bet("10").json.value("status", ""), "success");
    ASSERT_EQ(Post("dragon_tiger/place_bet", {{"userid", userId}, {"card", "Tie"}, {"amount", "5"}}, token)
                  .json.value("status", ""),
              "success");
    // Rounds last 30 seconds and are numbered by dividing the clock by 30, so both bets belong to
    // this one.
    std::int64_t round = now / 30;
    // A payment outside play does not count towards the result of play.
    ExecSql("INSERT INTO ledger(user_id, account, delta, balance_after, reason, created_at) VALUES(" + userId
            + ", 'bonus', 700, 700, 'test bonus', " + std::to_string(now.load()) + ")");

    HttpReply figures = Post("player/session", {{"userid", userId}}, token);
    ASSERT_EQ(figures.json.value("status", ""), "success") << figures.body;
    EXPECT_EQ(figures.json.value("seconds", 0LL), now - since);
    // Stakes of 10 and 5 chips give -15. If the 700 hundredths of bonus counted, this would be -8.
    EXPECT_EQ(figures.json.value("net", ""), "-15");

    now = (round + 1) * 30;  // past the round's settlement
    HttpReply history = Post("history/rounds", {{"userid", userId}, {"game", "dragon_tiger"}}, token);
    ASSERT_EQ(history.json["data"].size(), 1u) << history.body;
    const auto& row = history.json["data"][0];
    EXPECT_EQ(row.value("round_id", 0LL), round);
    EXPECT_TRUE(row.value("settled", false));
    EXPECT_FALSE(row.value("seed", "").empty());
    std::int64_t paid = 0;
    for (const auto& bet : row["bets"]) {
        // A stake is a negative entry in hundredths: 10 chips are a delta of -1000, negated here
        // to compare with 10 * 100.
        std::string stake = QueryText("SELECT -delta FROM ledger WHERE id = " + std::to_string(bet.value("stake_ledger_id", 0LL)));
        EXPECT_EQ(stake, std::to_string(std::stoll(bet.value("amount", "0")) * 100));
        // A null payout id means the bet was paid nothing, so there is no ledger row to look up.
        if (!bet["payout_ledger_id"].is_null()) {
            std::int64_t delta = std::stoll(
                QueryText("SELECT delta FROM ledger WHERE id = " + std::to_string(bet.value("payout_ledger_id", 0LL))));
            paid += delta;
            EXPECT_EQ(std::to_string(delta / 100), bet.value("payout", ""));
        }
    }
    EXPECT_EQ(std::to_string(paid / 100), row.value("payout", ""));
    HttpReply after = Post("player/session", {{"userid", userId}}, token);
    // 1500 is the 15 chips staked, in hundredths. With both bets lost, paid is 0 and the net stays
    // at -15.
    EXPECT_EQ(after.json.value("net", ""), std::to_string((paid - 1500) / 100));

    for (const char* before : {"abc", "-1", "1.5", "1e9"})
        EXPECT_EQ(Post("history/rounds", {{"userid", userId}, {"game", "dragon_tiger"}, {"before", before}}, token)
                      .json.value("status", ""),
                  "error")
            << before;
    auto [otherId, otherToken] = NewPlayer("9123456780", "Secret-one-1");
    // A valid token does not open another player's history. With their own id, the new player gets
    // an empty list.
    EXPECT_EQ(Post("history/rounds", {{"userid", userId}, {"game", "dragon_tiger"}}, otherToken).json.value("status", ""),
              "error");
    EXPECT_TRUE(Post("history/rounds", {{"userid", otherId}, {"game", "dragon_tiger"}}, otherToken).json["data"].empty());
}

}  // namespace
}  // namespace servertest
