#include "protection/RoundVerifier.h"

#include <gtest/gtest.h>

#include <string>

using platform::JsonValue;
using protection::RoundVerifier;

namespace {

// Rounds whose seeds, ids and results were worked out independently of this
// code (the server's published verification examples).
constexpr const char* kDragonSeed = "21733e36f3070f1ae7d087b9f88701ea8ef58646c7c07115d10af589f02a3fad";
constexpr const char* kDragonHash = "0e30f9f85e0e7f2a5ea8c8350e0a4930c2dcb4fdddf1cd8152a90cb8bc15d4b7";
constexpr const char* kAviatorSeed = "981735956b57ebd981968f74aa81e4f0806161d8f670941c9eb26597bfbc021f";
constexpr const char* kAviatorHash = "c665e79884d10653e781b35bcbfc3718e9b3ef19e32e901355d038f53211baaa";
constexpr const char* kTargetSeed = "34ae422d0491b8fe9b039417de575f310311681bbcf0ea719f1b53adda6f03c0";
constexpr const char* kTargetHash = "7334ac2d0bb5b7568d3aa3bc019c965c3c079fced21a9e4e066669b3d6972d8a";
constexpr int64_t kRound = 56666666;

JsonValue Parsed(const char* text) { return *JsonValue::Parse(text); }

TEST(RoundVerifier, RecomputesEachGamesResultAndFlagsEveryDisagreement) {
    struct Case {
        const char* game;
        int64_t round;
        const char* seed;
        const char* hash;
        const char* result;
        bool verified;
        const char* text;
    };
    const Case cases[] = {
        {"dragon_tiger", kRound, kDragonSeed, kDragonHash,
         R"({"dragon_card_id":16,"tiger_card_id":4,"win_card":"Tiger"})", true,
         "\u2713 Verified: Dragon Diamonds 3, Tiger Hearts 4, Tiger wins"},
        // The hash as some screens show it, in capitals.
        {"dragon_tiger", kRound, kDragonSeed, "0E30F9F85E0E7F2A5EA8C8350E0A4930C2DCB4FDDDF1CD8152A90CB8BC15D4B7",
         R"({"dragon_card_id":16,"tiger_card_id":4,"win_card":"Tiger"})", true, nullptr},
        {"dragon_tiger", kRound, kDragonSeed, kDragonHash,
         R"({"dragon_card_id":16,"tiger_card_id":4,"win_card":"Dragon"})", false,
         "\u26a0 Result does not match the seed: the seed gives Dragon Diamonds 3, Tiger Hearts 4, Tiger, the server "
         "shows Dragon Diamonds 3, Tiger Hearts 4, Dragon"},
        {"dragon_tiger", kRound, kDragonSeed, kDragonHash,
         R"({"dragon_card_id":17,"tiger_card_id":4,"win_card":"Tiger"})", false, nullptr},
        // The same seed for another round id deals other cards.
        {"dragon_tiger", kRound + 1, kDragonSeed, kDragonHash,
         R"({"dragon_card_id":16,"tiger_card_id":4,"win_card":"Tiger"})", false, nullptr},
        {"dragon_tiger", kRound, kDragonSeed, kAviatorHash,
         R"({"dragon_card_id":16,"tiger_card_id":4,"win_card":"Tiger"})", false,
         "\u26a0 The seed does not match the hash shown before the round"},
        {"dragon_tiger", kRound, "", kDragonHash, "null", false, "\u26a0 The seed is not public yet"},
        {"dragon_tiger", kRound, "21733e", kDragonHash, "null", false, "\u26a0 The seed is not a valid seed"},
        {"dragon_tiger", kRound, kDragonSeed, kDragonHash, R"({"win_card":"Tiger"})", false,
         "\u26a0 The server gave no result for this round"},
        {"aviator", 1, kAviatorSeed, kAviatorHash, R"({"crash_at":"1.86"})", true, "\u2713 Verified: crash at 1.86x"},
        {"aviator", 1, kAviatorSeed, kAviatorHash, R"({"crash_at":"1.87"})", false,
         "\u26a0 Result does not match the seed: the seed gives a crash at 1.86x, the server shows a crash at 1.87x"},
        {"aviator", 1, kAviatorSeed, kAviatorHash, R"({"crash_at":"x"})", false, nullptr},
        {"fun_target", kRound, kTargetSeed, kTargetHash, "9", true, "\u2713 Verified: number 9"},
        {"fun_target", kRound, kTargetSeed, kTargetHash, "\"9\"", true, nullptr},
        {"fun_target", kRound, kTargetSeed, kTargetHash, "3", false,
         "\u26a0 Result does not match the seed: the seed gives number 9, the server shows number 3"},
        {"rummy", 1, kDragonSeed, kDragonHash, "null", false, "\u26a0 This game cannot be verified here"},
    };
    for (const Case& c : cases) {
        auto verdict = RoundVerifier::Verify(c.game, c.round, c.seed, c.hash, Parsed(c.result));
        EXPECT_EQ(verdict.verified, c.verified) << c.game << " " << c.result << ": " << verdict.text;
        if (c.text) {
            EXPECT_EQ(verdict.text, c.text);
        }
    }
}

TEST(RoundVerifier, DealsTheDocumentedDeckAndCrashPoints) {
    auto cards = RoundVerifier::DragonTigerCards(
        std::string("\x21\x73\x3e\x36\xf3\x07\x0f\x1a\xe7\xd0\x87\xb9\xf8\x87\x01\xea"
                    "\x8e\xf5\x86\x46\xc7\xc0\x71\x15\xd1\x0a\xf5\x89\xf0\x2a\x3f\xad",
                    32),
        kRound);
    EXPECT_EQ(cards[0], 16);
    EXPECT_EQ(cards[1], 4);
    EXPECT_EQ(RoundVerifier::DragonTigerWinner(1, 14), "Tie");   // two aces
    EXPECT_EQ(RoundVerifier::DragonTigerWinner(13, 1), "Dragon"); // king over ace
    // A bigger house edge lowers the crash point of the same period.
    EXPECT_LT(RoundVerifier::AviatorCrashPoint(std::string(32, '\x01'), 1, 5000),
              RoundVerifier::AviatorCrashPoint(std::string(32, '\x01'), 1, 0));
}

} // namespace
