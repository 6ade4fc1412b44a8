/*
 * Feeds known seeds, hashes and results to RoundVerifier and compares the verdict, and usually its
 * exact wording, with values fixed in advance. One part calls Verify with loose values for a
 * single game result. Another fills a RoundRecord and passes it to Check, which also weighs the
 * kept hash, the bets, the signed epoch and the players' seeds. The table-driven tests start from
 * data that agrees and disturb parts of it row by row, so a changed message or a skipped check
 * shows up under the row's label. The round records are built afresh for each row, so rows share
 * no state.
 */
#include "protection/RoundVerifier.h"
#include "platform/std/Sha256.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using platform::JsonValue;
using protection::RoundVerifier;

namespace {

// Rounds whose seeds, ids and results were worked out independently of this
// code (the server's published verification examples).
constexpr const char* kDragonSeed = "21733e36f3070f1ae7d087b9f88701ea8ef58646c7c07115d10af589f02a3fad";
// Belongs to the dragon seed above. The tables pair a seed with another game's hash when they need
// a commitment that is well formed but wrong, so each constant has to stay a complete, valid hash.
constexpr const char* kDragonHash = "0e30f9f85e0e7f2a5ea8c8350e0a4930c2dcb4fdddf1cd8152a90cb8bc15d4b7";
constexpr const char* kAviatorSeed = "981735956b57ebd981968f74aa81e4f0806161d8f670941c9eb26597bfbc021f";
constexpr const char* kAviatorHash = "c665e79884d10653e781b35bcbfc3718e9b3ef19e32e901355d038f53211baaa";
constexpr const char* kTargetSeed = "34ae422d0491b8fe9b039417de575f310311681bbcf0ea719f1b53adda6f03c0";
constexpr const char* kTargetHash = "7334ac2d0bb5b7568d3aa3bc019c965c3c079fced21a9e4e066669b3d6972d8a";
// The Dragon Tiger and target rows share this round id, and the development epoch below is placed
// so that it covers it. Changing it would invalidate the expected cards, the target number and the
// link position in that epoch.
constexpr int64_t kRound = 56666666;

// The text must be valid JSON, because the parse result is dereferenced at once. The word null is
// fine: it parses to a JSON null, which stands for a round without a result.
JsonValue Parsed(const char* text) { return *JsonValue::Parse(text); }

// Goes through Verify, which has no kept hash or bets to look at. A row passes when the seed fits
// the hash and the recomputed result equals the one the server shows.
TEST(RoundVerifier, RecomputesEachGamesResultAndFlagsEveryDisagreement) {
    struct Case {
        const char* game;
        int64_t round;
        const char* seed;
        const char* hash;
        const char* result;
        bool verified;
        // A null pointer means the wording is not compared and the verified flag alone decides the
        // row.
        const char* text;
    };
    // The rows also fix which inputs are tolerated: a hash in capitals still matches, and a target
    // result may be the number 9 or the string "9". A crash point of "x" is refused rather than
    // read as some number, and a missing, short or unfitting seed each has its own message.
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
        // Skips the rows without expected wording, since a std::string must not be compared with a
        // null character pointer.
        if (c.text) {
            EXPECT_EQ(verdict.text, c.text);
        }
    }
}

// Tests the building blocks below Verify directly, so a wrong card or crash point can be told
// apart from a wrong comparison or message.
TEST(RoundVerifier, DealsTheDocumentedDeckAndCrashPoints) {
    // Takes the seed as 32 raw bytes, not as hex text. They are the bytes of the dragon seed
    // above, and the explicit length makes the string's size independent of its content.
    auto cards = RoundVerifier::DragonTigerCards(
        std::string("\x21\x73\x3e\x36\xf3\x07\x0f\x1a\xe7\xd0\x87\xb9\xf8\x87\x01\xea"
                    "\x8e\xf5\x86\x46\xc7\xc0\x71\x15\xd1\x0a\xf5\x89\xf0\x2a\x3f\xad",
                    32),
        kRound);
    // Ids run through the deck 13 to a suit, starting from 1: 16 is 13 + 3, shown as Diamonds 3,
    // and 4 is Hearts 4. Ranks decide the winner, not ids, so Tiger's 4 beats Dragon's 3 although
    // 16 is the larger id.
    EXPECT_EQ(cards[0], 16);
    EXPECT_EQ(cards[1], 4);
    EXPECT_EQ(RoundVerifier::DragonTigerWinner(1, 14), "Tie");   // two aces
    EXPECT_EQ(RoundVerifier::DragonTigerWinner(13, 1), "Dragon"); // king over ace
    // A bigger house edge lowers the crash point of the same period.
    EXPECT_LT(RoundVerifier::AviatorCrashPoint(std::string(32, '\x01'), 1, 5000),
              RoundVerifier::AviatorCrashPoint(std::string(32, '\x01'), 1, 0));
}

} // namespace

