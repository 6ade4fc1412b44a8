#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "ServerHarness.h"
#include "games/Fairness.h"

namespace servertest {
namespace {

using gameserver::Fairness;

constexpr std::int64_t kStart = 1'700'000'000'000;

std::int64_t CrashPoint(const std::string& developmentSeed, std::int64_t id)
{
    std::string seed = Fairness::DevelopmentStreamKey(*Fairness::FromHex(developmentSeed, 32), "aviator", id);
    return Fairness::AviatorCrashHundredths(seed, id, 0.03);
}

// Drops what differs between any two rounds whatever their outcome: ids and
// the commitment.
nlohmann::json WithoutIds(nlohmann::json round)
{
    round.erase("round_id");
    round.erase("hash");
    for (auto& bet : round["bets"]) {
        bet.erase("id");
        bet.erase("stake_ledger_id");
        bet.erase("payout_ledger_id");
    }
    return round;
}

// Aviator's first period under several development seeds, each with its own
// crash point: during betting, nothing a player can read depends on it.
class AviatorDuringBetting : public ServerHarness, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override
    {
        config.developmentSeed = GetParam();
        config.nowMilliseconds = [this] { return nowMs.load(); };
        ServerHarness::SetUp();
    }

    std::atomic<std::int64_t> nowMs{kStart};
};

TEST_P(AviatorDuringBetting, ThePeriodsRecallRowIsTheSameWhateverItsCrashPoint)
{
    HttpReply login = Login(kDemoPhone, kDemoPassword);
    std::string id = login.json["data"].value("id", ""), token = login.json.value("token", "");
    nowMs = kStart + 4'000;
    HttpReply bet = Post("Aviator/place_bet",
                         {{"userid", id}, {"amount", "1"}, {"period_id", "1"}, {"flee_condition", "0"}}, token);
    ASSERT_EQ(bet.json.value("status", ""), "success") << bet.body;

    HttpReply history = Post("history/rounds", {{"userid", id}, {"game", "aviator"}}, token);
    ASSERT_EQ(history.json["data"].size(), 1u) << history.body;
    nlohmann::json expected = {{"starts_at", kStart},
                               {"ends_at", nullptr},
                               {"seed", ""},
                               {"result", nullptr},
                               {"settled", false},
                               {"amount", "1"},
                               {"payout", "0"},
                               {"bets", {{{"choice", {{"panel", "1"}}},
                                          {"amount", "1"},
                                          {"payout", "0"},
                                          {"stake_from", {{"bonus", "0"}, {"wallet", "1"}, {"winning_wallet", "0"}}},
                                          {"state", "open"}}}}};
    EXPECT_EQ(WithoutIds(history.json["data"][0]), expected) << "crash point " << CrashPoint(GetParam(), 1);

    HttpReply clock = Post("Aviator/game_starts_in", {});
    EXPECT_EQ(clock.json.value("time", ""), "4");
    EXPECT_EQ(clock.json.value("fly_at", ""), "0");
    HttpReply crash = Post("Aviator/crash_at", {{"period_id", "1"}});
    EXPECT_EQ(crash.json.value("status", ""), "pending");
    EXPECT_FALSE(crash.json.contains("crash_at"));
    EXPECT_FALSE(crash.json.contains("seed"));
}

constexpr const char* kSeeds[] = {
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
    "1f1e1d1c1b1a191817161514131211100f0e0d0c0b0a09080706050403020100",
    "a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5",
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
};
INSTANTIATE_TEST_SUITE_P(Seeds, AviatorDuringBetting, ::testing::ValuesIn(kSeeds));

TEST(AviatorDuringBettingSeeds, GiveDifferentCrashPoints)
{
    std::set<std::int64_t> points;
    for (const char* seed : kSeeds)
        points.insert(CrashPoint(seed, 1));
    EXPECT_EQ(points.size(), std::size(kSeeds)) << "the table must hold periods of different crash points";
}

// A bet arriving at an instance whose clock still shows betting, for a round
// the database knows is over. On SQLite the one instance's clock is put back
// (a restart that lost its offset, a clock stepped back); on PostgreSQL a
// second instance runs behind the one that plays the rounds, and the
// database's clock may be ahead of both.
class LateBets : public ServerHarness {
public:
    void SetUp() override
    {
        config.developmentSeed = kSeeds[0];
        config.nowMilliseconds = [this] { return runnerMs.load(); };
        config.databaseNowMilliseconds = [this] { return databaseMs.load(); };
        ServerHarness::SetUp();
        if (OnPostgres()) {
            gameserver::ServerConfig behind = config;
            behind.nowMilliseconds = [this] { return lateMs.load(); };
            other = gameserver::EmbeddedServer::Start(behind);
            ASSERT_TRUE(other.has_value());
        }
        auto [id, token] = NewPlayer("9870000555", "Passw0rd!x");
        playerId = id;
        playerToken = token;
        ExecSql("UPDATE users SET wallet = 5000000 WHERE id = " + playerId);
        ExecSql("INSERT INTO ledger(user_id, account, delta, balance_after, reason, created_at) VALUES(" + playerId
                + ", 'wallet', 5000000, 5000000, 'test credit', 0)");
    }

