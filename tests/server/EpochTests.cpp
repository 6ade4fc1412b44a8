/*
 * Checks the chain of hashes that ties every round's seed to a head signed in advance. The first
 * test walks a chain by itself; the others run a server with short epochs and compare what it
 * publishes with its stored rounds. The links run one way: hashing a round's seed gives the seed
 * of the round before it, and enough hashing gives the head. A seed can thus be checked against
 * the signed head once it is shown, and a restart must carry on the same chain.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "ServerHarness.h"
#include "games/Epochs.h"
#include "games/Fairness.h"
#include "games/FairnessChain.h"

namespace servertest {
namespace {

using gameserver::Epoch;
using gameserver::Epochs;
using gameserver::Fairness;
using gameserver::FairnessChain;

// Takes and returns raw bytes, 32 of them on the way out, so the result can be hashed again
// directly. Convert with ToHex before comparing it with a stored or published value.
std::string Sha256(const std::string& bytes)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// Derives the Ed25519 public key that belongs to a signing seed, so signatures can be checked
// without asking the server for its key. The seed must be 64 hex digits, because the decoded value
// is used without a check. The result is raw bytes.
std::string PublicKeyOf(const std::string& seedHex)
{
    auto seed = Fairness::FromHex(seedHex, crypto_sign_SEEDBYTES);
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(publicKey, secretKey, reinterpret_cast<const unsigned char*>(seed->data()));
    return std::string(reinterpret_cast<const char*>(publicKey), sizeof publicKey);
}

// A length that is not a multiple of the checkpoint spacing, so the top
// stretch above the last checkpoint is looked up too.
TEST(FairnessChain, EveryLinkIsTheHashOfTheNextAndNoLookupTakesMoreThanACheckpointSpan)
{
    // Two full checkpoint stretches and a partial one of 345 links above them.
    constexpr std::int64_t kLength = 2 * FairnessChain::kCheckpointEvery + 345;
    std::string secret(32, '\0');
    randombytes_buf(secret.data(), secret.size());
    FairnessChain chain(secret, kLength);

    std::string link = secret;  // s_N, walked down by plain hashing
    std::int64_t worst = 0;
    // Goes down from the secret at index kLength to the head at index 0, comparing each lookup
    // with a plain walk. One hash is taken between two indexes and none after index 0, so link is
    // the head when the loop ends.
    for (std::int64_t i = kLength; i >= 0; --i) {
        std::int64_t hashes = -1;
        ASSERT_EQ(chain.Seed(i, &hashes), link) << i;
        worst = std::max(worst, hashes);
        if (i > 0)
            link = Sha256(link);
    }
    EXPECT_EQ(chain.Head(), link);
    // The farthest link lies just above a checkpoint and is reached by hashing down from the next
    // one, which takes one hash less than the spacing.
    EXPECT_EQ(worst, FairnessChain::kCheckpointEvery - 1);
    EXPECT_LE(worst, 10000);
    // Indexes just outside 0 to kLength give an empty string instead of a seed.
    EXPECT_EQ(chain.Seed(-1), "");
    EXPECT_EQ(chain.Seed(kLength + 1), "");
}

// Runs the server with epochs short enough to play one to its end within a test, and holds the
// helpers that read an epoch back and recompute its chain from the stored rounds.
class SignedEpochs : public ServerHarness {
protected:
    static constexpr std::int64_t kRounds = 40;

    // The base SetUp has already had a server running with its own settings. It is stopped and its
    // rows are deleted before the restart, so that the first epoch is made anew with kRounds
    // rounds.
    void SetUp() override
    {
        ServerHarness::SetUp();
        server.reset();
        Forget();
        Restart([](gameserver::ServerConfig& settings) { settings.epochRounds = kRounds; });
    }

    // Rounds and epochs as if the server had never run.
    void Forget() const
    {
        // Rounds go together with epochs: a round left behind would carry a hash from a chain that
        // no longer exists.
        for (const char* table : {"game_rounds", "aviator_periods", "fairness_epochs"})
            ExecSql(std::string("DELETE FROM ") + table);
    }

    // Rebuilds the epoch from the reply alone and checks that its signed text equals the one the
    // server sent. A signature that holds for the returned epoch therefore covers the very fields
    // shown to players. Without a round id the server is expected to answer with the epoch now in
    // use.
    Epoch Published(const std::string& game, const std::string& roundId = "")
    {
        HttpReply reply = Post("fairness/epoch", {{"game", game}, {"round_id", roundId}});
        EXPECT_EQ(reply.json.value("status", ""), "success") << reply.body;
        Epoch epoch;
        epoch.game = reply.json.value("game", "");
        epoch.number = reply.json.value("number", std::int64_t{0});
        epoch.firstRound = reply.json.value("first_round", std::int64_t{0});
        epoch.rounds = reply.json.value("rounds", std::int64_t{0});
        epoch.headHex = reply.json.value("head", "");
        epoch.delay = reply.json.value("delay", std::int64_t{-1});
        epoch.saltRule = reply.json.value("salt_rule", "");
        epoch.publishedAt = reply.json.value("published_at", std::int64_t{0});
        epoch.signatureHex = reply.json.value("signature", "");
        EXPECT_EQ(reply.json.value("signed", ""), epoch.SignedText());
        return epoch;
    }

    // Puts every column of every epoch, the secret included, into one line per epoch in a fixed
    // order. Comparing two such texts shows whether a restart added or altered anything.
    std::string EpochRows() const
    {
        std::string rows;
        for (const std::string& row :
             QueryColumn("SELECT game || '|' || number || '|' || first_round || '|' || rounds || '|' || head || '|' || "
                         "delay || '|' || salt_rule || '|' || published_at || '|' || signature || '|' || secret "
                         "FROM fairness_epochs ORDER BY game, number"))
            rows += row + "\n";
        return rows;
    }

    // Each stored round of the game in `epoch`: its hash is SHA-256 of its
    // seed, and hashing the seed as often as its place in the chain gives
    // the signed head.
    void ExpectRoundsOnTheChain(const std::string& game, const Epoch& epoch)
    {
        // The epoch covers firstRound up to but not including firstRound + rounds; the next epoch
        // begins at that number.
        auto ids = QueryColumn("SELECT round_id FROM game_rounds WHERE game = '" + game + "' AND round_id >= "
                               + std::to_string(epoch.firstRound) + " AND round_id < "
                               + std::to_string(epoch.firstRound + epoch.rounds) + " ORDER BY round_id");
        // With no rows the loop below would check nothing and still pass.
        ASSERT_FALSE(ids.empty());
        for (const std::string& id : ids) {
            auto seed = Fairness::FromHex(
                QueryText("SELECT seed FROM game_rounds WHERE game = '" + game + "' AND round_id = " + id), 32);
            ASSERT_TRUE(seed) << id;
            EXPECT_EQ(Fairness::ToHex(Sha256(*seed)),
                      QueryText("SELECT hash FROM game_rounds WHERE game = '" + game + "' AND round_id = " + id));
            std::string link = *seed;
            // LinkOf gives the round's distance from the head, which is the number of hashes
            // needed to get there.
            for (std::int64_t i = epoch.LinkOf(std::stoll(id)); i > 0; --i)
                link = Sha256(link);
            EXPECT_EQ(Fairness::ToHex(link), epoch.headHex) << game << " round " << id;
        }
    }
};

TEST_F(SignedEpochs, EveryRoundHashesToTheSignedHeadAndARestartContinuesTheChain)
{
    std::string developmentKey = PublicKeyOf(gameserver::kDevelopmentEpochSigningKey);
    for (const char* game : {"dragon_tiger", "fun_target", "aviator"}) {
        Epoch epoch = Published(game);
        EXPECT_EQ(epoch.game, game);
        EXPECT_EQ(epoch.number, 1);
        EXPECT_EQ(epoch.rounds, kRounds);
        EXPECT_TRUE(Epochs::SignatureHolds(epoch, developmentKey)) << game;
        ExpectRoundsOnTheChain(game, epoch);
    }
    Epoch first = Published("dragon_tiger");
    std::string before = EpochRows();
    std::string lastId = QueryText("SELECT MAX(round_id) FROM game_rounds WHERE game = 'dragon_tiger'");
    std::string lastSeed = QueryText("SELECT seed FROM game_rounds WHERE game = 'dragon_tiger' AND round_id = " + lastId);

    // Two rounds later, after a restart: the next round's commitment is the
    // seed of the one before it, from the same epoch.
    Restart([](gameserver::ServerConfig& settings) { settings.epochRounds = kRounds; });
    Advance(60);
    Post("dragon_tiger/round", {});
    // The chain is compared across the restart: this is the first round after the last one stored
    // before it.
    std::string next = std::to_string(std::stoll(lastId) + 1);
    EXPECT_EQ(QueryText("SELECT hash FROM game_rounds WHERE game = 'dragon_tiger' AND round_id = " + next), lastSeed);
    ExpectRoundsOnTheChain("dragon_tiger", first);
    EXPECT_EQ(EpochRows(), before);

    // Past the epoch's end the next one starts where it ended; the first
    // is left as it was published.
    for (int step = 0; step < 4; ++step) {
        // Each step is 10 rounds of 30 seconds. Four steps make 40 rounds, a whole epoch, on top
        // of the two rounds already gone by, so the clock ends up in the second epoch. The request
        // after each step lets the server act on the new time.
        Advance(kRounds / 4 * 30);
        Post("dragon_tiger/round", {});
    }
    std::string firstRow = before.substr(0, before.find('\n'));
    EXPECT_NE(EpochRows().find(firstRow), std::string::npos);
    Epoch second = Published("dragon_tiger");
    EXPECT_EQ(second.number, 2);
    EXPECT_EQ(second.firstRound, first.firstRound + first.rounds);
    EXPECT_TRUE(Epochs::SignatureHolds(second, developmentKey));
    ExpectRoundsOnTheChain("dragon_tiger", second);
    // Asking by round number must still find the finished epoch, as players may check old rounds
    // after a new one has begun.
    Epoch looked = Published("dragon_tiger", std::to_string(first.firstRound));
    EXPECT_EQ(looked.signatureHex, first.signatureHex);
}

TEST_F(SignedEpochs, AnyChangeToAPublishedEpochBreaksItsSignature)
{
    Epoch epoch = Published("fun_target");
    std::string key = PublicKeyOf(gameserver::kDevelopmentEpochSigningKey);
    ASSERT_TRUE(Epochs::SignatureHolds(epoch, key));
    std::string otherKey = PublicKeyOf(std::string(64, '7'));
    EXPECT_FALSE(Epochs::SignatureHolds(epoch, otherKey));

    auto flipped = [](std::string hex) {
        // Swaps one digit for another valid one, so the value still decodes and only the signature
        // check can reject it.
        hex[5] = hex[5] == '0' ? '1' : '0';
        return hex;
    };
    // Each entry alters one thing in a copy of the genuine epoch. The last cuts the signature to
    // 64 hex digits, half of the 64 bytes an Ed25519 signature has.
    std::vector<std::pair<const char*, std::function<void(Epoch&)>>> tampers = {
        {"head", [&](Epoch& e) { e.headHex = flipped(e.headHex); }},
        {"first round", [](Epoch& e) { e.firstRound += 1; }},
        {"length", [](Epoch& e) { e.rounds += 1; }},
        {"game", [](Epoch& e) { e.game = "dragon_tiger"; }},
        {"delay", [](Epoch& e) { e.delay += 1; }},
        {"signature", [&](Epoch& e) { e.signatureHex = flipped(e.signatureHex); }},
        {"short signature", [](Epoch& e) { e.signatureHex.resize(64); }},
    };
    for (auto& [what, tamper] : tampers) {
        Epoch changed = epoch;
        tamper(changed);
        EXPECT_FALSE(Epochs::SignatureHolds(changed, key)) << what;
    }

    HttpReply unknown = Post("fairness/epoch", {{"game", "rummy"}});
    EXPECT_EQ(unknown.json.value("status", ""), "error");
    // Round 12 is a well-formed number far below the first epoch, so it gets a different message
    // from the text in the next request, which is not a number.
    HttpReply none = Post("fairness/epoch", {{"game", "fun_target"}, {"round_id", "12"}});
    EXPECT_EQ(none.json.value("message", ""), "No signed epoch covers this round");
    HttpReply bad = Post("fairness/epoch", {{"game", "fun_target"}, {"round_id", "12; DROP"}});
    EXPECT_EQ(bad.json.value("message", ""), "Invalid round id");
}

TEST_F(SignedEpochs, TheRoundRecordShowsNoSeedOrResultBeforeTheDrawAndTheVerifyPageIsServed)
{
    Advance(15);  // into the next round's betting
    Post("dragon_tiger/round", {});
    std::string current = QueryText("SELECT MAX(round_id) FROM game_rounds WHERE game = 'dragon_tiger'");
    std::string drawn = QueryText("SELECT MAX(round_id) FROM game_rounds WHERE game = 'dragon_tiger' AND result IS NOT NULL");
    // The test needs an open round and a drawn one at the same time; if both were the same, the
    // checks on the hidden seed would mean nothing.
    ASSERT_NE(current, drawn) << "the current round is still open";
    HttpReply open = Post("fairness/round", {{"game", "dragon_tiger"}, {"round_id", current}});
    ASSERT_EQ(open.json.value("status", ""), "success") << open.body;
    EXPECT_EQ(open.json.value("seed", "?"), "");
    EXPECT_TRUE(open.json["result"].is_null()) << open.body;
    // The commitment is public from the start of the round, while the seed and result stay back
    // until the draw.
    EXPECT_EQ(open.json.value("hash", ""),
              QueryText("SELECT hash FROM game_rounds WHERE game = 'dragon_tiger' AND round_id = " + current));

    HttpReply past = Post("fairness/round", {{"game", "dragon_tiger"}, {"round_id", drawn}});
    EXPECT_EQ(past.json.value("seed", ""),
              QueryText("SELECT seed FROM game_rounds WHERE game = 'dragon_tiger' AND round_id = " + drawn));
    EXPECT_TRUE(past.json["result"].contains("dragon_card_id")) << past.body;
    // Number 7 is a valid id without a stored round, "x" is no id at all, and the two get
    // different answers.
    EXPECT_EQ(Post("fairness/round", {{"game", "dragon_tiger"}, {"round_id", "7"}}).json.value("message", ""),
              "No such round");
    EXPECT_EQ(Post("fairness/round", {{"game", "dragon_tiger"}, {"round_id", "x"}}).json.value("message", ""),
              "Invalid round id");

    HttpReply page = Get("verify");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.contentType.find("text/html"), std::string::npos);
    // The page must carry the public key itself, so that a visitor can check an epoch's signature
    // there.
    EXPECT_NE(page.body.find(Fairness::ToHex(PublicKeyOf(gameserver::kDevelopmentEpochSigningKey))), std::string::npos);
    EXPECT_NE(page.body.find("HMAC-SHA256(key = seed"), std::string::npos);
}

TEST_F(SignedEpochs, OutsideDevelopmentModeTheKeyIsAnOwnerOnlyFileAndTheDevelopmentKeyIsRefused)
{
    server.reset();
    Forget();
    // The epochs were cleared first, so the ones served next are signed with the key this start
    // uses and not left over from development mode.
    Restart([](gameserver::ServerConfig& settings) { settings.developmentMode = false; });
    ASSERT_TRUE(server.has_value());
    std::filesystem::path keyFile = dataDir / "epoch-signing.key";
    struct stat info {};
    ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);
    // Read and write for the owner and nothing for group or others. The mask drops the file type
    // bits, which st_mode holds as well.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string seedHex;
    std::ifstream(keyFile) >> seedHex;
    HttpReply reply = Post("fairness/epoch", {{"game", "dragon_tiger"}});
    ASSERT_EQ(reply.json.value("status", ""), "success") << reply.body;
    // Deriving the public key from the file's content shows that the published key really belongs
    // to the seed stored there.
    EXPECT_EQ(reply.json.value("public_key", ""), Fairness::ToHex(PublicKeyOf(seedHex)));
    EXPECT_NE(reply.json.value("public_key", ""), Fairness::ToHex(PublicKeyOf(gameserver::kDevelopmentEpochSigningKey)));

    server.reset();
    gameserver::ServerConfig inline_key = config;
    inline_key.developmentMode = false;
    // With development mode off, a signing key written into the config must keep the server from
    // starting.
    inline_key.epochSigningKey = std::string(64, '1');
    EXPECT_FALSE(gameserver::EmbeddedServer::Start(inline_key).has_value());
}

}  // namespace
}  // namespace servertest
