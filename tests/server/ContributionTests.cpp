/*
 * These tests check how players' own seeds get into a Dragon Tiger round, over HTTP against a
 * server whose clock the tests set by hand. The fixture logs in three players. Each test then
 * fixes a round number, moves the clock to chosen points in that round, sends seeds, and reads the
 * round's record after the close. Seeds arrive by a direct contribution or along with a bet, and
 * both ways have to follow the same time window and the same limit of one seed per player. Steps
 * build on each other, because a counted seed uses up that player's turn.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "ServerHarness.h"

namespace servertest {
namespace {

// Length of a round and the moment betting closes, in milliseconds. The round ids sent and the
// edges tested are computed from these, so they have to agree with the server's own timing.
constexpr std::int64_t kRound = 30'000;
constexpr std::int64_t kCloseMs = 20'000;

// Writes the high four bits first, so the byte 0x3f becomes "3f". The digits are lower case, which
// matters where replies are compared as text.
std::string Hex(const unsigned char* bytes, std::size_t size)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

std::string RandomSeedHex()
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes);
}

// M by the published rule, written out here: SHA-256 over the raw bytes of
// the sorted hex texts, end to end.
std::string DigestOf(std::vector<std::string> hexes)
{
    // Sorting makes the digest independent of the order in which seeds arrived. The list is taken
    // by value, so the caller's order stays as it was.
    std::sort(hexes.begin(), hexes.end());
    // Each pair of digits becomes one byte, "3f" giving 63, so three seeds of 64 digits are hashed
    // as 96 bytes and not as 192 characters.
    std::string raw;
    for (const std::string& hex : hexes)
        for (std::size_t i = 0; i < hex.size(); i += 2)
            raw.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    return Hex(digest, sizeof digest);
}

// Three players at a Dragon Tiger table on a hand-stepped millisecond clock.
class Contributions : public ServerHarness {
public:
    void SetUp() override
    {
        // The clock is in the config before the base set-up runs. It reads nowMs at each call, so
        // a later At() takes effect without a restart.
        config.nowMilliseconds = [this] { return nowMs.load(); };
        ServerHarness::SetUp();
        HttpReply login = Login(kDemoPhone, kDemoPassword);
        // The order here fixes the seats: 0 is the demo player, 1 and 2 are the new ones.
        players.push_back({login.json["data"].value("id", ""), login.json.value("token", "")});
        ASSERT_FALSE(players[0].token.empty()) << login.body;
        players.push_back(Named(NewPlayer("9000000002", "second-pass-9")));
        players.push_back(Named(NewPlayer("9000000003", "third-pass-9")));
    }

    struct Seat {
        std::string id, token;
    };
    static Seat Named(const std::pair<std::string, std::string>& made) { return {made.first, made.second}; }

    // At() counts from the start of the named round. Round() names the round after the current
    // one, so a test reads it once and keeps the number: after At(round, 0) it would already give
    // round + 1.
    void At(std::int64_t round, std::int64_t ms) { nowMs = round * kRound + ms; }
    std::int64_t Round() const { return nowMs / kRound + 1; }

    HttpReply Contribute(int seat, std::int64_t round, const std::string& seed) const
    {
        return Post("fairness/contribute",
                    {{"userid", players[seat].id},
                     {"game", "dragon_tiger"},
                     {"round_id", std::to_string(round)},
                     {"client_seed", seed}},
                    players[seat].token);
    }
    HttpReply RoundRecord(std::int64_t round) const
    {
        return Post("fairness/round", {{"game", "dragon_tiger"}, {"round_id", std::to_string(round)}});
    }

    // Starts one second into round 56,666,700, so the first Round() gives 56,666,701. It is atomic
    // because the server's clock callback may read it while the test writes.
    std::atomic<std::int64_t> nowMs{56'666'700LL * kRound + 1000};
    std::vector<Seat> players;
};

TEST_F(Contributions, OnlyTheLastTwoSecondsOfBettingCountAndTheListIsPublishedSortedAtTheClose)
{
    std::int64_t round = Round();
    struct Case {
        std::int64_t ms;  // into the round
        int seat;
        const char* told;  // empty: counted
    };
    // Both edges of the window, to the millisecond: 17,999 is too early, 18,000 and 19,999 count.
    // Seat 0 is refused twice and then counted, so an early seed must not use up the player's
    // turn.
    const Case cases[] = {
        {6'000, 0, "Seeds count only in the last 2 seconds before betting closes"},
        {kCloseMs - 2'001, 0, "Seeds count only in the last 2 seconds before betting closes"},
        {kCloseMs - 2'000, 0, ""},
        {kCloseMs - 1'000, 1, ""},
        {kCloseMs - 1, 2, ""},
    };
    std::vector<std::string> counted;
    for (const Case& c : cases) {
        At(round, c.ms);
        std::string seed = RandomSeedHex();
        HttpReply reply = Contribute(c.seat, round, seed);
        if (*c.told) {
            EXPECT_EQ(reply.json.value("message", ""), c.told) << c.ms << " " << reply.body;
        } else {
            EXPECT_EQ(reply.json.value("status", ""), "success") << c.ms << " " << reply.body;
            counted.push_back(seed);
        }
        // Before the close nothing of the list is out.
        EXPECT_TRUE(RoundRecord(round).json["contributions"].is_null()) << c.ms;
    }

    // A seed at the close, or after it, is left out and the player is told.
    At(round, kCloseMs);
    // Seat 0 already has a counted seed here, yet the message must be the one about the close, so
    // the time is checked ahead of the repeat.
    HttpReply late = Contribute(0, round, RandomSeedHex());
    EXPECT_EQ(late.json.value("status", ""), "error");
    EXPECT_EQ(late.json.value("message", ""), "Betting is closed: your seed was not counted for this round");

    At(round, kCloseMs + 500);
    HttpReply record = RoundRecord(round);
    std::vector<std::string> sorted = counted;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(record.json["contributions"], nlohmann::json(sorted)) << record.body;
    EXPECT_EQ(record.json.value("digest", ""), DigestOf(counted));
    EXPECT_EQ(Contribute(1, round, RandomSeedHex()).json.value("message", ""),
              "Betting is closed: your seed was not counted for this round");
    // Nine seconds later the list must be unchanged, so the late tries above added nothing to it.
    At(round, kCloseMs + 9'000);
    EXPECT_EQ(RoundRecord(round).json["contributions"], nlohmann::json(sorted));
}

TEST_F(Contributions, MalformedReplayedAndAnonymousSeedsAreRefused)
{
    std::int64_t round = Round();
    // 18,500 ms is inside the window, so a refusal here comes from the seed itself and not from
    // its timing.
    At(round, kCloseMs - 1'500);
    const std::string good = RandomSeedHex();
    // In turn: empty, 64 characters with two that are not hex, 63 digits, 65 digits, and 64
    // spaces, which have the right length only.
    for (const std::string& bad : {std::string(), std::string("zz") + good.substr(2), good.substr(1), good + "0",
                                   std::string(64, ' ')}) {
        HttpReply refused = Contribute(0, round, bad);
        EXPECT_EQ(refused.json.value("message", ""), "The client seed must be 64 hexadecimal digits") << bad;
    }
    // Upper case is accepted but comes back in lower case, so one seed has a single spelling in
    // the sorted list. That it succeeds also shows the refusals above left seat 0 its turn.
    std::string upper = good;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    HttpReply first = Contribute(0, round, upper);
    ASSERT_EQ(first.json.value("status", ""), "success") << first.body;
    EXPECT_EQ(first.json.value("client_seed", ""), good);
    // The same player again, with the same seed or another: once per round.
    EXPECT_EQ(Contribute(0, round, good).json.value("message", ""), "You have already sent a seed for this round");
    EXPECT_EQ(Contribute(0, round, RandomSeedHex()).json.value("message", ""),
              "You have already sent a seed for this round");
    // Another player may send the very same seed; both count.
    EXPECT_EQ(Contribute(1, round, good).json.value("status", ""), "success");

    HttpReply anonymous = Post("fairness/contribute", {{"userid", players[2].id},
                                                       {"game", "dragon_tiger"},
                                                       {"round_id", std::to_string(round)},
                                                       {"client_seed", RandomSeedHex()}});
    EXPECT_EQ(anonymous.json.value("status", ""), "error");
    // A valid token is not enough: it belongs to seat 1 while the userid is that of seat 2.
    HttpReply otherPlayer = Post("fairness/contribute", {{"userid", players[2].id},
                                                         {"game", "dragon_tiger"},
                                                         {"round_id", std::to_string(round)},
                                                         {"client_seed", RandomSeedHex()}},
                                 players[1].token);
    EXPECT_EQ(otherPlayer.json.value("status", ""), "error");
    EXPECT_EQ(Post("fairness/contribute", {{"userid", players[2].id},
                                           {"game", "rummy"},
                                           {"round_id", std::to_string(round)},
                                           {"client_seed", RandomSeedHex()}},
                   players[2].token)
                  .json.value("message", ""),
              "Unknown game");

    // Two entries, the same seed from seats 0 and 1: equal seeds are not merged, and none of the
    // refused requests left a trace.
    At(round, kCloseMs + 100);
    EXPECT_EQ(RoundRecord(round).json["contributions"].size(), 2u);
}

TEST_F(Contributions, ABetMayCarryTheSeedAndAMalformedOneRefusesTheBet)
{
    std::int64_t round = Round();
    // The bet names no round, so the clock alone decides which round its seed is for.
    auto bet = [&](int seat, const std::string& seed) {
        return Post("dragon_tiger/place_bet",
                    {{"userid", players[seat].id}, {"card", "Dragon"}, {"amount", "10"}, {"client_seed", seed}},
                    players[seat].token);
    };
    At(round, 8'000);
    // A malformed seed has to stop the whole bet, so the wallet is compared with its value from
    // before the request.
    Balances before = StoredBalances(players[0].id);
    HttpReply malformed = bet(0, "1234");
    EXPECT_EQ(malformed.json.value("message", ""), "The client seed must be 64 hexadecimal digits");
    EXPECT_EQ(StoredBalances(players[0].id).wallet, before.wallet);

    // Early: the bet stands, the seed is not counted, and the reply says so.
    HttpReply early = bet(0, RandomSeedHex());
    EXPECT_EQ(early.json.value("status", ""), "success") << early.body;
    EXPECT_EQ(early.json.value("contribution", ""), "Seeds count only in the last 2 seconds before betting closes");

    At(round, kCloseMs - 800);
    const std::string seed = RandomSeedHex();
    HttpReply inWindow = bet(0, seed);
    EXPECT_EQ(inWindow.json.value("status", ""), "success") << inWindow.body;
    EXPECT_EQ(inWindow.json.value("contribution", ""), "Your seed is counted in this round");
    // A second bet in the window is still taken, and only its seed is turned away.
    HttpReply again = bet(0, RandomSeedHex());
    EXPECT_EQ(again.json.value("status", ""), "success");
    EXPECT_EQ(again.json.value("contribution", ""), "You have already sent a seed for this round");

    At(round, kCloseMs + 100);
    // Of the four seeds sent with bets, just the one accepted in the window is in the record.
    EXPECT_EQ(RoundRecord(round).json["contributions"], nlohmann::json({seed}));
}

}  // namespace
}  // namespace servertest