    void TearDown() override
    {
        other.reset();
        ServerHarness::TearDown();
    }

    // Every clock at `ms`.
    void AllAt(std::int64_t ms)
    {
        runnerMs = ms;
        lateMs = ms;
        databaseMs = ms;
    }

    // Plays on to `overMs` (the instance that runs the rounds catches up by
    // `catchUp`), then bets through an instance whose clock reads `betMs`.
    HttpReply BetLate(const std::string& catchUp, std::int64_t overMs, std::int64_t betMs, const std::string& path,
                      Fields fields)
    {
        AllAt(overMs);
        Post(catchUp, {{"userid", playerId}, {"game", "aviator"}}, playerToken);
        fields.insert(fields.begin(), {"userid", playerId});
        if (!other) {
            AllAt(betMs);
            return Post(path, fields, playerToken);
        }
        lateMs = betMs;
        return PostTo(other->Port(), path, fields);
    }

    HttpReply PostTo(std::uint16_t to, const std::string& path, const Fields& fields) const
    {
        std::string body = UrlEncode(fields);
        return SendRaw(to, "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\nAuthorization: Bearer "
                               + playerToken + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }

    // PostgreSQL only: both instances still show betting, the database's
    // clock is past the close.
    HttpReply BetBehindTheDatabase(std::int64_t betMs, std::int64_t databaseAt, const std::string& path, Fields fields)
    {
        AllAt(betMs);
        databaseMs = databaseAt;
        fields.insert(fields.begin(), {"userid", playerId});
        return PostTo(other->Port(), path, fields);
    }

    std::string RoundState(const std::string& game, std::int64_t round) const
    {
        return QueryText("SELECT CASE WHEN settled_at IS NOT NULL THEN 'settled' WHEN result IS NOT NULL THEN 'drawn' "
                         "ELSE 'open' END FROM game_rounds WHERE game = '"
                         + game + "' AND round_id = " + std::to_string(round));
    }

    void ExpectNoOpenBetInASettledRound() const
    {
        EXPECT_EQ(QueryText("SELECT COUNT(*) FROM game_bets AS b JOIN game_rounds AS r ON r.game = b.game AND "
                            "r.round_id = b.round_id WHERE b.state = 'open' AND r.settled_at IS NOT NULL"),
                  "0");
    }

    // Refused, and nothing of the player's changed.
    void ExpectRefusedAndNothingMoved(const HttpReply& reply, const std::string& game, std::int64_t round,
                                      const std::string& what)
    {
        EXPECT_EQ(reply.json.value("status", ""), "error") << what << ": " << reply.body;
        EXPECT_EQ(reply.json.value("message", ""), "Betting is closed") << what;
        EXPECT_EQ(StoredBalances(playerId).wallet, 5'000'000) << what;
        EXPECT_EQ(LedgerSums(playerId).wallet, 5'000'000) << what;
        EXPECT_EQ(QueryText("SELECT COUNT(*) FROM ledger WHERE user_id = " + playerId), "1") << what;
        EXPECT_EQ(QueryText("SELECT COUNT(*) FROM game_bets WHERE user_id = " + playerId + " AND game = '" + game
                            + "' AND round_id = " + std::to_string(round)),
                  "0")
            << what;
    }

    std::atomic<std::int64_t> runnerMs{kStart}, lateMs{kStart}, databaseMs{kStart};
    std::optional<gameserver::EmbeddedServer> other;
    std::string playerId, playerToken;
};

// The cases of one round, in the order they happen: closed by the
// database's clock while no instance's clock has closed it (PostgreSQL
// only), drawn, settled.
struct LateCase {
    const char* state;    // the round's state when the bet arrives
    std::int64_t overAt;  // ms into the round: the clock of the database and of the instance that plays
    std::int64_t betAt;   // ms into the round: the clock of the instance that takes the bet
};

// One game's round and how a bet on it is sent.
struct LateRound {
    const char* game;
    std::int64_t id, startsAt;
    const char* catchUp;  // an endpoint that catches the game up before it answers
    const char* path;
    Fields bet;
};

void ExpectEveryLateBetRefused(LateBets& f, const LateRound& round, std::initializer_list<LateCase> cases)
{
    for (const LateCase& c : cases) {
        bool open = std::string(c.state) == "open";
        if (open && !f.other)
            continue;
        HttpReply reply = open ? f.BetBehindTheDatabase(round.startsAt + c.betAt, round.startsAt + c.overAt,
                                                        round.path, round.bet)
                               : f.BetLate(round.catchUp, round.startsAt + c.overAt, round.startsAt + c.betAt,
                                           round.path, round.bet);
        EXPECT_EQ(f.RoundState(round.game, round.id), c.state);
        f.ExpectRefusedAndNothingMoved(reply, round.game, round.id, std::string(round.game) + " " + c.state);
    }
    f.ExpectNoOpenBetInASettledRound();
}

TEST_F(LateBets, DragonTigerRefusesABetIntoARoundThatIsOver)
{
    const std::int64_t round = kStart / 30'000 + 2;
    ExpectEveryLateBetRefused(*this,
                              {"dragon_tiger", round, round * 30'000, "Dragon_tiger/results", "dragon_tiger/place_bet",
                               {{"card", "Dragon"}, {"amount", "1000"}}},
                              {{"open", 21'000, 12'000}, {"drawn", 22'000, 12'000}, {"settled", 26'000, 12'000}});
}

TEST_F(LateBets, FunTargetRefusesABetIntoARoundThatIsOver)
{
    const std::int64_t round = kStart / 60'000 + 2;
    ExpectEveryLateBetRefused(*this,
                              {"fun_target", round, round * 60'000, "Funtarget/results", "Funtarget/place_bet",
                               {{"number", "3"}, {"amount", "1000"}}},
                              {{"open", 56'000, 30'000}, {"drawn", 57'000, 30'000}, {"settled", 60'500, 30'000}});
}

TEST_F(LateBets, AviatorRefusesABetIntoAPeriodThatHasTakenOffOrCrashed)
{
    // Period 1 began at the server's first start; betting closes at 10 s and
    // it takes off at 13 s.
    std::int64_t crash = 13'000 + 120 * (CrashPoint(kSeeds[0], 1) - 100);
    ASSERT_GT(crash, 14'000) << "the flight must still be under way a second after take-off";
    ExpectEveryLateBetRefused(*this,
                              {"aviator", 1, kStart, "Aviator/game_starts_in", "Aviator/place_bet",
                               {{"amount", "1000"}, {"period_id", "1"}, {"flee_condition", "0"}}},
                              {{"open", 11'000, 3'000}, {"settled", crash + 1'000, 3'000}});
}

TEST_F(LateBets, AviatorFlightsEndByTheDatabasesClockOnEveryInstance)
{
    if (!other)
        GTEST_SKIP() << "one instance has one clock (the ServerOnPostgres shards run this)";
    const std::int64_t crashPoint = CrashPoint(kSeeds[0], 1), crash = kStart + 13'000 + 120 * (crashPoint - 100);
    AllAt(kStart + 3'000);
    HttpReply bet = Post("Aviator/place_bet",
                         {{"userid", playerId}, {"amount", "1000"}, {"period_id", "1"}, {"flee_condition", "0"}},
                         playerToken);
    ASSERT_EQ(bet.json.value("status", ""), "success") << bet.body;

    // An instance whose clock runs ahead does not end the flight early.
    AllAt(crash - 500);
    runnerMs = crash + 1'000;
    HttpReply early = Post("Aviator/crash_at", {{"period_id", "1"}});
    EXPECT_EQ(early.json.value("status", ""), "pending") << early.body;
    EXPECT_FALSE(early.json.contains("crash_at"));
    EXPECT_TRUE(Post("Aviator/results", {}).json["results"].empty());
    EXPECT_EQ(RoundState("aviator", 1), "open");

    // One whose clock runs behind takes no cash-out after the crash.
    AllAt(crash - 2'000);
    databaseMs = crash + 100;
    HttpReply late = PostTo(other->Port(), "Aviator/cash_out", {{"userid", playerId}, {"cash_at", "1.01"}, {"period_id", "1"}});
    EXPECT_EQ(late.json.value("status", ""), "error") << late.body;
    EXPECT_EQ(late.json.value("message", "").rfind("The flight crashed at", 0), 0u) << late.body;
    EXPECT_EQ(StoredBalances(playerId).wallet, 5'000'000 - 100'000);
    EXPECT_EQ(LedgerSums(playerId).wallet, StoredBalances(playerId).wallet);
}

TEST_F(LateBets, ABetInTimeIsStillTaken)
{
    const std::int64_t start = (kStart / 30'000 + 2) * 30'000;
    AllAt(start + 19'900);
    HttpReply reply = Post("dragon_tiger/place_bet", {{"userid", playerId}, {"card", "Tie"}, {"amount", "10"}},
                           playerToken);
    EXPECT_EQ(reply.json.value("status", ""), "success") << reply.body;
    if (other) {
        HttpReply second = PostTo(other->Port(), "dragon_tiger/place_bet",
                                  {{"userid", playerId}, {"card", "Tie"}, {"amount", "10"}});
        EXPECT_EQ(second.json.value("status", ""), "success") << second.body;
    }
}

// An instance whose clock is off the database server's says so in health,
// after the plain "ok" that monitoring reads first.
class DatabaseClockSkew : public ServerHarness {
public:
    void SetUp() override
    {
        if (!OnPostgres())
            GTEST_SKIP() << "only instances on PostgreSQL have a database clock of their own (the ServerOnPostgres "
                            "shards run this)";
        config.nowMilliseconds = [this] { return databaseMs.load() - behindMs.load(); };
        config.databaseNowMilliseconds = [this] { return databaseMs.load(); };
        ServerHarness::SetUp();
    }

    std::atomic<std::int64_t> databaseMs{kStart}, behindMs{0};
};

TEST_F(DatabaseClockSkew, HealthNamesASkewBeyondAQuarterSecond)
{
    struct Case {
        std::int64_t behind;
        const char* health;
    };
    const Case cases[] = {{0, "ok"},
                          {250, "ok"},
                          {-250, "ok"},
                          {2'000, "ok\nclock: 2.000 s behind the database server's clock"},
                          {-251, "ok\nclock: 0.251 s ahead of the database server's clock"}};
    for (const Case& c : cases) {
        behindMs = c.behind;
        Restart();
        EXPECT_EQ(Get("health").body, c.health) << c.behind;
    }
}

TEST_F(DatabaseClockSkew, OnTheRealClocksTheDatabaseServersOwnIsRead)
{
    Restart([](gameserver::ServerConfig& c) {
        c.nowSeconds = nullptr;
        c.nowMilliseconds = nullptr;
        c.databaseNowMilliseconds = nullptr;
    });
    EXPECT_EQ(Get("health").body, "ok") << "one machine, one clock";
    HttpReply login = Login(kDemoPhone, kDemoPassword);
    std::string id = login.json["data"].value("id", ""), token = login.json.value("token", "");
    // Back after years away, Aviator starts a fresh period at once.
    std::string period = Post("Aviator/game_starts_in", {}).json.value("period_id", "");
    HttpReply bet = Post("Aviator/place_bet",
                         {{"userid", id}, {"amount", "1"}, {"period_id", period}, {"flee_condition", "0"}}, token);
    EXPECT_EQ(bet.json.value("status", ""), "success") << bet.body;

    Restart([](gameserver::ServerConfig& c) {
        c.nowMilliseconds = [] {
            using namespace std::chrono;
            return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() - 3'000;
        };
    });
    std::string health = Get("health").body;
    EXPECT_EQ(health.rfind("ok\nclock: 3.", 0), 0u) << health;
    EXPECT_NE(health.find("behind the database server's clock"), std::string::npos) << health;
}

}  // namespace
}  // namespace servertest
