/*
 * Pins the fairness arithmetic to fixed expected values, then checks how the server handles
 * development mode. Each round's secret seed is derived from one development seed, and the stream
 * key made from it drives the deck, the wheel number and the crash point. The first tests call
 * these functions directly and need no server. The tests on the DevelopmentClock fixture talk to a
 * running server, or try to start one with settings it has to refuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "ServerHarness.h"
#include "games/Fairness.h"

namespace servertest {
namespace {

using gameserver::Fairness;

// 64 hex digits, so 32 bytes, the length FromHex is asked for below. The server tests put the same
// text into the config.
constexpr const char* kDevelopmentSeed = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

std::string Seed(const char* game, std::int64_t roundId)
{
    // FromHex returns an optional. Dereferencing it unchecked relies on the constant above staying
    // exactly 32 bytes of valid hex.
    return Fairness::DerivedSeed(*Fairness::FromHex(kDevelopmentSeed, 32), game, roundId);
}

std::string Key(const char* game, std::int64_t roundId)
{
    // The same inputs as Seed, but this gives the key that the game results are drawn from, not
    // the secret that is committed to.
    return Fairness::DevelopmentStreamKey(*Fairness::FromHex(kDevelopmentSeed, 32), game, roundId);
}

// Expected values computed independently (Python hmac/hashlib) from the
// formulas in server/README.md: development seeds, their commitments, and
// the results of rounds no player sent a seed to (fixed salt, D = 1).
TEST(Fairness, DevelopmentSeedsCommitmentsAndResultsMatchTheDocumentedFormulas)
{
    std::string seed = Seed("dragon_tiger", 56666666);
    EXPECT_EQ(Fairness::ToHex(seed), "21733e36f3070f1ae7d087b9f88701ea8ef58646c7c07115d10af589f02a3fad");
    EXPECT_EQ(Fairness::Commitment(seed), "0e30f9f85e0e7f2a5ea8c8350e0a4930c2dcb4fdddf1cd8152a90cb8bc15d4b7");
    std::string key = Key("dragon_tiger", 56666666);
    EXPECT_EQ(Fairness::ToHex(key), "4e34e728664dd926c73a2ffe46e770da1437f4d70e512d9c4016f0d27b184a72");
    // Card ids run from 1 to 52, in dealing order. The whole order is compared, so a change in how
    // the shuffle consumes its stream shows up even if the first cards stay the same.
    std::array<int, 52> expected = {5,  1,  9,  6,  31, 26, 38, 41, 43, 50, 19, 15, 35, 36, 33, 24, 3,  7,
                                    37, 16, 42, 32, 27, 25, 49, 22, 2,  51, 14, 18, 47, 28, 40, 10, 34, 12,
                                    48, 17, 52, 45, 46, 30, 21, 39, 13, 23, 20, 4,  8,  44, 11, 29};
    EXPECT_EQ(Fairness::ShuffledDeck(key, "dragon_tiger", 56666666), expected);

    std::string target = Seed("fun_target", 56666666);
    EXPECT_EQ(Fairness::ToHex(target), "34ae422d0491b8fe9b039417de575f310311681bbcf0ea719f1b53adda6f03c0");
    EXPECT_EQ(Fairness::ToHex(Key("fun_target", 56666666)),
              "b029ef1774022d1292aa841f9a2bb05dc4df197a555b1153a3e17150a5606bcb");
    EXPECT_EQ(Fairness::FunTargetNumber(Key("fun_target", 56666666), 56666666), 9);

    std::string flight = Seed("aviator", 56666666);
    EXPECT_EQ(Fairness::ToHex(flight), "5f0f3bdbe319308e6fa9b4a325e5563cd6389b2001f0f77be81ae82b0e051dfa");
    EXPECT_EQ(Fairness::AviatorCrashHundredths(Key("aviator", 56666666), 56666666, 0.03), 115);
    // Entry round - 1 belongs to that round, in hundredths: round 1 crashes at 627, which is 6.27.
    // Rounds 2 and 5 give 100, exactly 1.00.
    const std::int64_t crashes[] = {627, 100, 524, 136, 100, 113, 201};
    for (std::int64_t round = 1; round <= 7; ++round)
        EXPECT_EQ(Fairness::AviatorCrashHundredths(Key("aviator", round), round, 0.03), crashes[round - 1]) << round;
}

// The README's example with three players' seeds (Python hashlib).
TEST(Fairness, PlayersSeedsGiveTheDigestAndTheKeyOfTheDocumentedExample)
{
    std::vector<std::string> sent = {"f00dface" + std::string(56, '5'), "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
                                     std::string()};
    for (int i = 0; i < 32; ++i)
        sent[2] += "ab";
    // The digest depends on the order of the list, so the seeds are sorted first. Here "0123..."
    // comes before "abab...", and "f00d..." is last.
    std::sort(sent.begin(), sent.end());
    std::string digest = Fairness::ListDigest(sent);
    EXPECT_EQ(Fairness::ToHex(digest), "fb1115ed2c9b13e1c3de0f906b5b019dd6d4be5e25191f32cca99621aa78db3f");
    EXPECT_EQ(Fairness::ToHex(Fairness::ListDigest({})),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    std::string key = Fairness::StreamKey(Seed("dragon_tiger", 56666666), Fairness::ListDigest({}), digest, 1);
    EXPECT_EQ(Fairness::ToHex(key), "b93a6776f558c86a7329241c00350839a59df4e8f0dbb39dab9088ddaf24e7c4");
    auto deck = Fairness::ShuffledDeck(key, "dragon_tiger", 56666666);
    EXPECT_EQ(deck[0], 23);
    EXPECT_EQ(deck[1], 15);
    // The delay is sequential hashing: D = 0 leaves the HMAC, each step one SHA-256 more.
    std::string mixed = Fairness::StreamKey(Seed("dragon_tiger", 1), "", digest, 0);
    // The last argument of StreamKey is D. Three steps inside it must equal three steps applied by
    // hand to the D = 0 key.
    EXPECT_EQ(Fairness::StreamKey(Seed("dragon_tiger", 1), "", digest, 3), Fairness::Delay(mixed, 3));
    // Steps add up: one and then two more is the same as three, so the delay can be checked in
    // parts.
    EXPECT_EQ(Fairness::Delay(Fairness::Delay(mixed, 1), 2), Fairness::Delay(mixed, 3));
}

TEST(Fairness, UniformStaysInRangeAndEveryDeckIsAPermutation)
{
    // The stream is keyed with a fixed seed, so the counts below are the same on every run and the
    // bound cannot fail by chance.
    Fairness::Stream stream(Seed("dragon_tiger", 1), "dragon_tiger", 1);
    std::array<int, 7> counts{};
    for (int i = 0; i < 7000; ++i)
        ++counts[stream.Uniform(7)];
    // 7000 draws over 7 values average 1000 each. More than 800 leaves room for normal spread but
    // catches a value that is clearly favoured or starved.
    for (int count : counts)
        EXPECT_GT(count, 800);
    EXPECT_EQ(stream.Uniform(1), 0u);

    for (std::int64_t round = 0; round < 50; ++round) {
        auto deck = Fairness::ShuffledDeck(Seed("dragon_tiger", round), "dragon_tiger", round);
        // The set drops duplicates. 52 distinct ids with lowest 1 and highest 52 mean that each
        // card appears exactly once.
        std::set<int> ids(deck.begin(), deck.end());
        ASSERT_EQ(ids.size(), 52u);
        EXPECT_EQ(*ids.begin(), 1);
        EXPECT_EQ(*ids.rbegin(), 52);
    }
}

TEST(Fairness, RandomSeedsDifferAndHexRoundTrips)
{
    // No development seed is set in this config, so two calls for the same game and round must
    // still differ.
    gameserver::ServerConfig config;
    std::string a = Fairness::NewSeed(config, "dragon_tiger", 1);
    std::string b = Fairness::NewSeed(config, "dragon_tiger", 1);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
    EXPECT_EQ(Fairness::FromHex(Fairness::ToHex(a), 32), a);
    // "zz" has the right length for one byte but is not hex. "abc" has three digits where two
    // bytes need four.
    EXPECT_FALSE(Fairness::FromHex("zz", 1));
    EXPECT_FALSE(Fairness::FromHex("abc", 2));
    config.developmentSeed = kDevelopmentSeed;
    EXPECT_EQ(Fairness::NewSeed(config, "dragon_tiger", 56666666), Seed("dragon_tiger", 56666666));
}

class DevelopmentClock : public ServerHarness {};

TEST_F(DevelopmentClock, MovesForwardOnlyAndOnlyInDevelopmentMode)
{
    // The advance is given in seconds and answered in milliseconds, so 2.5 becomes 2500.
    HttpReply moved = Post("dev/clock", {{"advance", "2.5"}});
    EXPECT_EQ(moved.json.value("status", ""), "success") << moved.body;
    EXPECT_EQ(moved.json.value("advanced", 0), 2500);
    // The harness clock counts seconds and is not changed by the request. The server adds the
    // advance on top of it.
    EXPECT_EQ(moved.json.value("now", std::int64_t{0}), now.load() * 1000 + 2500);
    // Zero and negative steps are refused, and so are exponents, a lone point and four decimals,
    // which would be finer than a millisecond.
    for (const char* bad : {"0", "-5", "", "abc", "1.2345", "1e3", "."}) {
        HttpReply refused = Post("dev/clock", {{"advance", bad}});
        EXPECT_EQ(refused.json.value("status", ""), "error") << bad;
    }

    Restart([](gameserver::ServerConfig& config) { config.developmentMode = false; });
    HttpReply closed = Post("dev/clock", {{"advance", "10"}});
    EXPECT_EQ(closed.json.value("status", ""), "error");
    EXPECT_EQ(closed.json.value("message", ""), "This feature is not available");
}

TEST_F(DevelopmentClock, ThePredictableSeedIsRefusedOutsideDevelopmentMode)
{
    // The running server is dropped first, since the ones started below reuse its config.
    server.reset();
    gameserver::ServerConfig production = config;
    production.developmentMode = false;
    production.developmentSeed = kDevelopmentSeed;
    EXPECT_FALSE(gameserver::EmbeddedServer::Start(production).has_value());
    gameserver::ServerConfig malformed = config;
    // Valid hex, but only 2 bytes where 32 are needed, so development mode alone does not make a
    // seed acceptable.
    malformed.developmentSeed = "1234";
    EXPECT_FALSE(gameserver::EmbeddedServer::Start(malformed).has_value());
    // The counterpart to the refusals: the full seed in development mode does start.
    Restart([](gameserver::ServerConfig& settings) { settings.developmentSeed = kDevelopmentSeed; });
    EXPECT_TRUE(server.has_value());
}

}  // namespace
}  // namespace servertest