namespace {

using protection::RoundRecord;

// The choice is JSON text, so a plain string needs its own quotes inside the literal, while an
// Aviator choice is an object. Amounts stay decimal strings.
RoundRecord::Bet BetOn(int64_t id, const char* choiceJson, const char* amount, const char* payout) {
    // Fills the struct by position, so the order must follow the fields of Bet. The state is fixed
    // to settled; a test that needs an open bet builds it by hand.
    return {id, *JsonValue::Parse(choiceJson), amount, payout, "settled"};
}

// Check reports several problems in one text joined by semicolons, so these rows pin down the
// order of the parts as well as their wording.
TEST(RoundVerifierCheck, ChecksTheKeptCommitmentTheResultAndEveryPayoutNamingWhatFailed) {
    const char* dragonResult = R"({"dragon_card_id":16,"tiger_card_id":4,"win_card":"Tiger"})";
    struct Case {
        const char* what;
        const char* game;
        int64_t round;
        const char* seed;
        // What the server shows now, as opposed to the hash this device stored before the round.
        // Keeping both apart lets the verdict say that the server's hash has changed, even when
        // its new seed and hash agree with each other.
        const char* serverHash;
        // Empty when the device stored nothing. The round is then not verified even if the result
        // and payouts follow from the seed, because nothing shows that the seed was fixed
        // beforehand.
        std::optional<std::string> kept;
        const char* result;
        std::vector<RoundRecord::Bet> bets;
        bool verified;
        const char* text;
    };
    // Payouts include the stake: 10 on the winning Tiger returns 20, and 10 on the right target
    // number returns 90. Fractions of a cent are dropped, so 10.05 at 1.50x is 15.075 and pays
    // 15.07. A cash-out has to lie below the crash point: 1.86 in a round that crashed at 1.86x
    // cannot be paid.
    const Case cases[] = {
        {"all agree", "dragon_tiger", kRound, kDragonSeed, kDragonHash, kDragonHash, dragonResult,
         {BetOn(1, R"("Tiger")", "10", "20"), BetOn(2, R"("Dragon")", "5", "0"), BetOn(3, R"("Tie")", "5", "0")},
         true, "\u2713 Verified: Dragon Diamonds 3, Tiger Hearts 4, Tiger wins; all 3 payouts match"},
        // The server replaced seed and hash after the round with another pair
        // that agree with each other.
        {"swapped", "aviator", 1, kAviatorSeed, kAviatorHash, kDragonHash, R"({"crash_at":"1.86"})", {}, false,
         "\u26a0 The seed does not match the hash shown before the round (0e30f9f8\u2026); the server's hash has "
         "changed since (c665e798\u2026)"},
        {"hash changed, seed kept", "aviator", 1, kAviatorSeed, kDragonHash, kAviatorHash, R"({"crash_at":"1.86"})",
         {}, false, "\u26a0 The server's hash has changed since the round (0e30f9f8\u2026)"},
        {"none kept", "fun_target", kRound, kTargetSeed, kTargetHash, std::nullopt, "9", {}, false,
         "\u26a0 No hash from before the round was kept on this device; the result and payouts follow from the seed"},
        {"none kept, hash wrong too", "fun_target", kRound, kTargetSeed, kDragonHash, std::nullopt, "9", {}, false,
         "\u26a0 No hash from before the round was kept on this device; the seed does not match the server's hash "
         "either"},
        {"none kept, payout wrong", "fun_target", kRound, kTargetSeed, kTargetHash, std::nullopt, "9",
         {BetOn(7, R"("9")", "10", "80")}, false,
         "\u26a0 No hash from before the round was kept on this device; bet #7 should pay 90 by the payout table, "
         "the server paid 80"},
        {"short payout", "fun_target", kRound, kTargetSeed, kTargetHash, kTargetHash, "9",
         {BetOn(7, R"("9")", "10", "80"), BetOn(8, R"("3")", "10", "0")}, false,
         "\u26a0 Bet #7 should pay 90 by the payout table, the server paid 80"},
        {"tie refund", "dragon_tiger", kRound, kDragonSeed, kDragonHash, kDragonHash, dragonResult,
         {BetOn(4, R"("Dragon")", "10", "5")}, false,
         "\u26a0 Bet #4 should pay 0 by the payout table, the server paid 5"},
        {"cash-out", "aviator", 1, kAviatorSeed, kAviatorHash, kAviatorHash, R"({"crash_at":"1.86"})",
         {BetOn(5, R"({"auto":"1.50","cash_out":"1.50"})", "10.05", "15.07"), BetOn(6, R"({})", "3", "0")}, true,
         "\u2713 Verified: crash at 1.86x; all 2 payouts match"},
        {"cash-out above the crash", "aviator", 1, kAviatorSeed, kAviatorHash, kAviatorHash,
         R"({"crash_at":"1.86"})", {BetOn(5, R"({"cash_out":"1.86"})", "10", "18.60")}, false,
         "\u26a0 Bet #5 has a choice or cash-out this round cannot pay"},
        {"wrong result and kept hash", "fun_target", kRound, kTargetSeed, kTargetHash, kDragonHash, "3", {}, false,
         "\u26a0 The seed does not match the hash shown before the round (0e30f9f8\u2026); the server's hash has "
         "changed since (7334ac2d\u2026); Result does not match the seed: the seed gives number 9, the server shows "
         "number 3"},
    };
    for (const Case& c : cases) {
        RoundRecord round;
        round.game = c.game;
        round.roundId = c.round;
        round.seedHex = c.seed;
        round.serverHash = c.serverHash;
        round.keptHash = c.kept;
        round.result = Parsed(c.result);
        round.settled = true;
        round.bets = c.bets;
        auto verdict = RoundVerifier::Check(round);
        EXPECT_EQ(verdict.verified, c.verified) << c.what << ": " << verdict.text;
        // Unlike the Verify table, each row here has a text, so the comparison needs no guard
        // against a null pointer.
        EXPECT_EQ(verdict.text, c.text) << c.what;
    }
}

// The result, the seed and both hashes agree here, so the verdict's text consists of the complaint
// about the bet and nothing else.
TEST(RoundVerifierCheck, AnOpenBetInASettledRoundIsNamed) {
    RoundRecord round;
    round.game = "fun_target";
    round.roundId = kRound;
    round.seedHex = kTargetSeed;
    // emplace returns a reference to the string it has just stored, so one statement gives the
    // kept hash and the server's hash the same value.
    round.serverHash = round.keptHash.emplace(kTargetHash);
    round.result = Parsed("9");
    round.settled = true;
    round.bets.push_back({9, Parsed(R"("9")"), "10", "0", "open"});
    EXPECT_EQ(RoundVerifier::Check(round).text, "\u26a0 Bet #9 is still open in a settled round");
}

// Dragon Tiger round 56666666 as link 7 of an epoch from round 56666660,
// signed with the development key (head and signature worked out with Python
// hashlib and libsodium outside this code).
protection::SignedEpoch DevelopmentEpoch() {
    // Positional again: epoch 3 starts at round 56666660 and holds 100 rounds, so its last is
    // 56666759. Round 56666666 is link 56666666 - 56666660 + 1 = 7. The 0 after the head is the
    // epoch's delay, which a later test compares with the round's own. The signature covers these
    // values, so editing one means signing again.
    return {"dragon_tiger", 3, 56666660, 100,
            "fcc48e8660fd9634b130a4db5aac0976788d9365c7a5255f46c9ce2849032cd8", 0, "none", 1699999800000,
            "82083b6f0a5eef78fc686f24adea818681624a8bf79a223d334cc289d30d154b22662faa72a66da512b05760f9ade4f900a79e862"
            "744d6ac285cd7dbe95fa70c"};
}

TEST(RoundVerifierCheck, ASeedMustHashDownItsSignedChainToTheHead) {
    // Has the length of a real key in hex but is not the one that signed the epoch. A lambda in
    // the table captures it by reference, so it must outlive the table.
    const std::string otherKey = std::string(64, '7');
    struct Case {
        const char* what;
        // Edits a record that would otherwise verify, which keeps each row down to the fields it
        // is about.
        std::function<void(RoundRecord&)> change;
        bool verified;
        const char* text;
    };
    const Case cases[] = {
        {"all agree", [](RoundRecord&) {}, true,
         "\u2713 Verified: Dragon Diamonds 3, Tiger Hearts 4, Tiger wins; the seed is in signed epoch 3; the payout "
         "matches"},
        {"head tampered", [](RoundRecord& r) { r.epoch->head[0] = 'e'; }, false,
         "\u26a0 The epoch's signature does not hold under this app's key"},
        {"first round moved", [](RoundRecord& r) { r.epoch->firstRound += 1; }, false,
         "\u26a0 The epoch's signature does not hold under this app's key"},
        {"signature tampered", [](RoundRecord& r) { r.epoch->signature[10] = r.epoch->signature[10] == '0' ? '1' : '0'; },
         false, "\u26a0 The epoch's signature does not hold under this app's key"},
        {"another key", [&](RoundRecord& r) { r.publicKeyHex = otherKey; }, false,
         "\u26a0 The epoch's signature does not hold under this app's key"},
        {"outside the epoch", [](RoundRecord& r) { r.roundId = 56666760; }, false, nullptr},
        {"another game", [](RoundRecord& r) { r.game = "fun_target"; }, false, nullptr},
        // The server's hash and the kept one agree with a seed off the chain.
        {"seed off the chain",
         [](RoundRecord& r) {
             // Seed and both hashes move together, so comparing the hashes finds nothing to object
             // to.
             r.seedHex = kAviatorSeed;
             r.serverHash = kAviatorHash;
             r.keptHash = kAviatorHash;
         },
         false, nullptr},
        {"no epoch", [](RoundRecord& r) { r.epoch.reset(); r.noEpoch = "The server shows no signed epoch for this round"; },
         false, "\u26a0 The server shows no signed epoch for this round; the result and payouts follow from the seed"},
        // A signature checked before (the browser's Web Crypto) is taken as it was found.
        {"checked before: refused", [](RoundRecord& r) { r.epochSignature = platform::SignatureCheck::DoesNotHold; }, false,
         "\u26a0 The epoch's signature does not hold under this app's key"},
        {"checked before: not checkable",
         [](RoundRecord& r) { r.epochSignature = platform::SignatureCheck::Unavailable; }, true,
         "\u2713 Verified: Dragon Diamonds 3, Tiger Hearts 4, Tiger wins; the seed is in signed epoch 3 (its signature "
         "is not checked here); the payout matches"},
        {"checked before: holds, the chain still checked",
         [](RoundRecord& r) {
             // Same edit to the head as in the tampered row, but with the signature already
             // reported as holding. Check does not test it again, so the complaint comes from the
             // chain and not from the signature.
             r.epochSignature = platform::SignatureCheck::Holds;
             r.epoch->head[0] = 'e';
         },
         false, "\u26a0 The seed does not lead to the head of signed epoch 3"},
    };
    for (const Case& c : cases) {
        RoundRecord round;
        round.game = "dragon_tiger";
        round.roundId = kRound;
        round.seedHex = kDragonSeed;
        round.serverHash = kDragonHash;
        round.keptHash = kDragonHash;
        round.result = Parsed(R"({"dragon_card_id":16,"tiger_card_id":4,"win_card":"Tiger"})");
        round.settled = true;
        round.bets = {BetOn(1, R"("Tiger")", "10", "20")};
        round.epoch = DevelopmentEpoch();
        round.publicKeyHex = RoundVerifier::kDevelopmentEpochPublicKey;
        // Runs after all fields are set, so a row can override or remove any of them, including
        // the epoch and the key.
        c.change(round);
        auto verdict = RoundVerifier::Check(round);
        EXPECT_EQ(verdict.verified, c.verified) << c.what << ": " << verdict.text;
        if (c.text) {
            EXPECT_EQ(verdict.text, c.text) << c.what;
        }
    }
    // EpochProblem is called directly to pin the boundary: 56666660 + 100 = 56666760 is the first
    // round outside. It takes the seed as decoded bytes and returns the problem's text, or nothing
    // if there is none.
    EXPECT_EQ(RoundVerifier::EpochProblem(DevelopmentEpoch(), RoundVerifier::kDevelopmentEpochPublicKey,
                                          "dragon_tiger", 56666760, *platform::Sha256::FromHex(kDragonSeed)),
              "The round is outside its signed epoch (rounds #56666660 to #56666759)");
    // Inside the epoch but one link further on: the seed of link 7 offered for link 8 does not
    // reach the head.
    EXPECT_EQ(RoundVerifier::EpochProblem(DevelopmentEpoch(), RoundVerifier::kDevelopmentEpochPublicKey,
                                          "dragon_tiger", 56666667, *platform::Sha256::FromHex(kDragonSeed)),
              "The seed does not lead to the head of signed epoch 3");
    EXPECT_EQ(RoundVerifier::EpochProblem(DevelopmentEpoch(), RoundVerifier::kDevelopmentEpochPublicKey,
                                          "dragon_tiger", kRound, *platform::Sha256::FromHex(kDragonSeed)),
              std::nullopt);
}

// The server/README.md example: Dragon Tiger round 56666666 with three
// players' seeds, the development salt (SHA-256 of nothing) and D = 1; the
// digest, key and cards worked out with Python hashlib.
RoundRecord KeyedRound() {
    // Uses the same seed, hash and round id as the plain dragon round, yet expects cards 23 and 15
    // instead of 16 and 4, because the players' seeds, salt and delay go into the key. It has
    // neither an epoch nor a reason for lacking one, and Check then says nothing about epochs.
    RoundRecord round;
    round.game = "dragon_tiger";
    round.roundId = kRound;
    round.seedHex = kDragonSeed;
    round.serverHash = kDragonHash;
    round.keptHash = kDragonHash;
    round.result = Parsed(R"({"dragon_card_id":23,"tiger_card_id":15,"win_card":"Dragon"})");
    round.settled = true;
    round.bets = {BetOn(1, R"("Dragon")", "10", "20")};
    // Builds a 64-digit seed, the same length as the other two in the list.
    std::string ab;
    for (int i = 0; i < 32; ++i) ab += "ab";
    round.contributions = {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", ab,
                           "f00dface" + std::string(56, '5')};
    round.digestHex = "fb1115ed2c9b13e1c3de0f906b5b019dd6d4be5e25191f32cca99621aa78db3f";
    round.saltHex = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    round.delay = 1;
    // Must equal the third entry of the list, since Check looks for the device's own seed there.
    round.ownSeed = "f00dface" + std::string(56, '5');
    return round;
}

TEST(RoundVerifierCheck, TheOwnSeedMustBeInTheListTheListMustGiveMAndTheKeyTheResult) {
    struct Case {
        const char* what;
        std::function<void(RoundRecord&)> change;
        bool verified;
        const char* text;  // the start of the verdict, or a part of it
    };
    // Each failing row breaks one link of the derivation. Dropping the first seed leaves the own
    // seed in the list, so the digest is what fails. A different delay or salt leaves list and
    // digest intact but gives another key, hence other cards.
    const Case cases[] = {
        {"all agree", [](RoundRecord&) {}, true,
         "\u2713 Verified: Dragon Diamonds 10, Tiger Diamonds 2, Dragon wins; your seed is in the round's list; the "
         "payout matches"},
        {"own seed left out",
         [](RoundRecord& r) { r.ownSeed = "0f00dface" + std::string(55, '5'); }, false,
         "Your seed for this round (0f00dfac\u2026) is not in its list"},
        {"a seed dropped from the list", [](RoundRecord& r) { r.contributions.erase(r.contributions.begin()); }, false,
         "The round's list of players' seeds does not hash to its digest M"},
        {"a longer delay", [](RoundRecord& r) { r.delay = 2; }, false, "Result does not match the seed"},
        {"another salt", [](RoundRecord& r) { r.saltHex = std::string(64, '0'); }, false,
         "Result does not match the seed"},
        {"tampered revealed seed",
         [](RoundRecord& r) { r.seedHex[0] = r.seedHex[0] == '2' ? '3' : '2'; }, false,
         "The seed does not match the hash shown before the round"},
        {"delay not the epoch's",
         [](RoundRecord& r) {
             // The epoch is genuine and covers this round, and the right key lets its signature
             // hold. What remains is its delay of 0 against the record's 1.
             r.epoch = DevelopmentEpoch();
             r.publicKeyHex = RoundVerifier::kDevelopmentEpochPublicKey;
         },
         false, "The round's delay (1) is not its signed epoch's (0)"},
    };
    for (const Case& c : cases) {
        RoundRecord round = KeyedRound();
        c.change(round);
        auto verdict = RoundVerifier::Check(round);
        EXPECT_EQ(verdict.verified, c.verified) << c.what << ": " << verdict.text;
        if (c.verified) {
            EXPECT_EQ(verdict.text, c.text) << c.what;
        } else {
            // Looks for a part of the text, since one edit can cause several complaints and a
            // warning sign precedes them. A changed seed, for instance, no longer fits its hash
            // and may also deal other cards.
            EXPECT_NE(verdict.text.find(c.text), std::string::npos) << c.what << ": " << verdict.text;
        }
    }
    // The shared record carries what a third party needs.
    std::string record = RoundVerifier::RecordText(KeyedRound());
    auto parsed = JsonValue::Parse(record);
    // Stops the test if the text is not valid JSON, because the lines below dereference the parsed
    // value.
    ASSERT_TRUE(parsed) << record;
    EXPECT_EQ(parsed->Find("digest")->AsString(), KeyedRound().digestHex);
    EXPECT_EQ(parsed->Find("seed")->AsString(), kDragonSeed);
    // All three seeds must be in the record: the digest is computed from the whole list, so with
    // one missing nobody could recompute it.
    EXPECT_EQ(parsed->Find("contributions")->AsArray().size(), 3u);
}

} // namespace
