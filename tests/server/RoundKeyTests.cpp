/*
 * Recomputes game results from what the server publishes and compares them with what it dealt. A
 * test steps the millisecond clock into a round's betting time, sends seeds for three players,
 * steps past the close and reads the round's record. KeyOf checks that record and turns it into a
 * key, which feeds a Stream whose bytes are drawn the way each game draws them. The clock is
 * shared with the running server and has to move forward in that order: seeds before the close,
 * records after it. The last test instead makes the key slow to compute and looks for early traces
 * of the result in replies.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "ServerHarness.h"

namespace servertest {
namespace {

// The published formulas written out again from server/README.md, on plain
// SHA-256 (HMAC built here from it), sharing nothing with the server's code.
using Bytes = std::string;

Bytes Sha256(const Bytes& data)
{
    unsigned char out[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(out, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return Bytes(reinterpret_cast<const char*>(out), sizeof out);
}

// The key is taken by value because it is reshaped here: one longer than 64 bytes, SHA-256's block
// size, is first replaced by its 32-byte hash, and then whatever is left is padded with zero bytes
// to 64.
Bytes Hmac(Bytes key, const Bytes& message)
{
    if (key.size() > 64)
        key = Sha256(key);
    key.resize(64, '\0');
    Bytes inner(64, '\0'), outer(64, '\0');
    for (int i = 0; i < 64; ++i) {
        inner[i] = static_cast<char>(key[i] ^ 0x36);
        outer[i] = static_cast<char>(key[i] ^ 0x5c);
    }
    return Sha256(outer + Sha256(inner + message));
}

Bytes Unhex(const std::string& hex)
{
    Bytes out;
    // Two digits make one byte. The bound i + 1 < size drops an odd last digit, so "abc" gives the
    // single byte 0xab, and it keeps an empty string from being read at all.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string Hex(const Bytes& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The loop variable must be unsigned: with a signed char a byte from 0x80 up would shift to a
    // negative index into digits.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// M (or the salt): SHA-256 of the sorted seeds' raw bytes end to end.
Bytes ListDigest(std::vector<std::string> hexes)
{
    // Sorting makes the digest independent of the order in which seeds arrived. For lowercase hex
    // of equal length, text order is also the order of the raw bytes. An empty list gives the
    // SHA-256 of no data, which the tests use as the salt of a window without rounds.
    std::sort(hexes.begin(), hexes.end());
    Bytes raw;
    for (const std::string& hex : hexes)
        raw += Unhex(hex);
    return Sha256(raw);
}

// The seed is the HMAC key and salt followed by digest is the message; the result is then hashed
// delay times over. Delay 0 would return the HMAC itself and delay 1 hashes it once. The steps
// form a chain, each needing the one before, so a large delay costs real time.
Bytes Key(const Bytes& seed, const Bytes& salt, const Bytes& digest, std::int64_t delay)
{
    Bytes key = Hmac(seed, salt + digest);
    for (std::int64_t i = 0; i < delay; ++i)
        key = Sha256(key);
    return key;
}

// An endless run of bytes for one round, made in 32-byte blocks: block i is the HMAC of the text
// "game:round:i" under the round's key, with i counting from 0. Draws consume bytes in order, so a
// test has to make the same draws in the same sequence as the game or everything after the first
// difference changes.
class Stream {
public:
    Stream(Bytes key, const std::string& game, std::int64_t round)
        : key(std::move(key)), prefix(game + ":" + std::to_string(round) + ":")
    {
    }
    unsigned Byte()
    {
        // Both sides are 0 at the start, so the first call already fills block 0; after that a new
        // block is made once 32 bytes are used up.
        if (used == block.size()) {
            block = Hmac(key, prefix + std::to_string(index++));
            used = 0;
        }
        return static_cast<unsigned char>(block[used++]);
    }
    // Draws a number from 0 to n - 1 without bias; n must not be 0. Four bytes are read with the
    // highest first, and values from the largest multiple of n upward are thrown away and drawn
    // again. For n = 10 that limit is 4294967290, so the top six values are rejected. A rejection
    // uses up four more bytes of the stream.
    std::uint32_t Uniform(std::uint32_t n)
    {
        for (;;) {
            std::uint64_t x = 0;
            for (int i = 0; i < 4; ++i)
                x = (x << 8) | Byte();
            // The product is formed in 64 bits because for a power of two, such as n = 4, it is
            // exactly 2^32 and would wrap to 0 in 32 bits, rejecting every draw.
            if (x < std::uint64_t(n) * ((std::uint64_t(1) << 32) / n))
                return static_cast<std::uint32_t>(x % n);
        }
    }

private:
    Bytes key, prefix, block;
    std::size_t used = 0;
    std::int64_t index = 0;
};

// 32 random bytes as 64 hex digits. They differ on each run, so the tests compare against the
// seeds they sent and not against fixed results.
std::string RandomHex()
{
    Bytes bytes(32, '\0');
    randombytes_buf(bytes.data(), bytes.size());
    return Hex(bytes);
}

std::vector<std::string> Texts(const nlohmann::json& list)
{
    std::vector<std::string> out;
    for (const auto& item : list)
        out.push_back(item.get<std::string>());
    return out;
}

// Three players on a hand-stepped millisecond clock; random seeds in signed
// epochs whose salt comes from the seeds of the rounds before them.
class RoundKeys : public ServerHarness {
public:
    void SetUp() override
    {
        // Set before the harness's SetUp, since the login right after it already needs a running
        // server that reads this clock. The lambda reads nowMs afresh on each call, so a test
        // moves the server's time by assigning to it.
        config.nowMilliseconds = [this] { return nowMs.load(); };
        ServerHarness::SetUp();
        HttpReply login = Login(kDemoPhone, kDemoPassword);
        players.push_back({login.json["data"].value("id", ""), login.json.value("token", "")});
        auto second = NewPlayer("9000000002", "second-pass-9");
        auto third = NewPlayer("9000000003", "third-pass-9");
        players.push_back({second.first, second.second});
        players.push_back({third.first, third.second});
    }

    struct Seat {
        std::string id, token;
    };

    // The seat is an index into players, 0 for the demo account and 1 or 2 for the new ones, and
    // is not range-checked. The user id and the token come from the same seat.
    HttpReply Contribute(int seat, const std::string& game, std::int64_t round, const std::string& seed) const
    {
        return Post("fairness/contribute",
                    {{"userid", players[seat].id},
                     {"game", game},
                     {"round_id", std::to_string(round)},
                     {"client_seed", seed}},
                    players[seat].token);
    }
    // No token is passed: the recomputation is meant to work from what a reader without a login
    // gets.
    HttpReply RoundRecord(const std::string& game, std::int64_t round) const
    {
        return Post("fairness/round", {{"game", game}, {"round_id", std::to_string(round)}});
    }
    HttpReply EpochOf(const std::string& game, std::int64_t round) const
    {
        return Post("fairness/epoch", {{"game", game}, {"round_id", std::to_string(round)}});
    }

    // The three players' seeds into `round`, in its last 2 s of betting.
    std::vector<std::string> ThreeSeeds(const std::string& game, std::int64_t round)
    {
        std::vector<std::string> sent;
        for (int seat = 0; seat < 3; ++seat) {
            sent.push_back(RandomHex());
            // The caller must already have set the clock inside the betting time of this round. A
            // refused seed is reported here but still returned, so the later check of the
            // published list fails for it as well.
            HttpReply reply = Contribute(seat, game, round, sent.back());
            EXPECT_EQ(reply.json.value("status", ""), "success") << game << " " << round << " " << reply.body;
        }
        return sent;
    }

    // The round's key from what anyone can read: its seed, its published
    // list, the epoch's salt and delay. Checks the list and M on the way.
    Bytes KeyOf(const std::string& game, const nlohmann::json& record, const std::vector<std::string>& sent,
                const Bytes& salt, std::int64_t delay)
    {
        // The list may hold more than the seeds sent; each sent one only has to be in it. It must
        // also arrive sorted, although ListDigest would sort it anyway, so that a reader can hash
        // it as it stands.
        std::vector<std::string> list = Texts(record["contributions"]);
        for (const std::string& seed : sent)
            EXPECT_NE(std::find(list.begin(), list.end(), seed), list.end()) << game << " a counted seed is listed";
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        Bytes digest = ListDigest(list);
        EXPECT_EQ(record.value("digest", ""), Hex(digest));
        EXPECT_EQ(record.value("salt", ""), Hex(salt));
        // The default of -1 can't equal an expected delay, so a record without the field fails
        // here instead of passing as 0.
        EXPECT_EQ(record.value("delay", std::int64_t{-1}), delay);
        Bytes seed = Unhex(record.value("seed", ""));
        // The revealed seed must hash to the record's hash value, which ties the seed used for the
        // key to that commitment.
        EXPECT_EQ(Hex(Sha256(seed)), record.value("hash", ""));
        return Key(seed, salt, digest, delay);
    }

    // The epoch's salt, recomputed from its published list.
    Bytes SaltOf(const std::string& game, std::int64_t round)
    {
        HttpReply epoch = EpochOf(game, round);
        EXPECT_EQ(epoch.json.value("status", ""), "success") << epoch.body;
        Bytes salt = ListDigest(Texts(epoch.json["salt_contributions"]));
        EXPECT_EQ(epoch.json.value("salt", ""), Hex(salt)) << epoch.body;
        return salt;
    }

    // Atomic because the test thread writes it while the server's threads read it.
    std::atomic<std::int64_t> nowMs{1'700'000'000'000};
    std::vector<Seat> players;
};

TEST_F(RoundKeys, AnEpochIsPublishedAheadAndItsSaltIsTheWindowsSeedsFixedBeforeItsFirstRound)
{
    // Sixty Dragon Tiger rounds of salt window; a fresh server makes the
    // latest 20 rounds at once, and the epoch with the first of them.
    server.reset();
    for (const char* table : {"game_rounds", "aviator_periods", "fairness_epochs", "fairness_salts"})
        ExecSql(std::string("DELETE FROM ") + table);
    // Round 56666700 begins at 1700001000000 ms, 1000 s after the fixture's first time, so the
    // clock still moves forward. Adding 1000 ms puts it one second into that round.
    const std::int64_t current = 56'666'700;
    nowMs = current * 30'000 + 1'000;
    Restart([](gameserver::ServerConfig& settings) {
        settings.saltWindowSeconds = 1'800;
        settings.epochRounds = 500;
    });
    // With 30 s rounds, 1800 s of window are 60 rounds. Here made is 56666681 and first is
    // 56666741, so the rule tested below reads "contributions:56666681-56666740".
    const std::int64_t made = current - 19, first = made + 60;
    HttpReply epoch = Post("fairness/epoch", {{"game", "dragon_tiger"}});
    ASSERT_EQ(epoch.json.value("status", ""), "success") << epoch.body;
    EXPECT_EQ(epoch.json.value("first_round", std::int64_t{0}), first);
    const std::string rule = "contributions:" + std::to_string(made) + "-" + std::to_string(first - 1);
    EXPECT_EQ(epoch.json.value("salt_rule", ""), rule);
    EXPECT_NE(epoch.json.value("signed", "").find("salt=" + rule + "\n"), std::string::npos);
    // The default "x" tells a missing field from an empty one: only a salt that is present and
    // empty passes.
    EXPECT_EQ(epoch.json.value("salt", "x"), "") << "not fixed before its window has closed";
    EXPECT_EQ(EpochOf("dragon_tiger", current).json.value("status", ""), "error") << "the window's rounds have none";

    std::vector<std::string> window;
    // Only the last two rounds of the window get seeds, six in all. The other 58 add nothing to
    // the list, so the salt must come out as the digest of exactly these six.
    for (std::int64_t round : {first - 2, first - 1}) {
        nowMs = round * 30'000 + 18'500;
        for (const std::string& seed : ThreeSeeds("dragon_tiger", round))
            window.push_back(seed);
        EXPECT_EQ(Post("fairness/epoch", {{"game", "dragon_tiger"}}).json.value("salt", "x"), "")
            << "the window's last round has not closed";
    }
    // The clock jumps into the first round of the epoch, which closes the window. Its own three
    // seeds go into that round's digest and must not change the salt, as the comparison with
    // window shows.
    nowMs = first * 30'000 + 18'500;
    std::vector<std::string> own = ThreeSeeds("dragon_tiger", first);
    nowMs = first * 30'000 + 21'000;
    Bytes salt = SaltOf("dragon_tiger", first);
    EXPECT_EQ(Hex(salt), Hex(ListDigest(window)));

    HttpReply record = RoundRecord("dragon_tiger", first);
    Stream stream(KeyOf("dragon_tiger", record.json, own, salt, 1), "dragon_tiger", first);
    std::array<int, 52> deck{};
    for (int i = 0; i < 52; ++i)
        deck[i] = i + 1;
    // A shuffle from the top down: position i swaps with a drawn position from 0 to i, for i = 51
    // to 1, which takes 51 draws. The first two cards are then the dragon's and the tiger's.
    for (std::uint32_t i = 51; i >= 1; --i)
        std::swap(deck[i], deck[stream.Uniform(i + 1)]);
    EXPECT_EQ(record.json["result"].value("dragon_card_id", 0), deck[0]) << record.body;
    EXPECT_EQ(record.json["result"].value("tiger_card_id", 0), deck[1]);

    // The window's rounds themselves: no epoch, no salt.
    HttpReply before = RoundRecord("dragon_tiger", first - 1);
    EXPECT_EQ(before.json.value("salt", "x"), "");
    EXPECT_EQ(before.json["contributions"].size(), 3u);
}

// A thousand rounds of each game, three players' seeds in each: every
// result follows from the published seed, list, salt and delay.
TEST_F(RoundKeys, AThousandRoundsOfEachGameFollowFromThePublishedRecordsByAnIndependentRecomputation)
{
    constexpr int kRounds = 1000;
    Bytes noSalt = ListDigest({});  // the epoch of a window of no rounds
    // Dragon Tiger.
    std::int64_t round = nowMs / 30'000 + 1;
    for (int n = 0; n < kRounds; ++n, ++round) {
        // The seeds go in at 18.2 s, before betting closes at 20 s, and the record is read at 21
        // s, when the result can be there.
        nowMs = round * 30'000 + 18'200;
        std::vector<std::string> sent = ThreeSeeds("dragon_tiger", round);
        nowMs = round * 30'000 + 21'000;
        HttpReply record = RoundRecord("dragon_tiger", round);
        ASSERT_TRUE(record.json["result"].is_object()) << record.body;
        Stream stream(KeyOf("dragon_tiger", record.json, sent, noSalt, 1), "dragon_tiger", round);
        std::array<int, 52> deck{};
        for (int i = 0; i < 52; ++i)
            deck[i] = i + 1;
        for (std::uint32_t i = 51; i >= 1; --i)
            std::swap(deck[i], deck[stream.Uniform(i + 1)]);
        // Card ids 13 apart share a rank, and suits don't count. Ids 5 and 18 both give 4 and tie,
        // while id 13 gives 12, the highest.
        int dragon = (deck[0] - 1) % 13, tiger = (deck[1] - 1) % 13;
        const char* winner = dragon > tiger ? "Dragon" : tiger > dragon ? "Tiger" : "Tie";
        ASSERT_EQ(record.json["result"].value("dragon_card_id", 0), deck[0]) << round;
        ASSERT_EQ(record.json["result"].value("tiger_card_id", 0), deck[1]) << round;
        ASSERT_EQ(record.json["result"].value("win_card", ""), winner) << round;
    }

    // Fun Target.
    round = nowMs / 60'000 + 1;
    for (int n = 0; n < kRounds; ++n, ++round) {
        // Fun Target rounds last 60 s, so the seeds go in at 53.5 s and the record is read at 56
        // s. The result is a single draw from 0 to 9, the first of the stream.
        nowMs = round * 60'000 + 53'500;
        std::vector<std::string> sent = ThreeSeeds("fun_target", round);
        nowMs = round * 60'000 + 56'000;
        HttpReply record = RoundRecord("fun_target", round);
        Stream stream(KeyOf("fun_target", record.json, sent, noSalt, 1), "fun_target", round);
        ASSERT_EQ(record.json["result"], stream.Uniform(10)) << round << record.body;
    }

    // Aviator: each period begins 5 s after the crash before it; its start
    // is read from the stored period.
    Post("Aviator/game_starts_in", {});
    int skipped = 0;
    for (int n = 0; n < kRounds; ++n) {
        HttpReply clock = Post("Aviator/game_starts_in", {});
        std::int64_t period = std::stoll(clock.json.value("period_id", "0"));
        std::int64_t start =
            std::stoll(QueryText("SELECT starts_at FROM aviator_periods WHERE period_id = " + std::to_string(period)));
        // A period can be found too late when the clock has already passed 8.5 s into it. Sending
        // seeds then would mean turning the clock back, so the period is finished without them.
        if (start + 8'500 <= nowMs) {
            // Found past its seeds' window (the clock never goes back): played
            // out to its crash and not counted.
            ASSERT_LT(++skipped, 50) << clock.body;
            nowMs = std::max<std::int64_t>(nowMs, start + 10'500);
            // The request makes the server catch up with the new time; the stored crash time is
            // read only after it.
            Post("Aviator/game_starts_in", {});
            std::string crashAt =
                QueryText("SELECT crash_at FROM aviator_periods WHERE period_id = " + std::to_string(period));
            ASSERT_FALSE(crashAt.empty());
            nowMs = std::max<std::int64_t>(nowMs, std::stoll(crashAt)) + 5'000;
            Post("Aviator/game_starts_in", {});
            // Undoes the loop's increment so that exactly 1000 periods are compared. The limit on
            // skipped ones keeps this from looping forever.
            --n;
            continue;
        }
        nowMs = start + 8'500;
        std::vector<std::string> sent = ThreeSeeds("aviator", period);
        nowMs = start + 10'500;
        Post("Aviator/game_starts_in", {});
        std::string crashAt = QueryText("SELECT crash_at FROM aviator_periods WHERE period_id = " + std::to_string(period));
        ASSERT_FALSE(crashAt.empty()) << "drawn after the close";
        // The clock moves on to the stored crash time before the record is read, since the result
        // belongs to a flight that has ended.
        nowMs = std::stoll(crashAt);
        HttpReply record = RoundRecord("aviator", period);
        Stream stream(KeyOf("aviator", record.json, sent, noSalt, 1), "aviator", period);
        std::uint64_t first = 0;
        for (int i = 0; i < 8; ++i)
            first = (first << 8) | stream.Byte();
        // The upper 52 of the 64 bits are divided by 2^52, which a double holds exactly, so u is
        // at least 0 and below 1 and the division on the next line never meets a zero.
        double u = static_cast<double>(first >> 12) / 4503599627370496.0;
        // The crash point is in hundredths. u = 0 gives 97, which is raised to 100, or 1.00x; u =
        // 0.5 gives 194, or 1.94x.
        std::int64_t crash = std::max<std::int64_t>(100, static_cast<std::int64_t>(std::floor(97.0 / (1.0 - u))));
        // Hundredths below 10 need their zero: 205 must read "2.05", not "2.5".
        std::string text = std::to_string(crash / 100) + "." + (crash % 100 < 10 ? "0" : "") + std::to_string(crash % 100);
        ASSERT_EQ(record.json["result"].value("crash_at", ""), text) << period << record.body;
        nowMs = nowMs + 5'000;
    }
}

// With a delay of real length the key is made on the runner after the
// close; until it is there, no reply carries the result, and the requests
// that catch the game up do not wait for it.
TEST_F(RoundKeys, WithARealDelayNoReplyCarriesAResultBeforeTheRunnerHasDrawnIt)
{
    // An epoch's delay is the one it was signed with: a fresh one here.
    server.reset();
    for (const char* table : {"game_rounds", "aviator_periods", "fairness_epochs", "fairness_salts"})
        ExecSql(std::string("DELETE FROM ") + table);
    Restart([](gameserver::ServerConfig& settings) { settings.fairnessDelayIterations = 3'000'000; });
    const std::int64_t round = nowMs / 30'000 + 1;
    const std::string id = players[0].id, token = players[0].token;
    std::vector<std::string> bodies;
    // Collects the replies of six endpoints that deal with this round or its game. They can be
    // searched only at the end, once the seed and the cards to look for are known.
    auto look = [&] {
        for (const auto& [path, fields] : std::vector<std::pair<std::string, Fields>>{
                 {"Dragon_tiger/show_card", {}},
                 {"Dragon_tiger/results", {}},
                 {"dragon_tiger/round", {}},
                 {"dragon_tiger/road", {}},
                 {"fairness/round", {{"game", "dragon_tiger"}, {"round_id", std::to_string(round)}}},
                 {"history/rounds", {{"userid", id}, {"game", "dragon_tiger"}}}}) {
            HttpReply reply = Post(path, fields, token);
            EXPECT_EQ(reply.status, 200) << path;
            bodies.push_back(reply.body);
        }
    };
    // Three moments of betting: early, when a bet is placed; 18.5 s, when the seeds go in; and the
    // last millisecond before the close at 20 s.
    for (std::int64_t ms : {6'000, 18'500, 19'999}) {
        nowMs = round * 30'000 + ms;
        if (ms == 6'000) {
            ASSERT_EQ(Post("dragon_tiger/place_bet", {{"userid", id}, {"card", "Tie"}, {"amount", "10"}}, token)
                          .json.value("status", ""),
                      "success");
        }
        if (ms == 18'500)
            ThreeSeeds("dragon_tiger", round);
        look();
        EXPECT_EQ(QueryText("SELECT COUNT(*) FROM game_rounds WHERE game = 'dragon_tiger' AND round_id = "
                            + std::to_string(round) + " AND result IS NULL AND digest IS NULL"),
                  "1")
            << "not even the server knows it";
    }
    // The first millisecond after the close. The contributions are fixed now, but the key still
    // needs three million hashes, so the replies gathered here are the likeliest to give something
    // away.
    nowMs = round * 30'000 + 20'000;
    look();
    HttpReply closed = Post("fairness/round", {{"game", "dragon_tiger"}, {"round_id", std::to_string(round)}});
    EXPECT_EQ(closed.json["contributions"].size(), 3u) << "the list is out at the close";
    EXPECT_TRUE(closed.json["result"].is_null()) << closed.body;
    EXPECT_EQ(closed.json.value("seed", "x"), "");

    // The runner draws it a moment later (real time), and only then is it read.
    HttpReply record;
    // Waits up to about 15 s of real time, 300 tries 50 ms apart. The hand-stepped clock stands
    // still meanwhile, so the result appears through the runner's work alone.
    for (int tries = 0; tries < 300; ++tries) {
        record = Post("fairness/round", {{"game", "dragon_tiger"}, {"round_id", std::to_string(round)}});
        if (record.json["result"].is_object())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(record.json["result"].is_object()) << "drawn by the runner";
    const std::string seed = record.json.value("seed", "");
    EXPECT_EQ(record.json.value("delay", std::int64_t{0}), 3'000'000);
    // The test makes the same three million hashes itself, with the salt of an empty window, to
    // have the key whose hex must not appear in a reply.
    Bytes key = Key(Unhex(seed), ListDigest({}), Unhex(record.json.value("digest", "")), 3'000'000);
    // Both card ids are searched for as one piece of text, because a single id is just one of 52
    // and could easily match a card of another round.
    const std::string cards = "\"dragon_card_id\":" + std::to_string(record.json["result"].value("dragon_card_id", 0));
    for (const std::string& body : bodies) {
        EXPECT_EQ(body.find(seed), std::string::npos) << body;
        EXPECT_EQ(body.find(Hex(key)), std::string::npos) << body;
        EXPECT_EQ(body.find(cards + ",\"tiger_card_id\":"
                            + std::to_string(record.json["result"].value("tiger_card_id", 0))),
                  std::string::npos)
            << body;
    }
}

}  // namespace
}  // namespace servertest
