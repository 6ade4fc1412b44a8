/*
 * Recomputes a game round from its seed and compares the outcome with what the server reported.
 * Check is the full path: it tests the seed against the kept and reported hashes and the signed
 * epoch, derives the stream key, redraws the result and prices the settled bets. Each draw reads
 * its bytes from a RoundStream, so the same key, game name and round id give the same result. The
 * commitment and epoch tests use the revealed seed, while the result and payouts use the key
 * derived from it. Money and multipliers are whole hundredths throughout, and problems are
 * gathered as text for one verdict.
 */
#include "protection/RoundVerifier.h"

#include "platform/std/Sha256.h"
#include "platform/std/Signature.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace protection {

namespace {

// Each verdict's text opens with one of these marks. Unmarked strips them by comparing with the
// same constants, so a new mark has to be added there too.
const char* const kCheck = "\u2713 ";
const char* const kWarning = "\u26a0 ";

// Pads the cents to two digits, so 205 becomes "2.05x" and not "2.5x".
std::string Multiplier(int64_t hundredths) {
    std::string cents = std::to_string(hundredths % 100);
    if (cents.size() < 2) cents.insert(0, "0");
    return std::to_string(hundredths / 100) + "." + cents + "x";
}

// "1.86", "2", "1.5" as hundredths; -1 for anything else.
int64_t ParseMultiplier(const std::string& text) {
    // No sign is accepted, so a valid text never yields a negative number and -1 is free to mean
    // failure.
    int64_t whole = 0, cents = 0;
    std::size_t i = 0;
    if (text.empty()) return -1;
    for (; i < text.size() && text[i] != '.'; ++i) {
        // The index limit allows at most ten whole digits, which keeps whole * 100 far inside
        // int64_t.
        if (text[i] < '0' || text[i] > '9' || i > 9) return -1;
        whole = whole * 10 + (text[i] - '0');
    }
    if (i < text.size()) {
        std::string fraction = text.substr(i + 1);
        // A point with nothing after it ("2.") is refused, and so is a third decimal, which
        // hundredths could not hold.
        if (fraction.empty() || fraction.size() > 2) return -1;
        for (char c : fraction)
            if (c < '0' || c > '9') return -1;
        // A single decimal counts tenths: "1.5" gives 5 * 10 = 50 cents and so 150, while "1.05"
        // gives 5 and so 105.
        cents = std::stoll(fraction) * (fraction.size() == 1 ? 10 : 1);
    }
    return whole * 100 + cents;
}

// "20", "20.50" for hundredths.
std::string Chips(int64_t hundredths) {
    std::string text = std::to_string(hundredths / 100);
    // Whole amounts drop the decimals; 2005 needs the extra zero to read "20.05".
    if (int64_t cents = hundredths % 100) text += (cents < 10 ? ".0" : ".") + std::to_string(cents);
    return text;
}

// Lowers only A to F, so that hex from different sources can be compared as text. It does not
// check that the text is hex.
std::string Hex(std::string_view hash) {
    std::string lower(hash);
    for (char& c : lower)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Shortens hashes and seeds for messages only; the comparisons use the full text.
std::string Short(const std::string& hex) { return hex.size() > 8 ? hex.substr(0, 8) + "\u2026" : hex; }

// A verdict's text without its mark.
std::string Unmarked(const std::string& text) {
    // The length removed is counted in bytes, because the check and warning signs take more than
    // one byte each.
    for (const char* mark : {kCheck, kWarning})
        if (text.rfind(mark, 0) == 0) return text.substr(std::string(mark).size());
    return text;
}

// Puts "; " between parts, so the problems read as one sentence behind a single mark.
std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

// The epoch's signature where it can be checked at once.
platform::SignatureCheck ImmediateSignature(const SignedEpoch& epoch, std::string_view publicKeyHex) {
    // Unavailable means that no answer can be had at once, which callers treat differently from a
    // signature that fails.
    if (!platform::Signature::Available()) return platform::SignatureCheck::Unavailable;
    auto key = platform::Sha256::FromHex(publicKeyHex);
    auto signature = platform::Sha256::FromHex(epoch.signature);
    // A key or signature that is not valid hex counts as a signature that does not hold.
    return key && signature && platform::Signature::Holds(*signature, epoch.SignedText(), *key)
               ? platform::SignatureCheck::Holds
               : platform::SignatureCheck::DoesNotHold;
}

// Both texts have to be worded alike by the caller, since the player compares them side by side.
Verdict Mismatch(const std::string& expected, const std::string& shown) {
    return {false, kWarning + std::string("Result does not match the seed: the seed gives ") + expected +
                       ", the server shows " + shown};
}

} // namespace

// The prefix ties the stream to one game and round: round 42 of fun_target reads from
// "fun_target:42:". The same seed therefore gives unrelated bytes for another game or round.
RoundStream::RoundStream(std::string seed, std::string game, int64_t roundId)
    : seed_(std::move(seed)), prefix_(std::move(game) + ":" + std::to_string(roundId) + ":") {}

uint8_t RoundStream::NextByte() {
    if (used_ == block_.size()) {
        // Each block is an HMAC over the seed and the prefix followed by a running index. The
        // index grows with each block, so a long draw does not repeat its bytes.
        auto digest = platform::Sha256::Hmac(seed_, prefix_ + std::to_string(index_++));
        block_.assign(reinterpret_cast<const char*>(digest.data()), digest.size());
        used_ = 0;
    }
    return static_cast<uint8_t>(block_[used_++]);
}

// Draws evenly from 0 to n - 1; n must not be zero, as it divides. A plain remainder would favour
// small numbers, so values at or above the largest multiple of n within 2^32 are drawn again. For
// n = 10 the bound is 4294967290, and the six values from there up are rejected.
uint32_t RoundStream::Uniform(uint32_t n) {
    // Held in 64 bits because the bound is 2^32 itself when n is a power of two.
    const uint64_t bound = static_cast<uint64_t>(n) * ((uint64_t{1} << 32) / n);
    for (;;) {
        uint64_t x = 0;
        // The first byte is the most significant. The byte order and the four bytes taken per try
        // are part of the draw, so changing either changes each later result.
        for (int i = 0; i < 4; ++i) x = (x << 8) | NextByte();
        if (x < bound) return static_cast<uint32_t>(x % n);
    }
}

std::array<int, 2> RoundVerifier::DragonTigerCards(const std::string& seed, int64_t roundId) {
    RoundStream stream(seed, "dragon_tiger", roundId);
    std::array<int, 52> deck{};
    std::iota(deck.begin(), deck.end(), 1);
    // A Fisher-Yates shuffle from the last card down, taking one Uniform draw per step. The whole
    // loop has to run although only two cards are used, because the first two places can still
    // change in the last steps.
    for (uint32_t i = 51; i >= 1; --i) std::swap(deck[i], deck[stream.Uniform(i + 1)]);
    return {deck[0], deck[1]};
}

int RoundVerifier::FunTargetNumber(const std::string& seed, int64_t roundId) {
    RoundStream stream(seed, "fun_target", roundId);
    return static_cast<int>(stream.Uniform(10));
}

int64_t RoundVerifier::AviatorCrashPoint(const std::string& seed, int64_t roundId, int64_t houseEdgeBasisPoints) {
    RoundStream stream(seed, "aviator", roundId);
    uint64_t bits = 0;
    // Takes eight bytes, most significant first, of which the top 52 bits are used.
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | stream.NextByte();
    // 52 bits fit a double exactly and keep u below 1, so the division by 1 - u below cannot be by
    // zero.
    double u = static_cast<double>(bits >> 12) / 4503599627370496.0;  // 2^52
    double edge = static_cast<double>(houseEdgeBasisPoints) / 10000.0;
    // With an edge of 100 basis points and u = 0.5 this is 99 / 0.5 = 198, a crash at 1.98x.
    // Reordering the floating-point steps could move the floor by a hundredth and make a correct
    // round look wrong.
    int64_t point = static_cast<int64_t>(std::floor(100.0 * (1.0 - edge) / (1.0 - u)));
    // The edge can push the value under 1.00x: u = 0 with the same edge gives 99, which is raised
    // to 100.
    return point < 100 ? 100 : point;
}

std::string RoundVerifier::DragonTigerWinner(int dragon, int tiger) {
    // Cards run from 1 to 52, thirteen to a suit, so the remainder is the rank with the ace
    // lowest. Suits do not count: cards 1 and 14 are both aces and tie.
    int dragonRank = (dragon - 1) % 13, tigerRank = (tiger - 1) % 13;
    return dragonRank > tigerRank ? "Dragon" : tigerRank > dragonRank ? "Tiger" : "Tie";
}

std::string RoundVerifier::CardName(int card) {
    static const char* suits[] = {"Hearts", "Diamonds", "Clubs", "Spades"};
    static const char* ranks[] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
    // Card ids sent by the server reach this function unchecked when a mismatch is described, so
    // the range test guards the table lookups. Within range, card 27 is "Clubs A".
    if (card < 1 || card > 52) return "?";
    return std::string(suits[(card - 1) / 13]) + " " + ranks[(card - 1) % 13];
}

Verdict RoundVerifier::Verify(std::string_view game, int64_t roundId, std::string_view seedHex,
                              std::string_view hashHex, const platform::JsonValue& result) {
    if (seedHex.empty()) return {false, kWarning + std::string("The seed is not public yet")};
    // The seed is hashed as its 32 raw bytes, not as hex text, so it has to be decoded first.
    auto seed = platform::Sha256::FromHex(seedHex);
    if (!seed || seed->size() != 32) return {false, kWarning + std::string("The seed is not a valid seed")};
    std::string commitment = platform::Sha256::Hex(platform::Sha256::Of(*seed));
    std::string shownHash(hashHex);
    for (char& c : shownHash)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (commitment != shownHash)
        return {false, kWarning + std::string("The seed does not match the hash shown before the round")};
    // The raw seed serves as the stream key here, without players' seeds, salt or delay; Check
    // derives the key when a round has those.
    return VerifyWithKey(game, roundId, *seed, result);
}

// Redraws the result from the stream key and compares it with the server's. It does not test the
// key itself, so callers check the seed's hash separately.
Verdict RoundVerifier::VerifyWithKey(std::string_view game, int64_t roundId, const std::string& key,
                                     const platform::JsonValue& result) {
    const std::optional<std::string> seed = key;
    if (game == "dragon_tiger") {
        auto cards = DragonTigerCards(*seed, roundId);
        std::string winner = DragonTigerWinner(cards[0], cards[1]);
        std::string expected = "Dragon " + CardName(cards[0]) + ", Tiger " + CardName(cards[1]) + ", " + winner;
        const platform::JsonValue* dragon = result.Find("dragon_card_id");
        const platform::JsonValue* tiger = result.Find("tiger_card_id");
        const platform::JsonValue* win = result.Find("win_card");
        if (!dragon || !tiger || !win || !dragon->IsInteger() || !tiger->IsInteger() || !win->IsString())
            return {false, kWarning + std::string("The server gave no result for this round")};
        // The winner is compared as well as the cards, so a reply with the right cards but the
        // wrong winner is still a mismatch.
        if (dragon->AsInteger() != cards[0] || tiger->AsInteger() != cards[1] || win->AsString() != winner) {
            std::string shown = "Dragon " + CardName(static_cast<int>(dragon->AsInteger())) + ", Tiger " +
                                CardName(static_cast<int>(tiger->AsInteger())) + ", " + win->AsString();
            return Mismatch(expected, shown);
        }
        return {true, kCheck + std::string("Verified: ") + expected + (winner == "Tie" ? "" : " wins")};
    }
    if (game == "fun_target") {
        int number = FunTargetNumber(*seed, roundId);
        // The number may come as an integer or as a one-digit string. -1 stands for no usable
        // result, while an integer such as 12 is kept and reported as a mismatch.
        int64_t shown = -1;
        if (result.IsInteger()) shown = result.AsInteger();
        else if (result.IsString() && result.AsString().size() == 1 && result.AsString()[0] >= '0' &&
                 result.AsString()[0] <= '9')
            shown = result.AsString()[0] - '0';
        if (shown < 0) return {false, kWarning + std::string("The server gave no result for this round")};
        if (shown != number) return Mismatch("number " + std::to_string(number), "number " + std::to_string(shown));
        return {true, kCheck + std::string("Verified: number ") + std::to_string(number)};
    }
    if (game == "aviator") {
        int64_t point = AviatorCrashPoint(*seed, roundId);
        const platform::JsonValue* crash = result.Find("crash_at");
        // Comparing in hundredths makes "1.5" and "1.50" equal. A crash_at that is absent, not a
        // string or not parseable becomes -1, which is reported as no result.
        int64_t shown = crash && crash->IsString() ? ParseMultiplier(crash->AsString()) : -1;
        if (shown < 0) return {false, kWarning + std::string("The server gave no result for this round")};
        if (shown != point) return Mismatch("a crash at " + Multiplier(point), "a crash at " + Multiplier(shown));
        return {true, kCheck + std::string("Verified: crash at ") + Multiplier(point)};
    }
    return {false, kWarning + std::string("This game cannot be verified here")};
}

std::string SignedEpoch::SignedText() const {
    // The signature covers exactly these bytes, so the field order, the labels and the final
    // newline must stay as they are. The head and salt rule go in as received, since changing even
    // their letter case would break the signature.
    return "epoch\ngame=" + game + "\nnumber=" + std::to_string(number) + "\nfirst_round=" +
           std::to_string(firstRound) + "\nrounds=" + std::to_string(rounds) + "\nhead=" + head +
           "\ndelay=" + std::to_string(delay) + "\nsalt=" + saltRule + "\npublished_at=" +
           std::to_string(publishedAt) + "\n";
}

// Returns the first problem found, or nullopt if the round fits its epoch. An Unavailable
// signature is not a problem here; Check mentions it in its note instead. Without a given
// signature result, it is computed on the spot.
std::optional<std::string> RoundVerifier::EpochProblem(const SignedEpoch& epoch, std::string_view publicKeyHex,
                                                       std::string_view game, int64_t roundId,
                                                       const std::string& seed,
                                                       std::optional<platform::SignatureCheck> signature) {
    if (!signature) signature = ImmediateSignature(epoch, publicKeyHex);
    if (*signature == platform::SignatureCheck::DoesNotHold)
        return "The epoch's signature does not hold under this app's key";
    if (epoch.game != game) return std::string("The signed epoch is of another game");
    // With a first round of 100 and 10 rounds, ids 100 to 109 pass and 110 does not. This also
    // ensures that the repeat count below is at least 1.
    if (roundId < epoch.firstRound || roundId - epoch.firstRound >= epoch.rounds)
        return "The round is outside its signed epoch (rounds #" + std::to_string(epoch.firstRound) + " to #" +
               std::to_string(epoch.firstRound + epoch.rounds - 1) + ")";
    platform::Sha256::Digest start{};
    // The copy below fills a fixed-size digest, so a seed of another length has to be refused
    // before it.
    if (seed.size() != start.size()) return std::string("The seed is not a valid seed");
    std::copy(seed.begin(), seed.end(), start.begin());
    // The epoch's seeds form a hash chain that ends in the signed head. In an epoch starting at
    // 100, the seed of round 100 is hashed once to reach the head and that of round 102 three
    // times, so a later round costs more hashing.
    auto head = platform::Sha256::Repeated(start, roundId - epoch.firstRound + 1);
    if (platform::Sha256::Hex(head) != Hex(epoch.head))
        return "The seed does not lead to the head of signed epoch " + std::to_string(epoch.number);
    return std::nullopt;
}

// The awaited form of the signature check; Check accepts its answer through epochSignature. The
// parameters are taken by value so that they live in the coroutine's frame while it is suspended.
platform::Task<platform::SignatureCheck> RoundVerifier::EpochSignature(SignedEpoch epoch, std::string publicKeyHex) {
    auto key = platform::Sha256::FromHex(publicKeyHex);
    auto signature = platform::Sha256::FromHex(epoch.signature);
    if (!key || !signature) co_return platform::SignatureCheck::DoesNotHold;
    auto check = platform::Signature::Check(std::move(*signature), epoch.SignedText(), std::move(*key));
    co_return co_await std::move(check);
}

// Returns what the bet is due in hundredths. 0 is a lost bet, while nullopt means that the stake,
// choice or cash-out cannot be read or cannot occur in this round, and Check reports the two
// differently.
std::optional<int64_t> RoundVerifier::PayoutOf(std::string_view game, const std::string& seed, int64_t roundId,
                                               const RoundRecord::Bet& bet, const PayoutTable& table) {
    int64_t stake = ParseMultiplier(bet.amount);
    if (stake < 0) return std::nullopt;
    if (game == "dragon_tiger") {
        if (!bet.choice.IsString()) return std::nullopt;
        const std::string& choice = bet.choice.AsString();
        if (choice != "Dragon" && choice != "Tie" && choice != "Tiger") return std::nullopt;
        auto cards = DragonTigerCards(seed, roundId);
        std::string winner = DragonTigerWinner(cards[0], cards[1]);
        int64_t percent = 0;
        // A percentage covers the whole payout: a stake of 20.50 at 200 percent gives 2050 * 200 /
        // 100 = 4100. A bet on a side gets the refund percentage when the round is a tie. Integer
        // division drops any part below a hundredth.
        if (choice == winner) percent = winner == "Tie" ? table.dragonTigerTiePercent : table.dragonTigerSidePercent;
        else if (winner == "Tie" && choice != "Tie") percent = table.dragonTigerTieRefundPercent;
        return stake * percent / 100;
    }
    if (game == "fun_target") {
        // Both 7 and "7" are accepted as a choice. The length test below then refuses numbers such
        // as 12 or -1.
        std::string choice = bet.choice.IsString() ? bet.choice.AsString()
                             : bet.choice.IsInteger() ? std::to_string(bet.choice.AsInteger())
                                                      : std::string();
        if (choice.size() != 1 || choice[0] < '0' || choice[0] > '9') return std::nullopt;
        return choice[0] - '0' == FunTargetNumber(seed, roundId) ? stake * table.funTargetPercent / 100 : 0;
    }
    if (game == "aviator") {
        const platform::JsonValue* cashOut = bet.choice.Find("cash_out");
        // A bet without a cash-out text flew until the crash and lost, so it is due 0 and is not
        // an error.
        if (!cashOut || !cashOut->IsString()) return 0;
        int64_t at = ParseMultiplier(cashOut->AsString());
        // No flight is cashed out at or above its crash point.
        if (at < 100 || at >= AviatorCrashPoint(seed, roundId)) return std::nullopt;
        // Whole and fractional multiples are paid separately, which keeps the products smaller. A
        // stake of 20.50 at 1.86x gives 2050 * 1 + 2050 * 86 / 100 = 2050 + 1763 = 3813.
        return stake * (at / 100) + stake * (at % 100) / 100;
    }
    return std::nullopt;
}

// Gives the key before any delay is applied; Check adds the delay. A round without a digest uses
// its seed directly, and nullopt means that the digest or salt could not be decoded to a usable
// length.
std::optional<std::string> RoundVerifier::KeyStart(const RoundRecord& round, const std::string& seed) {
    if (round.digestHex.empty()) return seed;
    auto digest = platform::Sha256::FromHex(round.digestHex);
    auto salt = platform::Sha256::FromHex(round.saltHex);
    if (!digest || digest->size() != 32 || !salt || (!salt->empty() && salt->size() != 32)) return std::nullopt;
    // The salt comes before the digest in the message; swapping them would give another key and so
    // another result.
    auto mixed = platform::Sha256::Hmac(seed, *salt + *digest);
    return std::string(mixed.begin(), mixed.end());
}

std::optional<std::string> RoundVerifier::ListProblem(const RoundRecord& round) {
    // Without a digest there is no list to test, but a seed sent from this device shows that there
    // had to be one.
    if (round.digestHex.empty()) {
        if (round.ownSeed) return std::string("The round shows no list of players' seeds, yet this device sent one");
        return std::nullopt;
    }
    if (round.ownSeed &&
        std::find(round.contributions.begin(), round.contributions.end(), *round.ownSeed) == round.contributions.end())
        return "Your seed for this round (" + Short(*round.ownSeed) + ") is not in its list";
    std::vector<std::string> sorted = round.contributions;
    // Sorting makes the digest independent of the order in which the server lists the seeds. The
    // hex text is sorted before it is decoded, and the raw bytes are then joined and hashed.
    std::sort(sorted.begin(), sorted.end());
    std::string raw;
    for (const std::string& hex : sorted) {
        auto bytes = platform::Sha256::FromHex(hex);
        if (!bytes || bytes->size() != 32) return std::string("The round's list holds a seed that is not 64 hex digits");
        raw += *bytes;
    }
    if (platform::Sha256::Hex(platform::Sha256::Of(raw)) != Hex(round.digestHex))
        return std::string("The round's list of players' seeds does not hash to its digest M");
    // The delay and salt both shape the key, so they have to be the ones of the epoch. Without an
    // epoch there is nothing to compare them with.
    if (round.epoch) {
        if (round.delay != round.epoch->delay)
            return "The round's delay (" + std::to_string(round.delay) + ") is not its signed epoch's (" +
                   std::to_string(round.epoch->delay) + ")";
        if (Hex(round.saltHex) != Hex(round.epochSaltHex))
            return std::string("The round's salt is not its signed epoch's");
    }
    return std::nullopt;
}

// Writes the round as one JSON object that holds the inputs of the check. The own seed and the
// epoch appear only if the round has them.
std::string RoundVerifier::RecordText(const RoundRecord& round) {
    auto quoted = [](const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            // The epoch's signed text contains newlines, which JSON does not allow raw inside a
            // string.
            if (c == '\n') { out += "\\n"; continue; }
            out += c;
        }
        return out + "\"";
    };
    std::string list;
    for (const std::string& seed : round.contributions) list += (list.empty() ? "" : ",") + quoted(seed);
    std::string text = "{\"game\":" + quoted(round.game) + ",\"round_id\":" + std::to_string(round.roundId) +
                       ",\"hash\":" + quoted(round.serverHash) + ",\"seed\":" + quoted(round.seedHex) +
                       ",\"contributions\":[" + list + "],\"digest\":" + quoted(round.digestHex) +
                       ",\"salt\":" + quoted(round.saltHex) + ",\"delay\":" + std::to_string(round.delay) +
                       ",\"result\":" + round.result.Dump();
    if (round.ownSeed) text += ",\"own_seed\":" + quoted(*round.ownSeed);
    // The signed text is stored whole beside its signature and public key, so the signature can be
    // checked from the record alone.
    if (round.epoch)
        text += ",\"epoch\":{\"signed\":" + quoted(round.epoch->SignedText()) + ",\"signature\":" +
                quoted(round.epoch->signature) + ",\"public_key\":" + quoted(round.publicKeyHex) + "}";
    return text + "}";
}

