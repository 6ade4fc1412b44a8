/*
 * Tests the bonus wheel and the tournaments of a running server, mostly by posting requests and
 * then comparing replies, stored balances and ledger rows. The fixture fixes the seed and the
 * clock, so a test can work out a draw or a round's winner itself and compare it with the
 * server's. Time passes for the server's rules when a test moves nowMs. Amounts in replies are in
 * chips, while the database helpers use hundredths, so 100 chips is 10000 in a balance. Several
 * tests send the same request from many threads to show that money moves once.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <vector>

#include "ServerHarness.h"
#include "games/Fairness.h"
#include "games/dragontiger/DragonTigerGame.h"
#include "promo/SpinWheel.h"

namespace servertest {
namespace {

using gameserver::DragonTigerGame;
using gameserver::Fairness;

constexpr const char* kSeed = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr std::int64_t kRoundMs = 30'000;
constexpr std::int64_t kHour = 3600;

std::string StatusOf(const HttpReply& reply) { return reply.json.value("status", "<none>"); }
std::string MessageOf(const HttpReply& reply) { return reply.json.value("message", "<none>"); }

// The promotions on a hand-stepped millisecond clock with the development
// seed, so that the Dragon Tiger rounds a tournament scores are known.
class SpinAndTournaments : public ServerHarness {
public:
    // The seed and the millisecond clock must be in config before the base SetUp runs, because
    // that call starts the server. The base method leaves both fields alone.
    void SetUp() override
    {
        config.developmentSeed = kSeed;
        config.nowMilliseconds = [this] { return nowMs.load(); };
        ServerHarness::SetUp();
        HttpReply login = Login(kDemoPhone, kDemoPassword);
        ASSERT_EQ(StatusOf(login), "success") << login.body;
        demoId = login.json["data"].value("id", "");
        demoToken = login.json.value("token", "");
        demoStart = StoredBalances(demoId).wallet;
        ASSERT_GE(demoStart, 100000) << "the demo player starts with chips";
    }

    // Moves the clock these tests run on. The harness's own Advance steps a different counter,
    // which does not change nowMs. On PostgreSQL the database clock follows nowMs as well.
    void AdvanceSeconds(std::int64_t seconds) { nowMs += seconds * 1000; }
    std::int64_t NowSeconds() const { return nowMs / 1000; }

    // Gives a player chips the way a deposit would: the balance with its ledger row.
    void Fund(const std::string& id, std::int64_t hundredths) const
    {
        // This subquery runs inside the INSERT, after the UPDATE, so balance_after holds the new
        // balance. Swapping the two statements would record the old one, and leaving out the
        // ledger row would break ExpectLedgerMatches.
        std::string after = "(SELECT wallet FROM users WHERE id = " + id + ")";
        ExecSql("UPDATE users SET wallet = wallet + " + std::to_string(hundredths) + " WHERE id = " + id);
        ExecSql("INSERT INTO ledger(user_id, account, delta, balance_after, reason, created_at) VALUES(" + id
                + ", 'wallet', " + std::to_string(hundredths) + ", " + after + ", 'test deposit', 0)");
    }

    // A Dragon Tiger tournament of our own; its id.
    std::string AddTournament(std::int64_t startsAt, std::int64_t endsAt, int minPlayers, int maxPlayers,
                              std::int64_t fee = 10000) const
    {
        // Times are in seconds and money in hundredths: the default fee of 10000 is 100 chips and
        // the prize pool of 100000 is 1000.
        ExecSql("INSERT INTO tournaments(game, game_name, game_id, register_fee, prize_pool, starts_at, ends_at, "
                "min_players, max_players) VALUES('dragon_tiger', 'Dragon Tiger', 'dragon_tiger', "
                + std::to_string(fee) + ", 100000, " + std::to_string(startsAt) + ", " + std::to_string(endsAt) + ", "
                + std::to_string(minPlayers) + ", " + std::to_string(maxPlayers) + ")");
        // The highest id is the row just inserted, provided that ids grow and nothing else adds a
        // tournament in between.
        std::string id = QueryText("SELECT MAX(id) FROM tournaments");
        // Ranks 1 and 2 earn 500 and 300 chips; lower ranks have no reward row.
        ExecSql("INSERT INTO tournament_rewards(tournament_id, rank, amount) VALUES(" + id + ", 1, 50000), (" + id
                + ", 2, 30000)");
        return id;
    }

    HttpReply Register(const std::string& id, const std::string& token, const std::string& tournament) const
    {
        return Post("tournament/register", {{"userid", id}, {"tournament_id", tournament}}, token);
    }

    // A balance changed without its ledger row, or the other way round, shows up here. The frozen
    // balance is not compared.
    void ExpectLedgerMatches(const std::string& id) const
    {
        Balances stored = StoredBalances(id), sums = LedgerSums(id);
        EXPECT_EQ(stored.wallet, sums.wallet) << id;
        EXPECT_EQ(stored.winning, sums.winning) << id;
        EXPECT_EQ(stored.bonus, sums.bonus) << id;
    }

    // Works out a round's result without asking the server, from the same seed the server was
    // given. Tests use it to choose a round with a suitable winner or to compute an expected
    // payout.
    static std::string Winner(std::int64_t round)
    {
        std::string seed = Fairness::DevelopmentStreamKey(*Fairness::FromHex(kSeed, 32), "dragon_tiger", round);
        return DragonTigerGame::Deal(seed, round).winner;
    }

    // The clock starts one second into round 56,666,700, since a round's number is the time
    // divided by kRoundMs.
    std::atomic<std::int64_t> nowMs{56'666'700LL * kRoundMs + 1000};
    std::string demoId, demoToken;
    std::int64_t demoStart = 0;
};

TEST_F(SpinAndTournaments, WheelListsTheSectorPrizesInWheelOrder)
{
    HttpReply reply = Post("Game_settings/spin_values", {});
    ASSERT_EQ(StatusOf(reply), "success") << reply.body;
    std::vector<std::string> amounts;
    for (const auto& sector : reply.json["data"])
        amounts.push_back(sector.value("amount", ""));
    // Comparing whole lists checks the number of sectors as well as their order, which the next
    // test relies on when it turns a sector into a prize.
    EXPECT_EQ(amounts, (std::vector<std::string>{"10", "20", "50", "100", "5", "200", "25", "500"}));
}

TEST_F(SpinAndTournaments, TheServerDrawsTheSpinAndCreditsOnlyItsPrizeOnce)
{
    auto [id, token] = NewPlayer("9822200001", "Secret-one-1");
    const std::vector<std::int64_t> prizes = {10, 20, 50, 100, 5, 200, 25, 500};
    auto spin = [&] { return Post("promo/spin", {{"userid", id}}, token); };
    auto claim = [&](const std::string& amount) {
        return Post("Wallet/spin_winning", {{"userid", id}, {"amount", amount}}, token);
    };

    HttpReply state = Post("promo/spin_state", {{"userid", id}}, token);
    ASSERT_EQ(StatusOf(state), "success") << state.body;
    EXPECT_EQ(state.json.value("due", ""), "1");
    std::string committed = state.json.value("next_hash", "");
    // The hash published before the spin is 32 bytes in hexadecimal. The test keeps it to prove
    // later that the seed was fixed before the draw.
    EXPECT_EQ(committed.size(), 64u);
    EXPECT_EQ(MessageOf(claim("50")), "You have no spin to claim, spin the wheel first");
    // A valid token of another player must not spin for this one.
    EXPECT_EQ(MessageOf(Post("promo/spin", {{"userid", id}}, demoToken)), "Session expired, please log in again");

    HttpReply drawn = spin();
    ASSERT_EQ(StatusOf(drawn), "success") << drawn.body;
    std::int64_t spinId = std::stoll(drawn.json.value("spin_id", "0"));
    std::int64_t sector = std::stoll(drawn.json.value("sector", "-1"));
    EXPECT_EQ(drawn.json.value("hash", ""), committed) << "the draw is the one committed to before";
    auto seed = Fairness::FromHex(drawn.json.value("seed", ""), 32);
    ASSERT_TRUE(seed) << drawn.body;
    EXPECT_EQ(Fairness::Commitment(*seed), committed);
    // The seed follows from the development seed, the wheel's name and the spin id, so the test
    // can derive it independently of the reply.
    EXPECT_EQ(*seed, Fairness::DerivedSeed(*Fairness::FromHex(kSeed, 32), "bonus_wheel", spinId));
    EXPECT_EQ(sector, gameserver::SpinWheel::SectorOf(*seed, spinId, 8));
    // Stops the test before a bad sector is used as an index into prizes.
    ASSERT_TRUE(sector >= 0 && sector < 8) << drawn.body;
    std::int64_t prize = prizes[static_cast<std::size_t>(sector)];
    EXPECT_EQ(drawn.json.value("amount", ""), std::to_string(prize));
    EXPECT_EQ(spin().json.value("spin_id", ""), std::to_string(spinId)) << "an unclaimed spin is answered again";

    // A real prize of the wheel, but not the one drawn: 500, or 10 when 500 itself was drawn.
    std::string other = std::to_string(prize == 500 ? 10 : 500);
    // The other amounts are not numbers, are negative, have a fraction or are in the wrong unit:
    // for a prize of 50 the last two are "50.5" and "5000".
    for (const std::string& amount : {other, std::string("abc"), std::string(""), std::string("-5"),
                                      std::to_string(prize) + ".5", std::to_string(prize * 100)}) {
        HttpReply refused = claim(amount);
        EXPECT_EQ(MessageOf(refused), "This is not the prize of your spin") << amount << " " << refused.body;
    }
    EXPECT_EQ(MessageOf(Post("Wallet/spin_winning", {{"userid", id}, {"amount", std::to_string(prize)}}, demoToken)),
              "Session expired, please log in again");
    // The refused claims must not have credited anything, nor used up the spin, which is claimed
    // next.
    EXPECT_EQ(StoredBalances(id).bonus, 0);

    HttpReply won = claim(std::to_string(prize));
    EXPECT_EQ(MessageOf(won), "Spin prize of " + std::to_string(prize) + " chips added to your bonus balance");
    EXPECT_EQ(won.json.value("bonus", ""), std::to_string(prize)) << won.body;
    for (const char* key : {"wallet", "winning_wallet", "freeze_wallet"})
        EXPECT_TRUE(won.json.contains(key)) << key;
    EXPECT_EQ(MessageOf(claim(std::to_string(prize))), "You have no spin to claim, spin the wheel first");
    EXPECT_EQ(StoredBalances(id).bonus, prize * 100);

    // The interval runs from the draw.
    state = Post("promo/spin_state", {{"userid", id}}, token);
    EXPECT_EQ(state.json.value("due", ""), "0");
    // The clock has not moved since the draw, so the full three hours are left: 3 × 3600 = 10800.
    EXPECT_EQ(state.json.value("seconds_left", ""), "10800");
    committed = state.json.value("next_hash", "");
    struct Step {
        std::int64_t advance;
        bool drawn;
    };
    // The steps add up: the tries come 0, 10799 and 10800 seconds after the draw. One second short
    // is still refused, and the exact end of the interval is accepted.
    for (const Step& step : {Step{0, false}, Step{3 * kHour - 1, false}, Step{1, true}}) {
        AdvanceSeconds(step.advance);
        HttpReply reply = spin();
        if (step.drawn) {
            EXPECT_EQ(StatusOf(reply), "success") << reply.body;
            EXPECT_NE(reply.json.value("spin_id", ""), std::to_string(spinId));
            // The second draw must match the hash published after the first, so the commitments
            // link one spin to the next.
            EXPECT_EQ(reply.json.value("hash", ""), committed);
        } else {
            EXPECT_EQ(MessageOf(reply), "Your next free spin is not ready yet") << reply.body;
            EXPECT_EQ(reply.json.value("due", ""), "0");
        }
    }
    // The second spin was drawn but not claimed, so the bonus still holds the first prize alone.
    EXPECT_EQ(StoredBalances(id).bonus, prize * 100);
    ExpectLedgerMatches(id);
}

// The sector recomputed by hand from the published values: key =
// HMAC-SHA256(seed, "<client seed>:<nonce>"), stream blocks HMAC-SHA256(key,
// "bonus_wheel:<id>:<i>"), the first 4 bytes below 8 × floor(2^32 / 8).
std::int64_t SectorByHand(const std::string& seed, const std::string& clientSeed, std::int64_t nonce, std::int64_t id)
{
    // Keys and digests are raw bytes that may contain zeros, so lengths come from size() and
    // sizeof, not from a terminator.
    auto hmac = [](const std::string& key, const std::string& message) {
        unsigned char out[crypto_auth_hmacsha256_BYTES];
        crypto_auth_hmacsha256_state state;
        crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
        crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
        crypto_auth_hmacsha256_final(&state, out);
        return std::string(reinterpret_cast<const char*>(out), sizeof out);
    };
    // The client seed goes in as its hexadecimal text, not as decoded bytes, so upper and lower
    // case would give different keys. The caller passes the lower-case form.
    std::string key = hmac(seed, clientSeed + ":" + std::to_string(nonce));
    std::string block = hmac(key, "bonus_wheel:" + std::to_string(id) + ":0");
    std::uint32_t x = 0;
    // Reads the four bytes with the highest first: 01 02 03 04 gives 0x01020304, or 16909060, and
    // modulo 8 that is sector 4.
    for (int i = 0; i < 4; ++i)
        x = (x << 8) | static_cast<unsigned char>(block[static_cast<std::size_t>(i)]);
    return x % 8;  // 8 divides 2^32: nothing is rejected
}

TEST_F(SpinAndTournaments, TheClientSeedAndTheNonceAreMixedIntoTheCommittedDraw)
{
    auto [id, token] = NewPlayer("9822200003", "Secret-one-1");
    // The first bad seed is too short; the second has the right length, but g is not a hexadecimal
    // digit.
    EXPECT_EQ(MessageOf(Post("promo/spin", {{"userid", id}, {"client_seed", "abc"}}, token)),
              "The client seed must be 64 hexadecimal digits");
    EXPECT_EQ(MessageOf(Post("promo/spin", {{"userid", id}, {"client_seed", std::string(64, 'g')}}, token)),
              "The client seed must be 64 hexadecimal digits");
    // A row in state 'committed' is a hash published for a spin still to come, so the count leaves
    // it out and takes just the spins that were drawn.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM spin_draws WHERE user_id = " + id + " AND state <> 'committed'"), "0")
        << "a refused spin draws nothing";

    std::string committed = Post("promo/spin_state", {{"userid", id}}, token).json.value("next_hash", "");
    // Eight characters and 56 more make the required 64. The capitals check that the server turns
    // the seed into lower case before it mixes it in.
    const std::string clientSeed = "F00DFACE" + std::string(56, '5');
    HttpReply drawn = Post("promo/spin", {{"userid", id}, {"client_seed", clientSeed}}, token);
    ASSERT_EQ(StatusOf(drawn), "success") << drawn.body;
    std::int64_t spinId = std::stoll(drawn.json.value("spin_id", "0"));
    std::string lower = "f00dface" + std::string(56, '5');
    EXPECT_EQ(drawn.json.value("client_seed", ""), lower);
    EXPECT_EQ(drawn.json.value("nonce", ""), std::to_string(spinId));
    EXPECT_EQ(drawn.json.value("hash", ""), committed);
    auto seed = Fairness::FromHex(drawn.json.value("seed", ""), 32);
    ASSERT_TRUE(seed);
    EXPECT_EQ(Fairness::Commitment(*seed), committed);
    // The spin id serves both as the nonce and as the id in the stream label, hence the same
    // argument twice.
    EXPECT_EQ(std::stoll(drawn.json.value("sector", "-1")), SectorByHand(*seed, lower, spinId, spinId));
    // Asked again while unclaimed, the same draw with its client seed.
    HttpReply again = Post("promo/spin", {{"userid", id}}, token);
    // The repeated request sent no client seed, yet the first one must come back. Otherwise a
    // player could try seeds until a sector suited them.
    EXPECT_EQ(again.json.value("client_seed", ""), lower);
    EXPECT_EQ(again.json.value("sector", ""), drawn.json.value("sector", ""));
    // Of many client seeds for one seed, not all give one sector.
    std::set<std::int64_t> sectors;
    // The last digit runs through 16 values twice, so there are 16 different client seeds. If
    // SectorOf ignored the client seed, the set would hold a single sector.
    for (int i = 0; i < 32; ++i)
        sectors.insert(gameserver::SpinWheel::SectorOf(*seed, spinId, 8, std::string(63, 'a') + "0123456789abcdef"[i % 16]));
    EXPECT_GT(sectors.size(), 1u);
}

TEST_F(SpinAndTournaments, TwentyRacingSpinsDrawOnceAndTwentyRacingClaimsCreditOnce)
{
    auto [id, token] = NewPlayer("9822200002", "Secret-one-1");
    // Sends one request from 20 threads at once. launch::async matters, because a deferred task
    // would run inside get() and the requests would go one after another. The replies are
    // collected before the lambda returns, so the captured references stay valid.
    auto race = [&](const std::string& path, const Fields& fields) {
        std::vector<std::future<HttpReply>> replies;
        for (int i = 0; i < 20; ++i)
            replies.push_back(std::async(std::launch::async, [&, this] { return Post(path, fields, token); }));
        std::vector<HttpReply> answered;
        for (auto& reply : replies)
            answered.push_back(reply.get());
        return answered;
    };

    std::set<std::string> spins;
    for (const HttpReply& reply : race("promo/spin", {{"userid", id}})) {
        // The losers of the race get a success too, since an unclaimed spin is answered again;
        // what must not differ is the spin id.
        ASSERT_EQ(StatusOf(reply), "success") << reply.body;
        spins.insert(reply.json.value("spin_id", ""));
    }
    ASSERT_EQ(spins.size(), 1u) << "every racing spin answers the one draw";
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM spin_draws WHERE user_id = " + id + " AND state <> 'committed'"), "1");
    std::string prize = QueryText("SELECT prize / 100 FROM spin_draws WHERE id = " + *spins.begin());

    int credited = 0;
    // Unlike spinning, claiming is not repeatable: one reply reports success and the other 19 are
    // refused.
    for (const HttpReply& reply : race("Wallet/spin_winning", {{"userid", id}, {"amount", prize}}))
        credited += StatusOf(reply) == "success";
    EXPECT_EQ(credited, 1);
    EXPECT_EQ(StoredBalances(id).bonus, std::stoll(prize) * 100);
    // One credit leaves one bonus row in the ledger. The expected count also allows for a prize of
    // 0, which would leave none.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM ledger WHERE user_id = " + id + " AND account = 'bonus'"),
              prize == "0" ? "0" : "1");

    // Within the interval every racing spin is refused.
    for (const HttpReply& reply : race("promo/spin", {{"userid", id}}))
        EXPECT_EQ(MessageOf(reply), "Your next free spin is not ready yet") << reply.body;
    // The refused spins have added no second draw.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM spin_draws WHERE user_id = " + id + " AND state <> 'committed'"), "1");
    ExpectLedgerMatches(id);
}

TEST_F(SpinAndTournaments, NewPlayersSeeTheSeededTournaments)
{
    HttpReply current = Post("tournament", {});
    ASSERT_EQ(StatusOf(current), "success") << current.body;
    ASSERT_EQ(current.json["games"].size(), 2u) << current.body;
    EXPECT_EQ(current.json["games"][0].value("game_name", ""), "Dragon Tiger");
    EXPECT_EQ(current.json["games"][1].value("game_name", ""), "Fun Target");

    std::string id = current.json["games"][0].value("id", "");
    HttpReply details = Post("tournament/details/" + id, {});
    ASSERT_EQ(StatusOf(details), "success") << details.body;
    // The player count must be a JSON integer, while the fields of tournament_data below are
    // strings, even the numeric ones.
    EXPECT_TRUE(details.json["registered_players"].is_number_integer()) << details.body;
    EXPECT_EQ(details.json["registered_players"], 0);
    const auto& data = details.json["tournament_data"];
    EXPECT_EQ(data.value("id", ""), id);
    EXPECT_EQ(data.value("register_fee", ""), "100");
    EXPECT_EQ(data.value("prize_pool", ""), "1000");
    EXPECT_EQ(data.value("min_player", ""), "2");
    EXPECT_EQ(data.value("max_player", ""), "50");
    EXPECT_EQ(data.value("status", ""), "Upcoming");

    HttpReply rewards = Post("tournament/reward_data/" + id, {});
    // JSON objects compare by key, so the order of the ranks in the reply does not matter. The
    // rewards of 500, 300 and 200 add up to the prize pool of 1000.
    EXPECT_EQ(rewards.json["rank_rewards"], (nlohmann::json{{"1", "500"}, {"2", "300"}, {"3", "200"}})) << rewards.body;
}

TEST_F(SpinAndTournaments, AddressesWithoutANumericIdAreRefused)
{
    // The harness does not encode paths, so these reach the server as written. The ids are text,
    // SQL, path steps plain or encoded ("%2e%2e%2f" is "../"), missing or negative. 999999 is well
    // formed but names no tournament, and the last id does not fit in 64 bits.
    for (const char* path : {"tournament/details/abc", "tournament/details/1;DROP TABLE users",
                             "tournament/details/%2e%2e%2fsettings", "tournament/details/1%2f..", "tournament/details/",
                             "tournament/details", "tournament/reward_data/..", "tournament/reward_data/-1",
                             "tournament/details/999999", "tournament/reward_data/99999999999999999999"}) {
        HttpReply reply = Post(path, {});
        EXPECT_LT(reply.status, 500) << path;
        EXPECT_NE(StatusOf(reply), "success") << path << " " << reply.body;
        EXPECT_FALSE(reply.json.contains("tournament_data")) << path;
    }
    // If the users table were gone, this query would fail and QueryText would return an empty
    // string.
    EXPECT_NE(QueryText("SELECT COUNT(*) FROM users"), "");
}

TEST_F(SpinAndTournaments, RegistrationDebitsTheFeeOnceAndRefusesWhatItMust)
{
    auto [poorId, poorToken] = NewPlayer("9822200003", "Secret-one-1");
    auto [otherId, otherToken] = NewPlayer("9822200004", "Secret-one-1");
    // Adds the difference to 1000 chips, whatever the player started with, so the later checks can
    // use a fixed balance.
    Fund(otherId, 100000 - StoredBalances(otherId).wallet);
    std::string open = AddTournament(NowSeconds() + 600, NowSeconds() + 1200, 1, 2);
    std::string single = AddTournament(NowSeconds() + 600, NowSeconds() + 1200, 1, 1);
    std::string started = AddTournament(NowSeconds() - 10, NowSeconds() + 1200, 1, 10);
    std::string ended = AddTournament(NowSeconds() - 1200, NowSeconds() - 600, 1, 10);
    // A player already in keeps these two from being cancelled for want of players.
    for (const std::string& t : {started, ended})
        ExecSql("INSERT INTO tournament_entries(tournament_id, user_id, fee, registered_at) VALUES(" + t + ", " + poorId
                + ", 0, 0)");

    HttpReply first = Register(demoId, demoToken, open);
    ASSERT_EQ(StatusOf(first), "success") << first.body;
    EXPECT_EQ(StoredBalances(demoId).wallet, demoStart - 10000);
    // The demo player takes the only seat, which makes this tournament full for the other player
    // below.
    ASSERT_EQ(StatusOf(Register(demoId, demoToken, single)), "success");
    // Bonus, deposit chips and winnings together are 1 hundredth short.
    Balances poor = StoredBalances(poorId);
    // The fee is one hundredth above the sum of the three balances, so the refusal is tested right
    // at its limit.
    std::string pricey = AddTournament(NowSeconds() + 600, NowSeconds() + 1200, 1, 10,
                                       poor.wallet + poor.winning + poor.bonus + 1);
    // It has started with no entries although it needs 5 players, so the server has to treat it as
    // cancelled.
    std::string cancelled = AddTournament(NowSeconds() - 10, NowSeconds() + 1200, 5, 10);

    struct Case {
        std::string id, token, tournament, message;
    };
    // The rows share a few players and tournaments and differ in the rule they break. A wrong
    // message therefore shows that the checks run in another order or that one is missing.
    const std::vector<Case> cases = {
        {demoId, demoToken, open, "You are already registered for this tournament"},
        {otherId, otherToken, single, "This tournament is full"},
        {otherId, otherToken, started, "This tournament has already started"},
        {otherId, otherToken, ended, "This tournament has ended"},
        {otherId, otherToken, cancelled, "This tournament was cancelled"},
        {otherId, otherToken, "424242", "Unknown tournament"},
        {otherId, otherToken, "1 OR 1=1", "Unknown tournament"},
        {otherId, otherToken, "", "Unknown tournament"},
        {poorId, poorToken, pricey, "Not enough chips"},
        {otherId, demoToken, open, "Session expired, please log in again"},
    };
    for (const Case& c : cases) {
        HttpReply reply = Register(c.id, c.token, c.tournament);
        // Refusals are ordinary answers: HTTP status 200, with the reason in the JSON message.
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(MessageOf(reply), c.message) << c.tournament << " " << reply.body;
    }
    // The demo player has paid for two seats, 2 × 10000. The refusals, including the repeated
    // registration, took nothing from either player.
    EXPECT_EQ(StoredBalances(demoId).wallet, demoStart - 20000);
    EXPECT_EQ(StoredBalances(otherId).wallet, 100000);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM tournament_entries WHERE tournament_id = " + pricey), "0");
    for (const std::string& id : {demoId, otherId, poorId})
        ExpectLedgerMatches(id);

    HttpReply mine = Post("tournament/my_tickets", {{"userid", demoId}}, demoToken);
    ASSERT_EQ(mine.json["data"].size(), 2u) << mine.body;
    // The first tournament entered stands at index 1, so the list puts the later entry before it.
    EXPECT_EQ(mine.json["data"][1].value("tournament_id", ""), open);
    EXPECT_EQ(mine.json["data"][1].value("status", ""), "Active");
}

TEST_F(SpinAndTournaments, TwentyConcurrentRegistrationsTakeOneFee)
{
    // With 50 seats and one player the tournament cannot fill up, so just the rule of one entry
    // per player can refuse the other 19.
    std::string tournament = AddTournament(NowSeconds() + 600, NowSeconds() + 1200, 1, 50);
    std::vector<std::future<HttpReply>> registrations;
    for (int i = 0; i < 20; ++i)
        registrations.push_back(std::async(std::launch::async, [&, this] { return Register(demoId, demoToken, tournament); }));
    int accepted = 0;
    for (auto& registration : registrations)
        accepted += StatusOf(registration.get()) == "success";
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(StoredBalances(demoId).wallet, demoStart - 10000);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM tournament_entries WHERE tournament_id = " + tournament), "1");
    ExpectLedgerMatches(demoId);
}

TEST_F(SpinAndTournaments, TournamentRunsFromRegistrationToPayoutOnTheServersClock)
{
    // Two Dragon Tiger rounds: the demo player wins one, the other player loses one.
    std::int64_t round = nowMs / kRoundMs + 2;
    // The search starts two rounds ahead, so the round before the start is still to come and can
    // take the early bet. The outcomes follow from the fixed seed, so each run finds the same
    // round.
    while (Winner(round) != "Dragon")
        ++round;
    // Rounds count from time 0, so round 56,666,702 would start at second 1,700,001,060. The
    // tournament lasts 30 seconds and so covers exactly that one round.
    std::int64_t startsAt = round * kRoundMs / 1000;
    std::string tournament = AddTournament(startsAt, startsAt + 30, 2, 10);
    auto [otherId, otherToken] = NewPlayer("9822200005", "Secret-one-1");
    Fund(otherId, 100000 - StoredBalances(otherId).wallet);
    ASSERT_EQ(StatusOf(Register(demoId, demoToken, tournament)), "success");
    ASSERT_EQ(StatusOf(Register(otherId, otherToken, tournament)), "success");
    EXPECT_EQ(Post("tournament/details/" + tournament, {}).json["registered_players"], 2);

    // A bet before the start does not count.
    nowMs = (round - 1) * kRoundMs + 8000;
    // This stake falls 8 seconds into the round before the start. It still changes the player's
    // balance, which the sums at the end have to include.
    ASSERT_EQ(StatusOf(Post("dragon_tiger/place_bet", {{"userid", otherId}, {"card", "Dragon"}, {"amount", "10"}},
                            otherToken)),
              "success");
    nowMs = round * kRoundMs + 8000;
    ASSERT_EQ(StatusOf(Post("dragon_tiger/place_bet", {{"userid", demoId}, {"card", "Dragon"}, {"amount", "10"}},
                            demoToken)),
              "success");
    ASSERT_EQ(StatusOf(Post("dragon_tiger/place_bet", {{"userid", otherId}, {"card", "Tiger"}, {"amount", "10"}},
                            otherToken)),
              "success");
    // This player is already registered, yet the answer is about the start, so that check comes
    // before the one for a repeated entry.
    EXPECT_EQ(Register(otherId, otherToken, tournament).json.value("message", ""), "This tournament has already started");
    HttpReply running = Post("tournament/my_tournaments", {{"userid", demoId}}, demoToken);
    EXPECT_EQ(running.json["data"][0].value("status", ""), "Running") << running.body;

    // The round settles at second 25; the tournament ends at second 30.
    nowMs = (round + 1) * kRoundMs + 100;
    // The clock is now 100 ms past the tournament's end. The state read here must already be
    // final, with ranks and rewards worked out.
    HttpReply mine = Post("tournament/my_tournaments", {{"userid", demoId}}, demoToken);
    ASSERT_EQ(mine.json["data"].size(), 1u) << mine.body;
    EXPECT_EQ(mine.json["data"][0].value("status", ""), "Finished");
    EXPECT_EQ(mine.json["data"][0].value("rank", ""), "1");
    EXPECT_EQ(mine.json["data"][0].value("winning_amount", ""), "500");
    HttpReply theirs = Post("tournament/my_tournaments", {{"userid", otherId}}, otherToken);
    EXPECT_EQ(theirs.json["data"][0].value("rank", ""), "2");
    EXPECT_EQ(theirs.json["data"][0].value("winning_amount", ""), "300");

    // Fee 100, bet 10 won 20, reward 500; the other: fee 100, two bets of 10, reward 300.
    // Stakes come from the deposit chips, payouts and rewards go to the winnings.
    EXPECT_EQ(StoredBalances(demoId).wallet, demoStart - 10000 - 1000);
    // A winning bet of 10 chips pays 20, which is 2000 hundredths, and rank 1 adds 50000.
    EXPECT_EQ(StoredBalances(demoId).winning, 2000 + 50000);
    EXPECT_EQ(StoredBalances(otherId).wallet, 100000 - 10000 - 2000);
    std::int64_t otherWinnings = StoredBalances(otherId).winning;
    // The early bet on Dragon depends on the round before: a win pays 2000, a tie gives back half
    // of the stake, 500, and a Tiger win gives nothing. The 30000 is the reward for rank 2.
    EXPECT_EQ(otherWinnings, 30000 + (Winner(round - 1) == "Dragon" ? 2000 : Winner(round - 1) == "Tie" ? 500 : 0));

    // Catching up again pays nothing more.
    AdvanceSeconds(3600);
    // The reply is not needed; the request gives the server an occasion to look at its tournaments
    // again an hour later.
    Post("tournament", {});
    EXPECT_EQ(StoredBalances(otherId).winning, otherWinnings);
    // One reward row for each of the two ranks, found by the tournament's id in the reason text.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM ledger WHERE reason LIKE 'tournament " + tournament + " rank%'"), "2");
    for (const std::string& id : {demoId, otherId})
        ExpectLedgerMatches(id);

    HttpReply ranking = Post("tournament/rank_data", {});
    ASSERT_GE(ranking.json["data"].size(), 2u) << ranking.body;
    EXPECT_EQ(ranking.json["data"][0].value("awards", ""), "500");
    EXPECT_EQ(ranking.json["data"][1].value("awards", ""), "300");
    EXPECT_EQ(ranking.json["data"][1].value("userid", ""), otherId);
}

TEST_F(SpinAndTournaments, TournamentShortOfPlayersIsCancelledAndEveryFeeRefunded)
{
    // Three players are needed and two will register, so the tournament must fail when it starts
    // in 60 seconds.
    std::string tournament = AddTournament(NowSeconds() + 60, NowSeconds() + 600, 3, 10);
    auto [otherId, otherToken] = NewPlayer("9822200006", "Secret-one-1");
    Fund(otherId, 100000 - StoredBalances(otherId).wallet);
    ASSERT_EQ(StatusOf(Register(demoId, demoToken, tournament)), "success");
    ASSERT_EQ(StatusOf(Register(otherId, otherToken, tournament)), "success");
    EXPECT_EQ(StoredBalances(otherId).wallet, 90000);

    // One second past the start. The fees must be back by the time the details request below has
    // been answered.
    AdvanceSeconds(61);
    HttpReply details = Post("tournament/details/" + tournament, {});
    EXPECT_EQ(details.json["tournament_data"].value("status", ""), "Cancelled") << details.body;
    EXPECT_EQ(StoredBalances(demoId).wallet, demoStart);
    EXPECT_EQ(StoredBalances(otherId).wallet, 100000);
    // A refund needs its own ledger row; otherwise the sums would still show the fee as paid.
    for (const std::string& id : {demoId, otherId})
        ExpectLedgerMatches(id);
    HttpReply tickets = Post("tournament/my_tickets", {{"userid", otherId}}, otherToken);
    EXPECT_EQ(tickets.json["data"][0].value("status", ""), "Refunded") << tickets.body;
    HttpReply current = Post("tournament", {});
    // A cancelled tournament must no longer be offered in the list.
    for (const auto& entry : current.json["games"])
        EXPECT_NE(entry.value("id", ""), tournament);
    AdvanceSeconds(3600);
    Post("tournament", {});
    EXPECT_EQ(StoredBalances(otherId).wallet, 100000) << "refunded once";
}

}  // namespace
}  // namespace servertest

namespace servertest {
namespace {

TEST_F(SpinAndTournaments, TwentyRacingPlayersFillFiveSeats)
{
    // Twenty new players ask for their codes from one address without the clock moving, so the
    // hourly limit has to be raised first. The seed and the clock stay in config across the
    // restart.
    Restart([](gameserver::ServerConfig& c) { c.otpPerAddressPerHour = 100; });
    std::string tournament = AddTournament(NowSeconds() + 600, NowSeconds() + 1200, 1, 5);
    std::vector<std::pair<std::string, std::string>> players;
    for (int i = 0; i < 20; ++i) {
        // Starting the suffix at 10 keeps it two digits long, so the numbers run from 9822210210
        // to 9822210229 and have equal length.
        players.push_back(NewPlayer("98222102" + std::to_string(10 + i), "Secret-one-1"));
        Fund(players.back().first, 100000);
    }
    std::vector<std::future<HttpReply>> registrations;
    for (auto& [playerId, token] : players)
        registrations.push_back(std::async(std::launch::async, [&, this] { return Register(playerId, token, tournament); }));
    int accepted = 0;
    for (auto& registration : registrations) {
        HttpReply reply = registration.get();
        EXPECT_EQ(reply.status, 200) << reply.body;
        accepted += StatusOf(reply) == "success";
    }
    // More than 5 would mean that racing players shared a seat; fewer, that a seat was lost though
    // players wanted it.
    EXPECT_EQ(accepted, 5);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM tournament_entries WHERE tournament_id = " + tournament), "5");
    // This covers the 15 refused players too, whose balances must not show half a registration.
    for (auto& [playerId, token] : players)
        ExpectLedgerMatches(playerId);
}

TEST_F(SpinAndTournaments, RegistrationsWhileTournamentsFinishAreAnswered)
{
    // Six passes of 625 seconds move the clock by 3750, so a start 6000 seconds ahead keeps this
    // tournament open throughout. The fee is one chip.
    std::string open = AddTournament(NowSeconds() + 6000, NowSeconds() + 7200, 1, 50, 100);
    std::vector<std::pair<std::string, std::string>> players;
    for (int i = 0; i < 8; ++i) {
        players.push_back(NewPlayer("98222101" + std::to_string(10 + i), "Secret-one-1"));
        Fund(players.back().first, 100000);
    }
    for (int round = 0; round < 6; ++round) {
        // Tournaments that end at once, with players to rank and to cancel.
        for (int t = 0; t < 4; ++t) {
            // Eight players join each one. With a minimum of 9 it is cancelled and refunded, with
            // a minimum of 1 it is ranked and paid, so a pass makes two of each.
            std::string id = AddTournament(NowSeconds() + 10, NowSeconds() + 20, t % 2 ? 1 : 9, 50, 100);
            for (auto& [playerId, token] : players)
                ASSERT_EQ(StatusOf(Register(playerId, token, id)), "success");
        }
        // The runner wakes within 200 ms and finishes them while the players register.
        AdvanceSeconds(25 + 600);
        // Real time is used here because the test's clock stands still while the threads work. The
        // 400 ms leave room for the runner to wake during the registrations.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        std::vector<std::future<std::vector<HttpReply>>> registrations;
        for (auto& [playerId, token] : players)
            registrations.push_back(std::async(std::launch::async, [&, this] {
                std::vector<HttpReply> replies;
                // A player gets into the open tournament once and is refused after that. The
                // repeats keep the server busy, and the test asks that they are answered with
                // status 200, not that they succeed.
                while (std::chrono::steady_clock::now() < until)
                    replies.push_back(Register(playerId, token, open));
                return replies;
            }));
        for (auto& registration : registrations)
            for (const HttpReply& reply : registration.get())
                ASSERT_EQ(reply.status, 200) << reply.body;
    }
    // Fees, refunds and rewards from both kinds of tournament overlapped with the registrations,
    // and the books must still balance for each player.
    for (auto& [playerId, token] : players)
        ExpectLedgerMatches(playerId);
}

}  // namespace
}  // namespace servertest
