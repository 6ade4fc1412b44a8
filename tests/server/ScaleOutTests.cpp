/*
 * Runs two or three servers in one process on a shared PostgreSQL database and checks that money
 * stays right between them. The tests find a round or flight with a known outcome from the fixed
 * seed, set the common clock, send requests to the instances from many threads and then judge the
 * outcome by SQL on the bets, the ledger and the balances. Settlement comes after the load threads
 * are joined, so the counts are taken at rest. Later tests cover the hand-over of runners and lost
 * connections, and a second fixture tries the database layer directly. Without PostgreSQL the
 * tests are skipped.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "ServerHarness.h"
#include "db/Database.h"
#include "games/Fairness.h"
#include "games/aviator/AviatorEndpoints.h"
#include "games/aviator/AviatorGame.h"
#include "games/dragontiger/DragonTigerGame.h"

namespace servertest {
namespace {

using gameserver::DragonTigerGame;
using gameserver::Fairness;

// The seed all instances are configured with. Because it is fixed, Winner and CrashPoint can work
// out results before the servers reach them.
constexpr const char* kSeed = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr std::int64_t kRound = 30'000;
// The runners' locks (Dragon Tiger, Fun Target, Aviator, tournaments), while no code is being sent.
constexpr const char* kRunnerLocks = "SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND granted";

// Sends a form request to the instance on the given port, which is how a test chooses between
// servers. Content-Length counts the encoded body, and an empty key leaves the Idempotency-Key
// header out altogether.
HttpReply PostTo(std::uint16_t port, const std::string& path, const Fields& fields, const std::string& token,
                 const std::string& key = "")
{
    std::string body = UrlEncode(fields);
    std::string request = "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                        + "Content-Type: application/x-www-form-urlencoded\r\nAuthorization: Bearer " + token + "\r\n"
                        + (key.empty() ? "" : "Idempotency-Key: " + key + "\r\n")
                        + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return SendRaw(port, request);
}

// Two server instances on one PostgreSQL database (the harness's and a
// second one), sharing the hand-stepped clock.
class ScaleOut : public ServerHarness {
public:
    void SetUp() override
    {
        if (!OnPostgres())
            GTEST_SKIP() << "several instances share a PostgreSQL database only (the ServerOnPostgres shards run this)";
        // The seed and the clock must be in the config before either instance starts. Both are
        // started from it, so they agree on the time and on the outcome of every round.
        config.developmentSeed = kSeed;
        config.nowMilliseconds = [this] { return nowMs.load(); };
        ServerHarness::SetUp();
        // Started after the harness's own instance, an order the take-over test relies on: the
        // first one gets the runner locks.
        other = gameserver::EmbeddedServer::Start(config);
        ASSERT_TRUE(other.has_value()) << "the second instance did not start";
    }

    void TearDown() override
    {
        // The second instance stops first, so that it is not still working on the shared database
        // while the harness tears down. After a skipped SetUp it was never started, and the reset
        // does nothing.
        other.reset();
        ServerHarness::TearDown();
    }

    // Derives the round's stream key from the shared seed and deals with the server's own code, so
    // a test knows the winner before it places a bet.
    static std::string Winner(std::int64_t round)
    {
        std::string seed = Fairness::DevelopmentStreamKey(*Fairness::FromHex(kSeed, 32), "dragon_tiger", round);
        return DragonTigerGame::Deal(seed, round).winner;
    }

    // Searches from the round after the current one, so that moving to the result never turns the
    // clock back. The loop ends only on a match, so winner must be a name that Deal can return.
    std::int64_t NextRoundWon(const std::string& winner) const
    {
        for (std::int64_t round = nowMs / kRound + 1;; ++round)
            if (Winner(round) == winner)
                return round;
    }

    void At(std::int64_t round, double seconds) { nowMs = round * kRound + static_cast<std::int64_t>(seconds * 1000); }

    // A player with `chips`, credited with its ledger row.
    std::pair<std::string, std::string> FundedPlayer(const std::string& phone, std::int64_t chips)
    {
        // Amounts are stored in hundredths, so 300 chips become 30000. The wallet is raised first
        // because the ledger row copies the wallet as its balance_after. Without that row the
        // ledger would not add up to the balance, and ExpectOneTruth would fail for this player.
        auto [id, token] = NewPlayer(phone, "Passw0rd!x");
        std::int64_t hundredths = chips * 100;
        ExecSql("UPDATE users SET wallet = wallet + " + std::to_string(hundredths) + " WHERE id = " + id);
        ExecSql("INSERT INTO ledger(user_id, account, delta, balance_after, reason, created_at) SELECT id, 'wallet', "
                + std::to_string(hundredths) + ", wallet, 'test credit', 0 FROM users WHERE id = " + id);
        return {id, token};
    }

    // Every bet paid at most once, each payout equal to its ledger rows,
    // and every player's ledger adding up to each balance.
    void ExpectOneTruth(const std::vector<std::string>& players) const
    {
        EXPECT_EQ(QueryText("SELECT COUNT(*) FROM (SELECT bet_id FROM ledger WHERE bet_id IS NOT NULL AND delta > 0 "
                            "GROUP BY bet_id HAVING COUNT(*) > 1) AS twice"),
                  "0")
            << "a bet was paid twice";
        // A lost bet has no positive ledger rows, and SUM over none is NULL. COALESCE turns that
        // into 0; without it the comparison would be NULL and a payout lacking its ledger row
        // would slip through uncounted.
        EXPECT_EQ(QueryText("SELECT COUNT(*) FROM game_bets AS b WHERE b.payout <> COALESCE((SELECT SUM(l.delta) FROM "
                            "ledger AS l WHERE l.bet_id = b.id AND l.delta > 0), 0)"),
                  "0");
        for (const std::string& id : players) {
            Balances stored = StoredBalances(id);
            Balances sums = LedgerSums(id);
            EXPECT_EQ(sums.wallet, stored.wallet) << id;
            EXPECT_EQ(sums.winning, stored.winning) << id;
            EXPECT_EQ(sums.bonus, stored.bonus) << id;
            EXPECT_EQ(sums.freeze, stored.freeze) << id;
        }
    }

    // Aviator's period `id` as the server lays it out from its first start
    // (kStart): 10 s of betting, a flight of 120 ms per hundredth of the crash
    // point, 5 s to the next period.
    struct Period {
        std::int64_t id, start, takeoff;
    };
    // The result is in hundredths, so 200 stands for 2.00x. It uses the same seed and game name as
    // the servers, which makes it the crash point they will reach.
    static std::int64_t CrashPoint(std::int64_t id)
    {
        std::string seed = Fairness::DevelopmentStreamKey(*Fairness::FromHex(kSeed, 32), "aviator", id);
        return Fairness::AviatorCrashHundredths(seed, id, 0.03);
    }
    // Walks the periods from id 1 at kStart and adds up their lengths, since a period's start
    // depends on the crash points of all those before it. The crash must be strictly above the
    // limit, so a flight asked for with 200 is still in the air at 2.00x.
    static Period FirstPeriodCrashingAbove(std::int64_t hundredths)
    {
        std::int64_t start = kStart;
        for (std::int64_t id = 1;; ++id) {
            std::int64_t crash = CrashPoint(id);
            if (crash > hundredths)
                return {id, start, start + 13'000};
            // A period that crashes at 150 takes 13000 ms to takeoff, 120 * 50 = 6000 ms of flight
            // and 5000 ms of pause, so the next one starts 24000 ms later.
            start += 13'000 + 120 * (crash - 100) + 5'000;
        }
    }
    // Steps the clock through every period before `period`, as a server
    // running all along sees them, to `offset` ms into it.
    void At(const Period& period, std::int64_t offset)
    {
        std::int64_t start = kStart;
        for (std::int64_t id = 1; id < period.id; ++id) {
            start += 10'000 + 120 * (CrashPoint(id) - 100) + 5'000;
            nowMs = std::max<std::int64_t>(nowMs, start);
            Post("Aviator/game_starts_in", {});
        }
        nowMs = period.start + offset;
    }

    static constexpr std::int64_t kStart = 1'700'000'000'000;
    // Read by the threads of all instances while the test moves it, hence atomic.
    std::atomic<std::int64_t> nowMs{kStart};
    std::optional<gameserver::EmbeddedServer> other;
};

TEST_F(ScaleOut, TwoInstancesUnderConcurrentLoadKeepOneLedger)
{
    // A round that Dragon wins, so that settling has winning bets to pay as well as lost ones. The
    // clock then stands still at 6 s, which keeps all bets of the load in this one round.
    std::int64_t round = NextRoundWon("Dragon");
    At(round, 6);
    struct Player {
        std::string id, token;
    };
    std::vector<Player> players;
    for (int i = 0; i < 4; ++i) {
        auto [id, token] = FundedPlayer("98700000" + std::to_string(10 + i), 300);
        ASSERT_FALSE(token.empty());
        players.push_back({id, token});
    }
    const std::uint16_t ports[] = {port, other->Port()};
    const char* sides[] = {"Dragon", "Tiger", "Tie"};

    std::atomic<int> troubles{0};
    std::atomic<int> betsTaken{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t) {
        clients.emplace_back([&, t] {
            // Each thread has its own generator with a fixed seed. Its draws repeat from run to
            // run, while the way the threads interleave does not.
            std::mt19937 random(static_cast<unsigned>(t) * 7919u + 1u);
            // Eight threads share four players, two to each, so requests for the same balances
            // really do collide, often on different instances.
            const Player& player = players[static_cast<std::size_t>(t) % players.size()];
            for (int i = 0; i < 30; ++i) {
                std::uint16_t to = ports[random() % 2];
                std::string amount = std::to_string(1 + random() % 5);
                HttpReply reply;
                switch (random() % 5) {
                case 0:
                case 1:
                    reply = PostTo(to, "dragon_tiger/place_bet",
                                   {{"userid", player.id}, {"card", sides[random() % 3]}, {"amount", amount}}, player.token);
                    // Only accepted bets are counted. A refusal is a proper answer too, and the
                    // total is later compared with the rows in game_bets.
                    betsTaken += reply.json.value("status", "") == "success";
                    break;
                case 2:
                    reply = PostTo(to, "Wallet/wallet_to_freeze", {{"userid", player.id}, {"amount", amount}},
                                   player.token);
                    break;
                case 3:
                    reply = PostTo(to, "Wallet/freeze_to_wallet", {{"userid", player.id}, {"amount", amount}},
                                   player.token);
                    break;
                default: {
                    HttpReply days = PostTo(to, "Daily_bonus", {{"userid", player.id}}, player.token);
                    std::string claimable;
                    // Picks the last day marked "0". Two threads of one player can pick the same
                    // day and claim it at once, which is the race the daily bonus check is after.
                    // With no such day the claim goes out with an empty id and still has to get a
                    // regular answer.
                    if (days.json.contains("data"))
                        for (const auto& day : days.json["data"])
                            if (day.value("status", "") == "0")
                                claimable = day.value("id", "");
                    reply = PostTo(ports[random() % 2], "Daily_bonus/claim_amount",
                                   {{"userid", player.id}, {"bonus_id", claimable}}, player.token);
                    PostTo(to, "Gateway/check_transaction", {{"transaction_id", "T" + std::to_string(random())}},
                           player.token);
                    break;
                }
                }
                // Trouble means a status other than 200 or a body without a status field. Refusals
                // such as too little money do not count.
                troubles += reply.status != 200 || !reply.json.contains("status");
            }
        });
    }
    for (auto& client : clients)
        client.join();
    EXPECT_EQ(troubles, 0) << "every request got a proper answer";
    EXPECT_GT(betsTaken, 0);

    // Both instances catch up on the settlement at once.
    At(round, 25.5);
    // Both requests come after the round's result, each to its own instance, so both may try to
    // settle the same bets. Only one of them may pay.
    std::thread first([&] { PostTo(ports[0], "Dragon_tiger/results", {}, players[0].token); });
    std::thread second([&] { PostTo(ports[1], "Dragon_tiger/results", {}, players[1].token); });
    first.join();
    second.join();
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM game_bets WHERE state = 'open'"), "0");
    // As many stored bets as accepted replies: none was lost after a success, and none was kept
    // after a refusal.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM game_bets"), std::to_string(betsTaken.load()));
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM (SELECT user_id, reason FROM ledger WHERE reason LIKE 'daily bonus%' "
                        "GROUP BY user_id, reason HAVING COUNT(*) > 1) AS twice"),
              "0")
        << "a daily bonus was claimed twice";
    std::vector<std::string> ids;
    for (const Player& player : players)
        ids.push_back(player.id);
    ExpectOneTruth(ids);
}

// Three instances, random concurrent load of the money endpoints (some with
// an Idempotency-Key sent twice), and nothing but row locks between them.
TEST_F(ScaleOut, ThreeInstancesUnderRandomMoneyLoadKeepEveryCapAndOneLedger)
{
    auto third = gameserver::EmbeddedServer::Start(config);
    ASSERT_TRUE(third.has_value());
    // A cap of 12 chips per round, low enough for the random bets of 1 to 5 chips to run into it.
    // It is stored as a setting in the shared database, and ON CONFLICT replaces a value already
    // there.
    ExecSql("INSERT INTO settings(key, value) VALUES('dragon_tiger.max_round', '12') "
            "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    std::int64_t round = NextRoundWon("Tiger");
    At(round, 5);
    std::vector<std::pair<std::string, std::string>> players;
    std::vector<std::string> ids, phones;
    for (int i = 0; i < 6; ++i) {
        // The phone numbers are kept beside the ids because the withdrawal request names its
        // player by phone.
        phones.push_back("98700002" + std::to_string(10 + i));
        players.push_back(FundedPlayer(phones.back(), 200));
        ids.push_back(players.back().first);
        // Winnings to withdraw from, with their ledger row.
        ExecSql("UPDATE users SET is_bounded = 1, upi_id = 'p@upi', winning_wallet = winning_wallet + 50000 WHERE id = "
                + ids.back());
        ExecSql("INSERT INTO ledger(user_id, account, delta, balance_after, reason, created_at) SELECT id, "
                "'winning_wallet', 50000, winning_wallet, 'test credit', 0 FROM users WHERE id = " + ids.back());
    }
    const std::uint16_t ports[] = {port, other->Port(), third->Port()};
    const char* sides[] = {"Dragon", "Tiger", "Tie"};

    std::atomic<int> troubles{0};
    std::atomic<int> keyed{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 12; ++t) {
        clients.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t) * 104729u + 3u);
            // Twelve threads on six players: each player is driven by two threads at the same
            // time.
            std::size_t who = static_cast<std::size_t>(t) % players.size();
            const auto& [id, token] = players[who];
            for (int i = 0; i < 25; ++i) {
                // Draws an instance anew on each call, so the requests of one step, such as
                // listing the bonus days and claiming one, can land on different servers.
                auto to = [&] { return ports[random() % 3]; };
                std::string amount = std::to_string(1 + random() % 5);
                std::string path;
                Fields fields;
                switch (random() % 6) {
                case 0:
                case 1:
                    path = "dragon_tiger/place_bet";
                    fields = {{"userid", id}, {"card", sides[random() % 3]}, {"amount", amount}};
                    break;
                case 2:
                    path = random() % 2 ? "Wallet/wallet_to_freeze" : "Wallet/freeze_to_wallet";
                    fields = {{"userid", id}, {"amount", amount}};
                    break;
                case 3:
                    // Amounts of 100 to 149 chips against 500 in winnings. Several would fit the
                    // balance, so it takes the rule of one pending withdrawal to stop the second.
                    path = "Wallet/withdraw";
                    fields = {{"phone", phones[who]}, {"amount", std::to_string(100 + random() % 50)}};
                    break;
                case 4: {
                    HttpReply days = PostTo(to(), "Daily_bonus", {{"userid", id}}, token);
                    std::string claimable;
                    if (days.json.contains("data"))
                        for (const auto& day : days.json["data"])
                            if (day.value("status", "") == "0")
                                claimable = day.value("id", "");
                    path = "Daily_bonus/claim_amount";
                    fields = {{"userid", id}, {"bonus_id", claimable}};
                    break;
                }
                default:
                    path = random() % 2 ? "promo/spin" : "Wallet/spin_winning";
                    fields = {{"userid", id}, {"amount", amount}};
                    break;
                }
                // About one request in three carries a key. Thread and step number make it unique,
                // as in "k-3-17", so a key is only ever repeated by the deliberate resend below.
                std::string key = random() % 3 == 0 ? "k-" + std::to_string(t) + "-" + std::to_string(i) : "";
                HttpReply reply = PostTo(to(), path, fields, token, key);
                troubles += reply.status != 200 || !reply.json.contains("status");
                if (!key.empty()) {
                    // The same key on another instance gets the same answer.
                    HttpReply again = PostTo(to(), path, fields, token, key);
                    // The two bodies must match to the byte. A request carried out twice would
                    // tend to show a different balance or a refusal the second time.
                    keyed += again.body == reply.body;
                    troubles += again.body != reply.body;
                }
            }
        });
    }
    for (auto& client : clients)
        client.join();
    EXPECT_EQ(troubles, 0) << "every request got its one proper answer";
    EXPECT_GT(keyed, 0);

    // Stakes are in hundredths, so the cap of 12 chips is 1200. The sum is taken per player over
    // the whole round, whichever instance accepted the bets.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM (SELECT user_id FROM game_bets WHERE round_id = " + std::to_string(round)
                        + " GROUP BY user_id HAVING SUM(stake) > 1200) AS over"),
              "0")
        << "a player's bets passed the round's cap";
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM (SELECT user_id FROM withdrawals WHERE status = 'Pending' "
                        "GROUP BY user_id HAVING COUNT(*) > 1) AS over"),
              "0")
        << "a player has two withdrawals waiting";
    // Makes sure that withdrawals took place at all; on an empty table the check before it would
    // pass without proving anything.
    EXPECT_NE(QueryText("SELECT COUNT(*) FROM withdrawals"), "0");
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM (SELECT user_id, reason FROM ledger WHERE reason LIKE 'daily bonus%' "
                        "GROUP BY user_id, reason HAVING COUNT(*) > 1) AS twice"),
              "0")
        << "a daily bonus was claimed twice";
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM (SELECT user_id FROM spin_draws WHERE state = 'open' "
                        "GROUP BY user_id HAVING COUNT(*) > 1) AS twice"),
              "0")
        << "a player drew two spins at once";

    At(round, 25.5);
    // One request to the third instance has to settle the bets taken by all three.
    PostTo(ports[2], "Dragon_tiger/results", {}, players[0].second);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM game_bets WHERE state = 'open'"), "0");
    ExpectOneTruth(ids);
}

TEST_F(ScaleOut, CashOutsRacingOnBothInstancesPayEachBetOnce)
{
    std::vector<std::pair<std::string, std::string>> players;
    for (int i = 0; i < 4; ++i)
        players.push_back(FundedPlayer("98700001" + std::to_string(10 + i), 100));
    const std::uint16_t ports[] = {port, other->Port()};
    // The crash lies strictly above 2.00x, so the cash-outs at that point come while the flight is
    // still going.
    Period flight = FirstPeriodCrashingAbove(200);
    At(flight, 1'000);
    for (std::size_t i = 0; i < players.size(); ++i) {
        const auto& [id, token] = players[i];
        // The bets alternate between the instances, so some cash-outs later reach a server that
        // did not take the bet.
        HttpReply bet = PostTo(ports[i % 2], "Aviator/place_bet",
                               {{"userid", id}, {"amount", "10"}, {"period_id", std::to_string(flight.id)},
                                {"flee_condition", "0"}},
                               token);
        ASSERT_EQ(bet.json.value("status", ""), "success") << bet.body;
    }
    // Takeoff is 13000 ms into the period. The remaining 12000 ms at 120 ms per hundredth add 100
    // hundredths to the starting 1.00x.
    At(flight, 25'000);  // 2.00x
    std::vector<std::thread> racers;
    std::atomic<int> paidReplies{0};
    // Each player gets four racers. Dividing i by 4 before choosing the port spreads them evenly:
    // player 0 has racers 0, 4, 8 and 12, which go to the first, second, first and second
    // instance.
    for (int i = 0; i < 16; ++i)
        racers.emplace_back([&, i] {
            const auto& [id, token] = players[static_cast<std::size_t>(i) % players.size()];
            HttpReply reply = PostTo(ports[(i / 4) % 2], "Aviator/cash_out",
                                     {{"userid", id}, {"cash_at", "3"}, {"period_id", std::to_string(flight.id)}}, token);
            // The request names 3 as its cash_at, yet 10 chips must pay 20: the server's clock
            // sets the multiplier, not the client. Racers that come too late must get the same
            // answer as the one that was paid.
            paidReplies += reply.json.value("winning", "") == "20";
        });
    for (auto& racer : racers)
        racer.join();
    EXPECT_EQ(paidReplies, 16) << "every racer hears of the one payout";
    std::vector<std::string> ids;
    for (const auto& [id, token] : players) {
        // 100 chips less the stake of 10 leave 9000 hundredths in the wallet. The payout of 2000
        // goes to the other balance, once and not four times.
        EXPECT_EQ(StoredBalances(id).wallet, 100 * 100 - 1'000) << id;
        EXPECT_EQ(StoredBalances(id).winning, 2'000) << "the payout goes to the winnings: " << id;
        ids.push_back(id);
    }
    ExpectOneTruth(ids);
}

// Clients waiting for the crash on either instance hear it from the runner's
// signal through the database. The clock stops just past the crash, so the
// fallback of the instance without the runner (its own clock a grace after
// the crash) never comes: only the signal can answer there.
TEST_F(ScaleOut, AHeldCrashNoticeReachesTheWaitersOfEveryInstance)
{
    auto [id, token] = FundedPlayer("9870000310", 100);
    // A crash above 1.50x means more than 6000 ms of flight, so at 14000 ms, one second after
    // takeoff, the plane is still up and the requests have something to wait for.
    Period flight = FirstPeriodCrashingAbove(150);
    At(flight, 14'000);
    struct Waiter {
        std::uint16_t port;
        HttpReply notice;
        std::chrono::steady_clock::time_point answered;
    };
    std::vector<Waiter> waiters = {{port, {}, {}}, {other->Port(), {}, {}}};
    std::vector<std::thread> threads;
    // The vector is complete before the first thread starts, so the references into it stay valid.
    // Each thread writes only its own element, and the test reads them after the join.
    for (Waiter& waiter : waiters)
        threads.emplace_back([&, &waiter = waiter] {
            waiter.notice = PostTo(waiter.port, "Aviator/crash_at", {{"period_id", std::to_string(flight.id)}}, token);
            waiter.answered = std::chrono::steady_clock::now();
        });
    // Real time for both requests to arrive and be held before the crash.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Taken before the clock moves, so the measured wait can only come out longer than the true
    // one, never shorter.
    auto crashed = std::chrono::steady_clock::now();
    nowMs = flight.takeoff + 120 * (CrashPoint(flight.id) - 100) + 1;
    for (auto& thread : threads)
        thread.join();
    for (const Waiter& waiter : waiters) {
        EXPECT_EQ(waiter.notice.json.value("status", ""), "success") << waiter.notice.body;
        EXPECT_EQ(waiter.notice.json.value("crash_at", ""), gameserver::AviatorGame::MultiplierText(CrashPoint(flight.id)));
        // Measured in real time: an answer within the grace must have come from the signal and not
        // from a fallback.
        EXPECT_LT(waiter.answered - crashed, std::chrono::milliseconds(gameserver::AviatorEndpoints::kNoticeGraceMs))
            << "on port " << waiter.port;
    }
}

TEST_F(ScaleOut, WhenTheRoundRunnersInstanceStopsTheOtherSettlesTheRoundOnce)
{
    // The harness's instance started first, so its runners hold the four
    // runner locks; the second instance only waits for them.
    EXPECT_EQ(QueryText(kRunnerLocks), "4");
    HttpReply login = Login(kDemoPhone, kDemoPassword);
    std::string demoId = login.json["data"].value("id", "");
    std::string demoToken = login.json.value("token", "");
    std::int64_t round = NextRoundWon("Dragon");
    At(round, 8);
    // Placed through the second instance, which does not hold the runner locks at this point.
    HttpReply bet = PostTo(other->Port(), "dragon_tiger/place_bet", {{"userid", demoId}, {"card", "Dragon"}, {"amount", "10"}},
                           demoToken);
    ASSERT_EQ(bet.json.value("status", ""), "success") << bet.body;

    // Mid-round the runners' instance goes away; nobody asks the other one
    // anything, so only its runner can settle the round.
    server.reset();
    At(round, 25.5);
    std::string settled;
    // Polls the database for up to about 10 s. Asking the server instead could make it settle the
    // round on request and hide a runner that never took over.
    for (int wait = 0; wait < 100 && settled != "1"; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        settled = QueryText("SELECT COUNT(*) FROM game_bets WHERE round_id = " + std::to_string(round)
                            + " AND state = 'settled'");
    }
    EXPECT_EQ(settled, "1") << "the second instance took the round runner over";
    // Exactly one payout for the round, so the change of runner neither lost the settlement nor
    // repeated it.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM ledger WHERE bet_id IS NOT NULL AND delta > 0 AND round_id = "
                        + std::to_string(round)),
              "1");
    // Every runner is taken over, each on its own next look (within seconds).
    std::string locks;
    for (int wait = 0; wait < 100 && locks != "4"; ++wait) {
        locks = QueryText(kRunnerLocks);
        if (locks != "4")
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(locks, "4");
    ExpectOneTruth({demoId});
}

TEST_F(ScaleOut, WorkersConnectAgainAfterTheDatabaseDroppedTheirConnections)
{
    HttpReply login = Login(kDemoPhone, kDemoPassword);
    std::string token = login.json.value("token", "");
    ASSERT_FALSE(token.empty());
    // Ends every other connection to this database, those of both instances included.
    // pg_backend_pid() leaves out the session running the statement, which would otherwise cut
    // itself off.
    ExecSql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
            "AND pid <> pg_backend_pid()");
    // A worker notices the loss on its next statement, which fails; every
    // later one runs on a new connection.
    int failed = 0;
    HttpReply last;
    // Forty requests one after another, so that workers get the chance to hit their dead
    // connection and recover.
    for (int i = 0; i < 40; ++i) {
        last = PostTo(port, "wallet", {{"phone", kDemoPhone}}, token);
        failed += last.json.value("status", "") != "success";
    }
    EXPECT_EQ(last.json.value("status", ""), "success") << last.body;
    EXPECT_LE(failed, config.threads) << "at most one failed request per worker";
}

// The backend's own rules, on the schema of a running server.
class PostgresBackend : public ServerHarness {
public:
    void SetUp() override
    {
        if (!OnPostgres())
            GTEST_SKIP() << "needs PostgreSQL (the ServerOnPostgres shards run this)";
        ServerHarness::SetUp();
        std::string error;
        // A connection of the test's own to the running server's database, so statements and
        // transactions can be tried without going through HTTP.
        database = gameserver::Database::Open(config.DatabaseTarget(), error);
        ASSERT_TRUE(database) << error;
    }

    std::unique_ptr<gameserver::Database> database;
};

TEST_F(PostgresBackend, ACommitAfterAFailedStatementFailsAndKeepsNothing)
{
    {
        // The inner block ends this transaction object before the next one begins on the same
        // connection.
        gameserver::Transaction transaction(*database);
        ASSERT_TRUE(transaction.Began()) << database->LastError();
        EXPECT_TRUE(database->Prepare("INSERT INTO settings(key, value) VALUES(?1, ?2)")
                        .Bind(1, std::string_view("kept"))
                        .Bind(2, std::string_view("no"))
                        .Run());
        // The failing insert puts the whole transaction into an error state, so the good insert
        // before it has to vanish as well.
        EXPECT_FALSE(database->Prepare("INSERT INTO settings(key, value) VALUES(?1, NULL)")
                         .Bind(1, std::string_view("broken"))
                         .Run());
        EXPECT_FALSE(transaction.Commit()) << "PostgreSQL answers such a COMMIT with ROLLBACK";
    }
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM settings WHERE key IN ('kept', 'broken')"), "0");
    // The connection is usable again afterwards.
    gameserver::Transaction next(*database);
    EXPECT_TRUE(next.Began());
    EXPECT_TRUE(database->Prepare("INSERT INTO settings(key, value) VALUES('kept', 'yes')").Run());
    EXPECT_TRUE(next.Commit());
    EXPECT_EQ(QueryText("SELECT value FROM settings WHERE key = 'kept'"), "yes");
}

// A serializable body whose read another writer changes before it commits is
// refused by the server and run again, seeing the change; a body that fails
// for another reason is not.
TEST_F(PostgresBackend, ASerializableBodyInConflictRunsAgain)
{
    std::string error;
    auto rival = gameserver::Database::Open(config.DatabaseTarget(), error);
    ASSERT_TRUE(rival) << error;
    ExecSql("INSERT INTO settings(key, value) VALUES('counter', '0')");
    int runs = 0;
    std::string seen;
    // The body can run more than once, so it has to read its values afresh each time. runs and
    // seen live outside it only to let the test watch.
    bool done = gameserver::RunSerializable(*database, [&](gameserver::Transaction& transaction) {
        ++runs;
        auto read = database->Prepare("SELECT value FROM settings WHERE key = 'counter'");
        if (read.Step() != gameserver::Statement::Result::Row)
            return false;
        seen = read.Text(0);
        // Only the first run is disturbed. If the rival wrote on every run, each attempt would
        // conflict again and the test could not finish with success.
        if (runs == 1) {  // another writer changes the row under the first run
            EXPECT_TRUE(rival->Prepare("UPDATE settings SET value = '5' WHERE key = 'counter'").Run());
        }
        auto write = database->Prepare("UPDATE settings SET value = ?1 WHERE key = 'counter'");
        // The first run read 0 and tries to write 1, which is refused. The second reads the
        // rival's 5 and writes 6, so a final 1 would mean that the rival's update was lost.
        write.Bind(1, std::to_string(std::stoi(seen) + 1));
        return write.Run() && transaction.Commit();
    });
    EXPECT_TRUE(done) << database->LastError();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(QueryText("SELECT value FROM settings WHERE key = 'counter'"), "6") << "the second run saw the rival's write";

    runs = 0;
    // Returning false without a conflict must end it after a single run; otherwise a body that
    // declines for its own reasons would be repeated for nothing.
    EXPECT_FALSE(gameserver::RunSerializable(*database, [&](gameserver::Transaction&) {
        ++runs;
        return false;
    }));
    EXPECT_EQ(runs, 1);
}

TEST_F(PostgresBackend, ValuesComeBackAsTheyWereBound)
{
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end. The quote and the backslash are there to upset careless escaping.
    std::string bytes("\x00\x01\xfe\xff'\\", 6);
    gameserver::Statement select = database->Prepare("SELECT ?1, ?2, ?3, CAST(?4 AS TEXT) IS NULL, ?5");
    // The integer is one past 2^53 in size, which a double can't hold, so a detour through
    // floating point would change its last digit. The question mark and the quote inside the text
    // must stay data and not be taken for a parameter or the end of a string.
    select.Bind(1, std::int64_t{-9'007'199'254'740'993}).Bind(2, std::string_view("it's ? \u20b9")).BindBlob(3, bytes);
    // Parameter 4 is skipped on purpose, and parameter 5 is an empty text, which must come back as
    // empty and not as NULL.
    select.Bind(5, std::string_view(""));
    ASSERT_EQ(select.Step(), gameserver::Statement::Result::Row) << database->LastError();
    EXPECT_EQ(select.Int(0), -9'007'199'254'740'993);
    EXPECT_EQ(select.Text(1), "it's ? \u20b9");
    EXPECT_EQ(select.Blob(2), bytes);
    EXPECT_EQ(select.Int(3), 1) << "a parameter never bound is NULL (PostgreSQL reads true as t)";
    EXPECT_FALSE(select.IsNull(4));
    EXPECT_TRUE(select.Text(4).empty());
    EXPECT_EQ(select.Step(), gameserver::Statement::Result::Done);
}

}  // namespace
}  // namespace servertest