// Gathers problems instead of stopping at the first, except where the seed or key is unusable or
// the result does not match. The verdict is verified only if no problem was found.
Verdict RoundVerifier::Check(const RoundRecord& round, const PayoutTable& table) {
    if (round.seedHex.empty()) return {false, kWarning + std::string("The seed is not public yet")};
    auto revealed = platform::Sha256::FromHex(round.seedHex);
    if (!revealed || revealed->size() != 32) return {false, kWarning + std::string("The seed is not a valid seed")};
    // Everything below is drawn from the round's stream key.
    std::optional<std::string> key = round.key;
    // A key that is already given is used as it is, which spares the delay's hashing here.
    // Otherwise the full delay runs within this call, which can take long for a large count.
    if (round.key.empty()) {
        key = KeyStart(round, *revealed);
        // Only rounds with a digest are delayed; without one the revealed seed stays the key,
        // whatever delay the round states.
        if (key && !round.digestHex.empty()) {
            platform::Sha256::Digest start{};
            std::copy(key->begin(), key->end(), start.begin());
            if (round.delay > 0) {
                auto delayed = platform::Sha256::Repeated(start, round.delay);
                key = std::string(delayed.begin(), delayed.end());
            }
        }
    }
    if (!key) return {false, kWarning + std::string("The round's digest or salt is not valid")};
    const std::optional<std::string> seed = key;
    std::string commitment = platform::Sha256::Hex(platform::Sha256::Of(*revealed));
    std::string server = Hex(round.serverHash);

    std::vector<std::string> problems;
    // The kept hash is the one that counts, since the server could send a different hash later. A
    // seed that matches the kept hash is still reported if the server's hash has changed.
    if (!round.keptHash) {
        problems.push_back("No hash from before the round was kept on this device");
        if (commitment != server) problems.push_back("the seed does not match the server's hash either");
    } else {
        std::string kept = Hex(*round.keptHash);
        if (commitment != kept) {
            std::string problem = "The seed does not match the hash shown before the round (" + Short(kept) + ")";
            if (server != kept) problem += "; the server's hash has changed since (" + Short(server) + ")";
            problems.push_back(std::move(problem));
        } else if (server != kept) {
            problems.push_back("The server's hash has changed since the round (" + Short(server) + ")");
        }
    }

    // The seed against the signed chain it must belong to.
    std::string chainNote;
    if (round.epoch) {
        // Settled once and passed on, so that EpochProblem does not repeat the check and the note
        // can say when the signature was not checked.
        const platform::SignatureCheck signature =
            round.epochSignature ? *round.epochSignature : ImmediateSignature(*round.epoch, round.publicKeyHex);
        if (auto problem = EpochProblem(*round.epoch, round.publicKeyHex, round.game, round.roundId, *revealed, signature))
            problems.push_back(*problem);
        else
            chainNote = "; the seed is in signed epoch " + std::to_string(round.epoch->number) +
                        (signature == platform::SignatureCheck::Unavailable ? " (its signature is not checked here)" : "");
    } else if (!round.noEpoch.empty()) {
        problems.push_back(round.noEpoch);
    }

    if (auto problem = ListProblem(round)) problems.push_back(*problem);

    // The result against the stream key.
    Verdict result = VerifyWithKey(round.game, round.roundId, *seed, round.result);
    // The mark is removed because the joined text gets a single mark of its own.
    if (!result.verified) problems.push_back(Unmarked(result.text));
    // Stops before the bets: payouts are worked out from the same draw, so comparing them would
    // only repeat the mismatch for each bet.
    if (!result.verified) return {false, kWarning + Joined(problems)};

    int checked = 0;
    for (const RoundRecord::Bet& bet : round.bets) {
        std::string name = "bet #" + std::to_string(bet.id);
        // Open bets have no final payout to compare. They are a problem only once the round is
        // settled, and they are not counted as checked.
        if (bet.state != "settled") {
            if (round.settled) problems.push_back(name + " is still open in a settled round");
            continue;
        }
        auto due = PayoutOf(round.game, *seed, round.roundId, bet, table);
        // An unreadable payout becomes -1, which differs from a due amount of 0 or more and is
        // reported with the server's own text.
        int64_t paid = ParseMultiplier(bet.payout);
        if (!due) {
            problems.push_back(name + " has a choice or cash-out this round cannot pay");
        } else if (paid != *due) {
            problems.push_back(name + " should pay " + Chips(*due) + " by the payout table, the server paid " +
                               bet.payout);
        }
        ++checked;
    }
    std::string seedsNote;
    // The list has already been tested by ListProblem, and this note is used only where that test
    // found nothing.
    if (!round.digestHex.empty())
        seedsNote = round.ownSeed ? "; your seed is in the round's list" : "; the list of players' seeds holds";
    // Without a kept hash, or outside any signed epoch, the rest may still
    // hold, but proves less.
    if (problems.size() == 1 && (!round.keptHash || (!round.epoch && problems.front() == round.noEpoch)))
        return {false, kWarning + problems.front() + "; the result and payouts follow from the seed" + seedsNote};
    if (!problems.empty()) {
        // The mark goes with the first problem; the rest read on after it.
        std::string text = Joined(problems);
        // Problems about bets begin in lower case so that they can follow another one. If one
        // comes first, "bet #5" becomes "Bet #5".
        if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
        return {false, kWarning + text};
    }
    // The parts add up to a text such as "Verified: number 7; the seed is in signed epoch 3; your
    // seed is in the round's list; all 2 payouts match". Reaching this point means that no problem
    // was found, so each counted bet did match.
    std::string text = result.text + chainNote + seedsNote;
    if (checked > 0) text += checked == 1 ? "; the payout matches" : "; all " + std::to_string(checked) + " payouts match";
    return {true, text};
}

} // namespace protection
