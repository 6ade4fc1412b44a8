/*
 * Plays the wheel game through the server's HTTP interface on a clock that the tests set by hand.
 * A round is one minute: bets are taken until 55 s, the number is then drawn, and it is shown and
 * paid out when the minute ends. Because the server runs on a known development seed, the tests
 * can work out each winner themselves and compare it with replies and database rows. Moving the
 * clock is followed by a request, which makes the server catch up with the rounds that have
 * passed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <thread>
#include <vector>

#include "ServerHarness.h"
#include "games/Fairness.h"

namespace servertest {
namespace {

using gameserver::Fairness;

constexpr const char* kDevelopmentSeed = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
// The start of round 28333334 (60 s rounds), in milliseconds.
constexpr std::int64_t kRoundStart = 1'700'000'040'000;
// The division is exact, so kRound * 60'000 gives kRoundStart back. At depends on this to place
// times within a round.
constexpr std::int64_t kRound = kRoundStart / 60'000;

constexpr const char* kBet = "Funtarget/place_bet";

// Fixture with a hand-set millisecond clock, a predictable seed and a logged-in demo player. The
// demo player starts with 1000 chips, stored as 100000, because balances are kept in hundredths of
// a chip.
class FunTarget : public ServerHarness {
public:
    void SetUp() override
    {
        // Ten seconds into the round, so betting is open. The clock and the config have to be set
        // before the base SetUp, which starts the server from them.
        clockMs = kRoundStart + 10'000;
        config.nowMilliseconds = [this] { return clockMs.load(); };
        config.developmentSeed = kDevelopmentSeed;
        ServerHarness::SetUp();
        HttpReply login = Login(kDemoPhone, kDemoPassword);
        demoId = login.json["data"].value("id", "");
        demoToken = login.json.value("token", "");
        // A fatal failure here skips the test body, which would otherwise fail in less obvious
        // ways without a token.
        ASSERT_FALSE(demoToken.empty()) << login.body;
    }

    // Works out the number the server must draw, from the seed alone. It holds for rounds in which
    // no player sent a seed of their own, as is the case in these tests.
    static int Winner(std::int64_t round)
    {
        std::string seed =
            Fairness::DevelopmentStreamKey(*Fairness::FromHex(kDevelopmentSeed, 32), "fun_target", round);
        return Fairness::FunTargetNumber(seed, round);
    }
    // Sets the clock to an absolute time, and it stands still until the next call. At(0, kRound +
    // 1) is 1'700'000'100'000, the exact instant at which kRound ends.
    void At(std::int64_t msIntoRound, std::int64_t round = kRound) { clockMs = round * 60'000 + msIntoRound; }
    // Number and amount are text, so that tests can also send values that are not valid numbers.
    HttpReply Bet(const std::string& number, const std::string& amount) const
    {
        return Post(kBet, {{"userid", demoId}, {"amount", amount}, {"number", number}}, demoToken);
    }
    HttpReply Mine(const char* path) const { return Post(path, {{"userid", demoId}}, demoToken); }
    // The wallet movements in the ledger must add up to the stored wallet. Winnings are a separate
    // balance and are not compared here.
    void ExpectLedgerMatchesBalances() const
    {
        EXPECT_EQ(LedgerSums(demoId).wallet, StoredBalances(demoId).wallet);
    }

    // Atomic because the server reads it through the config callback while the test thread changes
    // it.
    std::atomic<std::int64_t> clockMs{0};
    std::string demoId;
    std::string demoToken;
};

TEST_F(FunTarget, RoundDrawsAtFiftyFiveSecondsAndPaysNineTimesOnceAtTheMinuteTurn)
{
    const int winner = Winner(kRound);
    const std::string win = std::to_string(winner);
    // The next number on the wheel, wrapping from 9 to 0, so it is valid and certain to lose.
    const std::string lose = std::to_string((winner + 1) % 10);
    ASSERT_EQ(Bet(win, "10").json.value("status", ""), "success");
    HttpReply second = Bet(lose, "20");
    ASSERT_EQ(second.json.value("status", ""), "success") << second.body;
    EXPECT_EQ(second.json.value("round_id", 0), kRound);
    // 10 + 20 chips cost 3000 hundredths: 100000 - 3000 = 97000. Stakes are taken when the bet is
    // placed.
    EXPECT_EQ(StoredBalances(demoId).wallet, 97000);

    HttpReply totals = Mine("Funtarget/total_bets");
    EXPECT_EQ(totals.json.value("total_bet_amount", ""), "30");
    EXPECT_EQ(totals.json.value("total_bet_count", ""), "2");

    const std::string where = "FROM game_rounds WHERE game = 'fun_target' AND round_id = " + std::to_string(kRound);
    // Read before the draw, so that the later comparisons prove the commitment was not changed
    // once the result was known.
    std::string hash = QueryText("SELECT hash " + where);
    At(54'999);
    Mine("Funtarget/win_bets");  // catches up
    // The result is NULL until the draw, and COALESCE turns that into readable text. One
    // millisecond later the number must be there.
    EXPECT_EQ(QueryText("SELECT COALESCE(result, 'none') " + where), "none");
    At(55'000);
    Mine("Funtarget/win_bets");
    EXPECT_EQ(QueryText("SELECT result " + where), win);

    // Drawn, but its minute has not ended: neither the result nor the list shows it.
    HttpReply early = Get("Funtarget/show_result");
    EXPECT_EQ(early.json.value("round_id", 0), kRound - 1) << early.body;
    HttpReply list = Post("Funtarget/results", {});
    ASSERT_TRUE(list.json.contains("results")) << list.body;
    EXPECT_EQ(list.json["results"][0].value("round_id", 0), kRound - 1);
    EXPECT_EQ(StoredBalances(demoId).wallet, 97000) << "nothing is paid before the minute turns";

    // The first millisecond of the next minute is when the result becomes public and the payout
    // happens.
    At(0, kRound + 1);
    HttpReply result = Get("Funtarget/show_result");
    EXPECT_EQ(result.json.value("status", ""), "success") << result.body;
    EXPECT_EQ(result.json.value("number", ""), win);
    EXPECT_EQ(result.json.value("round_id", 0), kRound);
    EXPECT_EQ(result.json.value("hash", ""), hash);
    auto seed = Fairness::FromHex(result.json.value("seed", ""), 32);
    ASSERT_TRUE(seed);
    // Hashing the revealed seed must give the commitment stored before the draw. This is the check
    // a player can make.
    EXPECT_EQ(Fairness::Commitment(*seed), hash);

    // The winning 10 chips pay 9 times the stake, 90 chips, stored as 9000 below. The losing 20
    // chips return nothing.
    EXPECT_EQ(Mine("Funtarget/win_bets").json.value("win_bets", ""), "90");
    EXPECT_EQ(StoredBalances(demoId).wallet, 97000) << "the payout goes to the winnings";
    EXPECT_EQ(StoredBalances(demoId).winning, 9000);
    EXPECT_EQ(Mine("Funtarget/total_bets").json.value("total_bet_count", ""), "0") << "a new round has begun";
    ExpectLedgerMatchesBalances();

    // The clock still stands in the next round, so the restarted server meets a finished round
    // that is already settled and must not pay it again.
    Restart();
    EXPECT_EQ(Mine("Funtarget/win_bets").json.value("win_bets", ""), "90");
    EXPECT_EQ(StoredBalances(demoId).winning, 9000) << "a restart settles nothing twice";
    ExpectLedgerMatchesBalances();

    HttpReply history = Post("history/rounds", {{"userid", demoId}, {"game", "fun_target"}}, demoToken);
    ASSERT_EQ(history.json.value("status", ""), "success") << history.body;
    ASSERT_EQ(history.json["data"].size(), 1u);
    const auto& round = history.json["data"][0];
    EXPECT_EQ(round.value("round_id", 0), kRound);
    // History sends the result as a number, while show_result sends it as text, hence the
    // different comparisons.
    EXPECT_EQ(round["result"], winner);
    EXPECT_EQ(round.value("hash", ""), hash);
    EXPECT_EQ(round.value("seed", ""), result.json.value("seed", ""));
    EXPECT_EQ(round.value("payout", ""), "90");
    ASSERT_EQ(round["bets"].size(), 2u);
    // Bets are listed in the order they were placed, so the winning bet comes first.
    EXPECT_EQ(round["bets"][0].value("choice", ""), win);
    EXPECT_EQ(round["bets"][0].value("payout", ""), "90");
    EXPECT_EQ(round["bets"][1].value("payout", ""), "0");
}

TEST_F(FunTarget, BadBetsAreRefusedWithAMessageAndCostNothing)
{
    // Each case sets its own time, because whether betting is open depends on the position within
    // the minute.
    struct Case {
        std::int64_t msIntoRound;
        const char* number;
        const char* amount;
        const char* message;
    };
    // The order of the server's checks matters in places. 20000 chips break both the limit and the
    // 1000-chip balance, and the limit is reported; 2000 is within the limit, so the balance is.
    // The twenty-digit amount does not fit in 64 bits and must be refused, not wrapped round.
    const Case cases[] = {
        {55'000, "3", "10", "Betting is closed"},
        {59'999, "3", "10", "Betting is closed"},
        {10'000, "-1", "10", "Choose a number from 0 to 9"},
        {10'000, "10", "10", "Choose a number from 0 to 9"},
        {10'000, "7a", "10", "Choose a number from 0 to 9"},
        {10'000, "", "10", "Choose a number from 0 to 9"},
        {10'000, "3", "0", "Enter an amount greater than 0"},
        {10'000, "3", "5.5", "Enter a whole amount of chips"},
        {10'000, "3", "-10", "Enter a whole amount of chips"},
        {10'000, "3", "99999999999999999999", "Enter a whole amount of chips"},
        {10'000, "3", "5", "The smallest bet is 10 chips"},
        {10'000, "3", "20000", "The largest bet is 10000 chips"},
        {10'000, "3", "2000", "Not enough chips"},
    };
    for (const Case& c : cases) {
        At(c.msIntoRound);
        HttpReply reply = Bet(c.number, c.amount);
        // A refused bet is still HTTP 200. The refusal is told by the status and message in the
        // body.
        EXPECT_EQ(reply.status, 200) << c.number << " " << c.amount;
        EXPECT_EQ(reply.json.value("status", ""), "error") << c.number << " " << c.amount;
        EXPECT_EQ(reply.json.value("message", ""), c.message) << c.number << " " << c.amount;
    }
    // Number and amount are absent altogether. The clock is still at 10 s from the last case, so
    // closed betting is not the reason.
    HttpReply missing = Post(kBet, {{"userid", demoId}}, demoToken);
    EXPECT_EQ(missing.json.value("status", ""), "error");
    EXPECT_EQ(StoredBalances(demoId).wallet, 100000);

    // The other side of the 55'000 case above: betting closes at 55 s exactly, not before.
    At(54'999);
    EXPECT_EQ(Bet("3", "10").json.value("status", ""), "success") << "the last millisecond of betting counts";
    EXPECT_EQ(StoredBalances(demoId).wallet, 99000);
}

TEST_F(FunTarget, RequestsActOnlyForThePlayerOfTheToken)
{
    auto [otherId, otherToken] = NewPlayer("9000000077", "Secret-seven-77");
    ASSERT_FALSE(otherToken.empty());
    // Every path gets the full set of bet fields, so a missing field cannot be the reason for a
    // refusal.
    for (const char* path : {kBet, "Funtarget/total_bets", "Funtarget/win_bets"}) {
        HttpReply reply = Post(path, {{"userid", otherId}, {"amount", "10"}, {"number", "3"}}, demoToken);
        // The demo player's valid token with another player's id gets the same answer as an
        // expired session.
        EXPECT_EQ(reply.json.value("message", ""), "Session expired, please log in again") << path;
        HttpReply anonymous = Post(path, {{"userid", demoId}, {"amount", "10"}, {"number", "3"}});
        EXPECT_EQ(anonymous.json.value("status", ""), "error") << path;
    }
    EXPECT_EQ(StoredBalances(demoId).wallet, 100000);
}

TEST_F(FunTarget, ConcurrentBetsNeverOverdraw)
{
    // 50 bets of 30 chips against 1000: exactly 33 fit, whatever the order.
    std::vector<HttpReply> replies(50);
    std::vector<std::thread> senders;
    // The vector has its full size beforehand and each thread writes only its own slot, so no lock
    // is needed. The index is captured by value, as the loop changes it.
    for (size_t i = 0; i < replies.size(); ++i)
        senders.emplace_back([&, i] { replies[i] = Bet(std::to_string(i % 10), "30"); });
    for (auto& sender : senders)
        sender.join();
    int placed = 0;
    for (const auto& reply : replies) {
        EXPECT_EQ(reply.status, 200) << reply.body;
        placed += reply.json.value("status", "") == "success";
    }
    // 33 * 30 = 990 chips, which leaves 10, stored as 1000. A 34th bet would need 1020 chips.
    EXPECT_EQ(placed, 33);
    EXPECT_EQ(StoredBalances(demoId).wallet, 1000);
    ExpectLedgerMatchesBalances();

    // Ending the round settles every bet, won or lost, so none may stay open.
    At(0, kRound + 1);
    Mine("Funtarget/win_bets");
    ExpectLedgerMatchesBalances();
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM game_bets WHERE state = 'open'"), "0");
}

TEST_F(FunTarget, TimerAnswersTheTimeOfDayAsBareTextToPostAndGet)
{
    At(42'000);
    for (HttpReply reply : {Post("Funtarget/timer", {}), Get("Funtarget/timer")}) {
        EXPECT_EQ(reply.status, 200);
        ASSERT_TRUE(reply.json.is_string()) << reply.body;
        std::string text = reply.json.get<std::string>();
        // Eight characters, as in 12:34:42. Only the separators and the seconds are checked, not
        // the hour and minute.
        ASSERT_EQ(text.size(), 8u) << text;
        EXPECT_EQ(text[2], ':');
        EXPECT_EQ(text[5], ':');
        EXPECT_EQ(text.substr(6), "42") << "rounds turn with the clock's minute";
    }
}

TEST_F(FunTarget, LastTenResultsAreTheEndedRoundsNewestFirst)
{
    // Twelve rounds are jumped in one step and the server has to fill them in. At 57 s the current
    // round is drawn but not ended, so it must not be listed.
    At(57'000, kRound + 12);
    HttpReply reply = Post("Funtarget/results", {});
    ASSERT_EQ(reply.json.value("status", ""), "success") << reply.body;
    const auto& results = reply.json["results"];
    ASSERT_EQ(results.size(), 10u);
    for (size_t i = 0; i < results.size(); ++i) {
        // Counts down from kRound + 11 at index 0 to kRound + 2 at index 9.
        std::int64_t round = kRound + 11 - static_cast<std::int64_t>(i);
        EXPECT_EQ(results[i].value("round_id", 0), round);
        EXPECT_EQ(results[i].value("win_number", ""), std::to_string(Winner(round)));
        // Once a round has ended its seed is public.
        EXPECT_FALSE(results[i].value("seed", "").empty());
    }
}

TEST_F(FunTarget, HotAndColdCountTheLastHundredEndedRounds)
{
    // Rounds played one after the other; the current one is drawn at 55 s
    // but stays out until its minute ends.
    const std::int64_t last = kRound + 105;
    for (std::int64_t round = kRound; round <= last; ++round) {
        At(57'000, round);
        Post("fun_target/hot_cold", {});
    }
    HttpReply reply = Post("fun_target/hot_cold", {});
    ASSERT_EQ(reply.json.value("status", ""), "success") << reply.body;
    const auto& numbers = reply.json["numbers"];
    ASSERT_EQ(numbers.size(), 100u);
    std::array<std::int64_t, 10> counts{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // From last - 1 = kRound + 104 at index 0 down to last - 100 = kRound + 5 at index 99.
        std::int64_t round = last - 1 - static_cast<std::int64_t>(i);
        EXPECT_EQ(numbers[i].value("round_id", std::int64_t{0}), round) << "newest first, the current one left out";
        EXPECT_EQ(numbers[i].value("number", ""), std::to_string(Winner(round)));
        ++counts[static_cast<std::size_t>(Winner(round))];
    }
    ASSERT_EQ(reply.json["counts"].size(), 10u);
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(reply.json["counts"][static_cast<std::size_t>(n)].get<std::int64_t>(), counts[static_cast<std::size_t>(n)]);
    // Hot: drawn at least as often as any number not named; cold likewise.
    auto count = [&](const nlohmann::json& n) { return counts[static_cast<std::size_t>(std::stoi(n.get<std::string>()))]; };
    ASSERT_EQ(reply.json["hot"].size(), 2u);
    ASSERT_EQ(reply.json["cold"].size(), 2u);
    // Ties are allowed for: the tests compare how often numbers were drawn, not which numbers are
    // named. With counts 14, 12 and 12, either of the two twelves may be second in the hot list.
    std::int64_t hottest = *std::max_element(counts.begin(), counts.end());
    std::int64_t coldest = *std::min_element(counts.begin(), counts.end());
    EXPECT_EQ(count(reply.json["hot"][0]), hottest);
    EXPECT_EQ(count(reply.json["cold"][0]), coldest);
    for (int n = 0; n < 10; ++n) {
        std::string name = std::to_string(n);
        bool named = name == reply.json["hot"][0] || name == reply.json["hot"][1];
        if (!named) {
            EXPECT_LE(counts[static_cast<std::size_t>(n)], count(reply.json["hot"][1])) << n;
        }
        bool cold = name == reply.json["cold"][0] || name == reply.json["cold"][1];
        if (!cold) {
            EXPECT_GE(counts[static_cast<std::size_t>(n)], count(reply.json["cold"][1])) << n;
        }
    }
}

TEST_F(FunTarget, ShowResultWithoutAnEndedRoundIsAPlainRefusal)
{
    // The runner keeps the latest rounds, so this happens only to a database
    // that lost them; the answer is still a refusal, not a fault.
    ExecSql("DELETE FROM game_rounds WHERE game = 'fun_target' AND round_id < " + std::to_string(kRound));
    HttpReply reply = Get("Funtarget/show_result");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json.value("status", ""), "error");
    EXPECT_EQ(reply.json.value("message", ""), "No round has ended yet");
    // The list has nothing to refuse: without ended rounds it is simply empty.
    EXPECT_TRUE(Post("Funtarget/results", {}).json["results"].empty());
}

}  // namespace
}  // namespace servertest

namespace servertest {
namespace {

TEST_F(FunTarget, TheCommitmentIsPublicBeforeBettingOpensAndTheSeedMatchesItAfterTheDraw)
{
    // As betting on a round closes, the next round is made.
    At(55'500);
    Post("Funtarget/results", {});
    std::string stored = QueryText("SELECT hash FROM game_rounds WHERE game = 'fun_target' AND round_id = "
                                   + std::to_string(kRound + 1));
    // 64 hex digits are a 32-byte hash.
    ASSERT_EQ(stored.size(), 64u) << "the next round's commitment exists before its betting opens";

    At(200, kRound + 1);
    HttpReply totals = Mine("Funtarget/total_bets");
    EXPECT_EQ(totals.json.value("round_id", std::int64_t{0}), kRound + 1) << totals.body;
    EXPECT_EQ(totals.json.value("hash", ""), stored);
    // While bets are still taken only the hash may be sent, since the seed would let a player work
    // out the number.
    EXPECT_FALSE(totals.json.contains("seed"));
    HttpReply bet = Bet("4", "10");
    EXPECT_EQ(bet.json.value("round_id", std::int64_t{0}), kRound + 1) << bet.body;
    EXPECT_EQ(bet.json.value("hash", ""), stored);

    // One round further on, because the seed of kRound + 1 is revealed only when its minute has
    // ended.
    At(500, kRound + 2);
    HttpReply result = Post("Funtarget/show_result", {});
    ASSERT_EQ(result.json.value("round_id", std::int64_t{0}), kRound + 1) << result.body;
    auto seed = Fairness::FromHex(result.json.value("seed", ""), 32);
    ASSERT_TRUE(seed) << result.body;
    EXPECT_EQ(Fairness::Commitment(*seed), stored);
}

}  // namespace
}  // namespace servertest
