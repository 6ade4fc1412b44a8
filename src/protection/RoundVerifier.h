#pragma once
// RoundVerifier: checks a past round on the player's own machine. The seed
// must hash (SHA-256) to the commitment the server showed before the round,
// and the result must follow from the seed by the published formulas: the
// round's random stream is HMAC-SHA256(seed, "<game>:<round id>:<i>") for
// i = 0, 1, ... laid end to end; uniform(n) takes 4 big-endian bytes and
// rejects values at or above n * floor(2^32 / n). Dragon Tiger shuffles the
// cards 1..52 with it (Fisher-Yates from the top), Fun Target draws
// uniform(10), Aviator turns the first 52 bits into its crash point with the
// published house edge. A round of a signed epoch is also checked against
// the epoch's head by hashing its seed down the chain.
//
// The stream's key is not the seed itself: it is Delay(HMAC-SHA256(seed,
// salt ‖ M)), M the SHA-256 of the round's published list of players' seeds
// (sorted, raw bytes end to end), the salt its epoch's and Delay D sequential
// SHA-256 iterations; rounds drawn before seeds were mixed in (no M) used the
// seed. VERIFY checks that this device's own seed is in the list, that the
// list gives M and that salt and D are the signed epoch's.

#include "platform/Task.h"
#include "platform/json/JsonValue.h"
#include "platform/std/Signature.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace protection {

class RoundStream {
public:
    RoundStream(std::string seed, std::string game, int64_t roundId);
    uint8_t NextByte();
    uint32_t Uniform(uint32_t n);

private:
    std::string seed_, prefix_;
    std::string block_;
    std::size_t used_ = 0;
    int64_t index_ = 0;
};

struct Verdict {
    bool verified = false;
    // What the player reads next to the round.
    std::string text;
};

// The published payout table (percent of the stake; Aviator pays stake x
// its cash-out, rounded down to the hundredth).
struct PayoutTable {
    int64_t dragonTigerSidePercent = 200;
    int64_t dragonTigerTiePercent = 900;
    int64_t dragonTigerTieRefundPercent = 50;
    int64_t funTargetPercent = 900;
};

// The signed epoch a round's seed belongs to, as `fairness/epoch` gives it.
// Its seeds form a chain: the round at link j = round id - first round + 1
// hashes (SHA-256, j times) to the head, and the record is signed (Ed25519)
// by the server's key, whose public half the app carries.
struct SignedEpoch {
    std::string game;
    int64_t number = 0, firstRound = 0, rounds = 0;
    std::string head;
    int64_t delay = 0;
    std::string saltRule;
    int64_t publishedAt = 0;
    std::string signature;
    // The exact text the signature is over.
    std::string SignedText() const;
};

// A round as the recall lists it, with the commitment this device kept when
// the player bet (none when it kept none).
struct RoundRecord {
    struct Bet {
        int64_t id = 0;
        platform::JsonValue choice;
        std::string amount, payout, state;
    };
    std::string game;
    int64_t roundId = 0;
    std::string seedHex, serverHash;
    std::optional<std::string> keptHash;
    platform::JsonValue result;
    bool settled = false;
    std::vector<Bet> bets;
    // The round's signed epoch and the public key (hex) this app carries;
    // without an epoch, `noEpoch` says why (empty: none was asked for).
    std::optional<SignedEpoch> epoch;
    std::string noEpoch;
    std::string publicKeyHex;
    // The epoch's signature as checked before (EpochSignature, where the
    // check is asynchronous); unset, Check checks it itself.
    std::optional<platform::SignatureCheck> epochSignature;
    // What the key is made with, as `fairness/round` publishes it (no
    // digest: a round drawn on its seed alone), the epoch's published salt,
    // and the seed this device sent to the round, if the server counted one.
    std::vector<std::string> contributions;
    std::string digestHex, saltHex, epochSaltHex;
    int64_t delay = 0;
    std::optional<std::string> ownSeed;
    // The stream key when it was made beforehand (a long delay is made a
    // slice per frame); empty: Check makes it.
    std::string key;
};

class RoundVerifier {
public:
    // The public half of the server's development epoch signing key; a
    // deployment's own key is the app's `epoch_public_key` setting.
    static constexpr const char* kDevelopmentEpochPublicKey =
        "ee2079b41b3b945630ce23485a72022c30636904dd1dea7d383eb40a07f41021";

    // The house edge the server publishes for Aviator, in hundredths of a percent.
    static constexpr int64_t kAviatorHouseEdgeBasisPoints = 300;

    // The stream key (raw) of `round` from its seed and published parts,
    // with `delay` iterations still to run left to the caller when it is
    // given (nothing when they are missing or malformed).
    static std::optional<std::string> KeyStart(const RoundRecord& round, const std::string& seed);
    // What is wrong with the round's published list, digest, salt and delay
    // against this device's seed and the signed epoch; nothing when they hold.
    static std::optional<std::string> ListProblem(const RoundRecord& round);
    // The signed round record a third party can check: the epoch text and
    // signature, the list, M, salt, delay, seed and result, as JSON text.
    static std::string RecordText(const RoundRecord& round);

    // `seed` is the stream key (32 bytes; the seed itself for old rounds).
    static std::array<int, 2> DragonTigerCards(const std::string& seed, int64_t roundId);
    static int FunTargetNumber(const std::string& seed, int64_t roundId);
    // The crash point in hundredths (186 for 1.86x).
    static int64_t AviatorCrashPoint(const std::string& seed, int64_t roundId,
                                     int64_t houseEdgeBasisPoints = kAviatorHouseEdgeBasisPoints);
    // "Dragon", "Tiger" or "Tie" for two card ids.
    static std::string DragonTigerWinner(int dragon, int tiger);
    // "Diamonds 3" for card 16.
    static std::string CardName(int card);

    // `game` is the server's game name, `seedHex` and `hashHex` as the recall
    // lists them, `result` the round's stored result.
    static Verdict Verify(std::string_view game, int64_t roundId, std::string_view seedHex, std::string_view hashHex,
                          const platform::JsonValue& result);
    // The result against the round's stream key (raw).
    static Verdict VerifyWithKey(std::string_view game, int64_t roundId, const std::string& key,
                                 const platform::JsonValue& result);

    // The whole check of a recalled round: the seed against the commitment
    // kept before the round (saying so when none was kept, and when the
    // server's hash has changed since), the result against the seed, and
    // each settled bet's payout against the result and `table`. Every
    // disagreement is named.
    static Verdict Check(const RoundRecord& round, const PayoutTable& table = {});
    // What is wrong with `seed` (raw) as round `roundId` of `game` in
    // `epoch` under `publicKeyHex`; nothing when the signature holds (or
    // cannot be checked here) and the seed hashes to the head. `signature`
    // is the check made before; unset, it is made here.
    static std::optional<std::string> EpochProblem(const SignedEpoch& epoch, std::string_view publicKeyHex,
                                                   std::string_view game, int64_t roundId, const std::string& seed,
                                                   std::optional<platform::SignatureCheck> signature = std::nullopt);
    // The check of the epoch's signature under `publicKeyHex`, as a task (in
    // the browser it ends on a later frame).
    static platform::Task<platform::SignatureCheck> EpochSignature(SignedEpoch epoch, std::string publicKeyHex);
    // The payout of one bet in hundredths by the result the seed gives;
    // nothing for a choice the game does not know.
    static std::optional<int64_t> PayoutOf(std::string_view game, const std::string& seed, int64_t roundId,
                                           const RoundRecord::Bet& bet, const PayoutTable& table);
};

} // namespace protection
