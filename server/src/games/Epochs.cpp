/*
 * Publishes signed stretches of rounds whose seeds come from one secret chain, and settles the
 * salt that goes with them. SeedFor serves a new round: it publishes the next epoch if its salt
 * window is opening, then takes the round's link from the covering epoch's chain. KeyRuleFor
 * serves a round's close and fixes the epoch's salt once the window's rounds are closed.
 * LoadSigningKey and ChooseDelay must fill the ServerContext first, as Publish signs with that key
 * and stores that delay. Instances agree through the database, where the first insert of an epoch
 * number wins.
 */
#include "games/Epochs.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "base/ServerContext.h"
#include "db/Database.h"
#include "games/Contributions.h"
#include "games/Fairness.h"
#include "games/FairnessChain.h"

namespace gameserver {

namespace {

// Fill reads these columns by position, so both must change together. The secret is left out, so
// an Epoch never carries it; SeedFor fetches it with a query of its own.
constexpr const char* kColumns =
    "SELECT game, number, first_round, rounds, head, delay, salt_rule, published_at, public_key, signature "
    "FROM fairness_epochs ";

void Fill(const Statement& row, Epoch& epoch)
{
    epoch.game = row.Text(0);
    epoch.number = row.Int(1);
    epoch.firstRound = row.Int(2);
    epoch.rounds = row.Int(3);
    epoch.headHex = row.Text(4);
    epoch.delay = row.Int(5);
    epoch.saltRule = row.Text(6);
    epoch.publishedAt = row.Int(7);
    epoch.publicKeyHex = row.Text(8);
    epoch.signatureHex = row.Text(9);
}

// Chains rebuilt from their secrets, by game, number and head; a process
// holds few epochs at a time.
std::mutex chainsMutex;
// Callers must hold chainsMutex, for lookups as well as for changes.
std::map<std::string, std::shared_ptr<const FairnessChain>>& Chains()
{
    static std::map<std::string, std::shared_ptr<const FairnessChain>> chains;
    return chains;
}
// At this size the whole map is emptied before the next chain goes in. A thread still using a
// dropped chain keeps it alive through its shared_ptr.
constexpr std::size_t kChainsKept = 16;

// The head tells apart chains that two instances made for the same number, so one that lost the
// insert cannot stand in for the stored one.
std::string ChainKey(const Epoch& epoch)
{
    return epoch.game + ":" + std::to_string(epoch.number) + ":" + epoch.headHex;
}

void Keep(const Epoch& epoch, std::shared_ptr<const FairnessChain> chain)
{
    std::lock_guard lock(chainsMutex);
    if (Chains().size() >= kChainsKept)
        Chains().clear();
    Chains().emplace(ChainKey(epoch), std::move(chain));
}

// The chain of a stored epoch, rebuilt from its secret when not kept.
std::shared_ptr<const FairnessChain> ChainOf(const Epoch& epoch, const std::string& secret)
{
    std::string key = ChainKey(epoch);
    {
        std::lock_guard lock(chainsMutex);
        auto found = Chains().find(key);
        if (found != Chains().end())
            return found->second;
    }
    // Built with the lock released, so other lookups do not wait for it. Two threads may build the
    // same chain at once; emplace then keeps the entry already there and returns that one.
    auto chain = std::make_shared<const FairnessChain>(secret, epoch.rounds);
    std::lock_guard lock(chainsMutex);
    if (Chains().size() >= kChainsKept)
        Chains().clear();
    return Chains().emplace(key, chain).first->second;
}

// Failure has two forms, which LoadSigningKey tells apart: with `error` untouched the file could
// not be opened, with `error` set it was opened but holds no valid key.
std::optional<std::string> ReadKeyFile(const std::string& path, std::string& error)
{
    std::ifstream file(path);
    if (!file)
        return std::nullopt;
    std::string text;
    file >> text;
    auto seed = Fairness::FromHex(text, crypto_sign_SEEDBYTES);
    if (!seed)
        error = path + ": the epoch signing key must be 64 hexadecimal digits";
    return seed;
}

// A new random key seed, written owner-only to a file that must not exist.
std::optional<std::string> MakeKeyFile(const std::string& path, std::string& error)
{
    std::string seed(crypto_sign_SEEDBYTES, '\0');
    randombytes_buf(seed.data(), seed.size());
    std::string text = Fairness::ToHex(seed) + "\n";
    // O_EXCL makes this fail when the path exists, even if ReadKeyFile merely lacked the right to
    // open it, so an existing key is never overwritten. The mode applies from the moment the file
    // is created.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0)
        written = (::fsync(fd) == 0) && written;
    if (fd >= 0)
        ::close(fd);
    sodium_memzero(text.data(), text.size());
    if (!written) {
        error = path + ": cannot write the epoch signing key";
        return std::nullopt;
    }
    return seed;
}

// A game's usual round length, which turns the salt window into rounds.
std::int64_t NominalRoundMs(std::string_view game)
{
    return game == "fun_target" ? 60'000 : 30'000;
}

std::int64_t SaltRounds(const ServerContext& server, std::string_view game)
{
    // Rounds up, so that the rounds span at least the window at their nominal length. For 100
    // seconds that is (100000 + 29999) / 30000 = 4 rounds, and for fun_target (100000 + 59999) /
    // 60000 = 2. A window of zero gives 0.
    std::int64_t windowMs = std::max<std::int64_t>(0, server.config.saltWindowSeconds) * 1000;
    return (windowMs + NominalRoundMs(game) - 1) / NominalRoundMs(game);
}

std::string SaltRuleOf(std::int64_t firstRound, std::int64_t saltRounds)
{
    // The window ends just before the epoch: first round 104 with 4 salt rounds gives
    // "contributions:100-103". With no salt rounds the text is "contributions:none", which
    // SaltFirst and SaltLast read as an empty range.
    if (saltRounds <= 0)
        return std::string(Epochs::kSaltRule) + "none";
    return std::string(Epochs::kSaltRule) + std::to_string(firstRound - saltRounds) + "-"
         + std::to_string(firstRound - 1);
}

// Makes and publishes epoch `number` of `game` from `firstRound`, unless
// another instance made that number first; false on trouble.
bool Publish(const ServerContext& server, Database& database, std::string_view game, std::int64_t number,
             std::int64_t firstRound, std::int64_t saltRounds)
{
    std::string secret(Fairness::kSeedBytes, '\0');
    randombytes_buf(secret.data(), secret.size());
    Epoch made;
    made.game = std::string(game);
    made.number = number;
    made.firstRound = firstRound;
    made.rounds = server.config.epochRounds > 0 ? server.config.epochRounds : 1;
    auto chain = std::make_shared<const FairnessChain>(secret, made.rounds);
    made.headHex = Fairness::ToHex(chain->Head());
    made.delay = server.fairnessDelay;
    made.saltRule = SaltRuleOf(firstRound, saltRounds);
    made.publishedAt = server.NowMilliseconds();
    made.publicKeyHex = Epochs::PublicKeyHex(server.epochSigningKey);
    // The signed fields must have their final values by now, publishedAt included, or the
    // signature would not match the stored row.
    std::string text = made.SignedText();
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         reinterpret_cast<const unsigned char*>(server.epochSigningKey.data()));
    made.signatureHex = Fairness::ToHex(signature);
    Statement insert = database.Prepare(
        "INSERT INTO fairness_epochs(game, number, first_round, rounds, head, delay, salt_rule, published_at, "
        "public_key, signature, secret) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) "
        "ON CONFLICT(game, number) DO NOTHING");
    insert.Bind(1, game).Bind(2, made.number).Bind(3, made.firstRound).Bind(4, made.rounds);
    insert.Bind(5, made.headHex).Bind(6, made.delay).Bind(7, made.saltRule).Bind(8, made.publishedAt);
    insert.Bind(9, made.publicKeyHex).Bind(10, made.signatureHex).Bind(11, Fairness::ToHex(secret));
    sodium_memzero(secret.data(), secret.size());
    if (!insert.Run())
        return false;
    // Reads back the row that won. If another instance took the number first, its head differs and
    // the chain made here is dropped; the call still succeeds, because an epoch with that number
    // exists either way.
    Epoch stored;
    Statement query = database.Prepare(std::string(kColumns) + "WHERE game = ?1 AND number = ?2");
    query.Bind(1, game).Bind(2, number);
    if (query.Step() != Statement::Result::Row)
        return false;
    Fill(query, stored);
    if (stored.headHex == made.headHex)
        Keep(stored, std::move(chain));
    return true;
}

std::optional<std::int64_t> RangeEnd(std::string_view text, std::size_t from, std::size_t to)
{
    std::int64_t value = 0;
    auto [end, failure] = std::from_chars(text.data() + from, text.data() + to, value);
    if (failure != std::errc() || end != text.data() + to)
        return std::nullopt;
    return value;
}

}  // namespace

std::int64_t Epoch::SaltFirst() const
{
    std::string_view rule = saltRule;
    std::string_view prefix = Epochs::kSaltRule;
    // The search starts one character past the prefix, so that a minus sign is not taken for the
    // separator: "contributions:-3-0" splits at the second dash into -3 and 0. Without a range the
    // result is firstRound, which with SaltLast's firstRound - 1 makes an empty window.
    std::size_t dash = rule.find('-', prefix.size() + 1);
    if (rule.substr(0, prefix.size()) != prefix || dash == std::string_view::npos)
        return firstRound;
    return RangeEnd(rule, prefix.size(), dash).value_or(firstRound);
}

std::int64_t Epoch::SaltLast() const
{
    std::string_view rule = saltRule;
    std::string_view prefix = Epochs::kSaltRule;
    std::size_t dash = rule.find('-', prefix.size() + 1);
    if (rule.substr(0, prefix.size()) != prefix || dash == std::string_view::npos)
        return firstRound - 1;
    return RangeEnd(rule, dash + 1, rule.size()).value_or(firstRound - 1);
}

std::string Epoch::SignedText() const
{
    // A stored signature is checked against this text rebuilt from the row, so changing a label,
    // the order or a line break would invalidate epochs already published. The public key is not
    // part of the text.
    std::ostringstream text;
    text << "epoch\n"
         << "game=" << game << "\n"
         << "number=" << number << "\n"
         << "first_round=" << firstRound << "\n"
         << "rounds=" << rounds << "\n"
         << "head=" << headHex << "\n"
         << "delay=" << delay << "\n"
         << "salt=" << saltRule << "\n"
         << "published_at=" << publishedAt << "\n";
    return text.str();
}

bool Epochs::LoadSigningKey(ServerContext& server, std::string& error)
{
    const ServerConfig& config = server.config;
    std::optional<std::string> seed;
    if (config.developmentMode && config.epochSigningKeyFile.empty()) {
        seed = Fairness::FromHex(config.epochSigningKey, crypto_sign_SEEDBYTES);
        if (!seed)
            error = "fairness.signing_key must be 64 hexadecimal digits";
    } else {
        // Outside development mode a signing_key that differs from the built-in default is
        // refused, not silently ignored. The key then comes from a file, by default one in
        // dataDir.
        if (!config.developmentMode && config.epochSigningKey != kDevelopmentEpochSigningKey) {
            error = "fairness.signing_key is for development mode; set fairness.signing_key_file";
            return false;
        }
        std::string path = config.epochSigningKeyFile.empty() ? config.dataDir + "/epoch-signing.key"
                                                              : config.epochSigningKeyFile;
        seed = ReadKeyFile(path, error);
        // A key is made only when the file could not be opened; a file with a malformed key is an
        // error and stays as it is. This relies on `error` being empty when the function is
        // called.
        if (!seed && error.empty())
            seed = MakeKeyFile(path, error);
    }
    if (!seed)
        return false;
    // The pair follows from the seed alone, so the seed is all the file has to hold. The public
    // half is dropped here because the secret key contains it.
    std::string publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    server.epochSigningKey.assign(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                             reinterpret_cast<unsigned char*>(server.epochSigningKey.data()),
                             reinterpret_cast<const unsigned char*>(seed->data()));
    sodium_memzero(seed->data(), seed->size());
    return true;
}

std::string Epochs::PublicKeyHex(std::string_view secretKey)
{
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    // The secret key's second half is its public key.
    return Fairness::ToHex(secretKey.substr(crypto_sign_SECRETKEYBYTES - crypto_sign_PUBLICKEYBYTES));
}

bool Epochs::SignatureHolds(const Epoch& epoch, std::string_view publicKey)
{
    // The check uses the key passed in, not the epoch's own publicKeyHex. A signature that is not
    // hex or has the wrong length counts as not holding.
    auto signature = Fairness::FromHex(epoch.signatureHex, crypto_sign_BYTES);
    if (!signature || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    std::string text = epoch.SignedText();
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                       reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                       reinterpret_cast<const unsigned char*>(publicKey.data()))
        == 0;
}

Statement::Result Epochs::Covering(Database& database, std::string_view game, std::int64_t roundId, Epoch& epoch)
{
    // The range is half open: first_round 14 with 100 rounds covers 14 to 113. `epoch` is written
    // only when a row is found.
    Statement query = database.Prepare(std::string(kColumns)
                                       + "WHERE game = ?1 AND first_round <= ?2 AND first_round + rounds > ?2 "
                                         "ORDER BY number DESC LIMIT 1");
    query.Bind(1, game).Bind(2, roundId);
    auto result = query.Step();
    if (result == Statement::Result::Row)
        Fill(query, epoch);
    return result;
}

Statement::Result Epochs::Latest(Database& database, std::string_view game, Epoch& epoch)
{
    Statement query = database.Prepare(std::string(kColumns) + "WHERE game = ?1 ORDER BY number DESC LIMIT 1");
    query.Bind(1, game);
    auto result = query.Step();
    if (result == Statement::Result::Row)
        Fill(query, epoch);
    return result;
}

std::optional<std::string> Epochs::SeedFor(const ServerContext& server, Database& database, std::string_view game,
                                           std::int64_t roundId)
{
    if (!server.config.developmentSeed.empty() || server.epochSigningKey.empty())
        return Fairness::NewSeed(server.config, game, roundId);

    // The next epoch is published as its salt window opens: S rounds before
    // its first round, or S rounds from now when no epoch runs.
    std::int64_t saltRounds = SaltRounds(server, game);
    Epoch latest;
    // With S = 4 and 100 rounds per epoch, round 10 finds no epoch and publishes number 1 from
    // round 14. Round 110 (14 + 100 - 4) publishes number 2 from 114. Rounds 111 to 113 then
    // compare with number 2, whose threshold is 210, and publish nothing.
    auto found = Latest(database, game, latest);
    if (found == Statement::Result::Error)
        return std::nullopt;
    if (found == Statement::Result::Done) {
        if (!Publish(server, database, game, 1, roundId + saltRounds, saltRounds))
            return std::nullopt;
    } else if (roundId >= latest.firstRound + latest.rounds - saltRounds) {
        std::int64_t next = latest.firstRound + latest.rounds;
        // After a long gap the old end has passed. If it was 114 and round 300 is made now, the
        // next epoch starts at 304, which leaves rounds 300 to 303 for its salt.
        if (next <= roundId)
            next = roundId + saltRounds;
        if (!Publish(server, database, game, latest.number + 1, next, saltRounds))
            return std::nullopt;
    }

    // Looked up afresh, because the latest epoch may not have started yet and Publish may have
    // left another instance's row in place.
    Epoch epoch;
    auto covering = Covering(database, game, roundId, epoch);
    if (covering == Statement::Result::Error)
        return std::nullopt;
    // A round no epoch covers (before the first one starts, or older than
    // one another instance started past it) keeps a seed of its own.
    if (covering == Statement::Result::Done)
        return Fairness::NewSeed(server.config, game, roundId);

    Statement query = database.Prepare("SELECT secret FROM fairness_epochs WHERE game = ?1 AND number = ?2");
    query.Bind(1, game).Bind(2, epoch.number);
    if (query.Step() != Statement::Result::Row)
        return std::nullopt;
    auto secret = Fairness::FromHex(query.Text(0), Fairness::kSeedBytes);
    if (!secret)
        return std::nullopt;
    auto chain = ChainOf(epoch, *secret);
    sodium_memzero(secret->data(), secret->size());
    return chain->Seed(epoch.LinkOf(roundId));
}

bool Epochs::ChooseDelay(ServerContext& server, std::string& error)
{
    const ServerConfig& config = server.config;
    // The lower bound equals Contributions::kWindowMs, so the time aimed at for one key is longer
    // than the window in which seeds are taken.
    if (config.fairnessDelayMs <= 2000 || config.fairnessDelayMs > 3500) {
        error = "fairness.delay_ms must be above 2000 and at most 3500";
        return false;
    }
    if (config.fairnessDelayIterations != 0 && !config.developmentMode) {
        error = "fairness.delay_iterations is for development mode; the delay is measured otherwise";
        return false;
    }
    if (config.fairnessDelayIterations < 0) {
        error = "fairness.delay_iterations must be positive (or 0: measured)";
        return false;
    }
    if (config.saltWindowSeconds < 0 || (config.saltWindowSeconds == 0 && !config.developmentMode)) {
        error = "fairness.salt_window_seconds must be positive (0 only in development mode)";
        return false;
    }
    // A development seed wins over a configured count. KeyRuleFor returns the same 1 for it, so
    // the two must change together.
    if (!config.developmentSeed.empty())
        server.fairnessDelay = 1;
    else if (config.fairnessDelayIterations > 0)
        server.fairnessDelay = config.fairnessDelayIterations;
    else
        server.fairnessDelay = Fairness::MeasureDelay(config.fairnessDelayMs);
    return true;
}

std::string Epochs::DevelopmentSaltHex()
{
    return Fairness::ToHex(Fairness::ListDigest({}));
}

Statement::Result Epochs::Salt(Database& database, const Epoch& epoch, std::string& saltHex,
                               std::string& contributions)
{
    Statement query = database.Prepare("SELECT salt, contributions FROM fairness_salts WHERE game = ?1 AND number = ?2");
    query.Bind(1, epoch.game).Bind(2, epoch.number);
    auto step = query.Step();
    if (step == Statement::Result::Row) {
        saltHex = query.Text(0);
        contributions = query.Text(1);
    }
    return step;
}

std::optional<KeyRule> Epochs::KeyRuleFor(const ServerContext& server, Database& database, std::string_view game,
                                          std::int64_t roundId)
{
    if (!server.config.developmentSeed.empty())
        return KeyRule{true, DevelopmentSaltHex(), 1};
    Epoch epoch;
    auto covering = Covering(database, game, roundId, epoch);
    if (covering == Statement::Result::Error)
        return std::nullopt;
    // Such a round is ready at once, with an empty salt. Covered rounds below use epoch.delay
    // instead, the signed value, which stays the same when a restart measures a different
    // server.fairnessDelay.
    if (covering == Statement::Result::Done)
        return KeyRule{true, std::string(), server.fairnessDelay};

    // An epoch signed before salts were drawn names none.
    if (epoch.saltRule.rfind(kSaltRule, 0) != 0)
        return KeyRule{true, std::string(), epoch.delay};
    std::string saltHex, list;
    auto fixed = Salt(database, epoch, saltHex, list);
    if (fixed == Statement::Result::Error)
        return std::nullopt;
    if (fixed == Statement::Result::Row)
        return KeyRule{true, saltHex, epoch.delay};
    // The window is over once a round after it is made and every round in
    // it has closed with its list fixed.
    std::int64_t first = epoch.SaltFirst(), last = epoch.SaltLast();
    // The first sum counts window rounds whose list is still open, the second the rounds past the
    // window. For a window of 100 to 103 the salt waits while one of those rounds has a null
    // digest or no round from 104 on exists. COALESCE turns the null that SUM gives over no rows
    // into 0.
    Statement open = database.Prepare(
        "SELECT COALESCE(SUM(CASE WHEN round_id <= ?3 AND digest IS NULL THEN 1 ELSE 0 END), 0), "
        "COALESCE(SUM(CASE WHEN round_id > ?3 THEN 1 ELSE 0 END), 0) FROM game_rounds "
        "WHERE game = ?1 AND round_id >= ?2");
    open.Bind(1, game).Bind(2, first).Bind(3, last);
    if (open.Step() != Statement::Result::Row)
        return std::nullopt;
    if (open.Int(0) > 0 || open.Int(1) == 0)
        return KeyRule{false, std::string(), epoch.delay};
    // With the digests set, Add takes no more seeds for these rounds, so instances that get here
    // together compute the same salt. An empty window gives the digest of an empty list, not an
    // empty salt.
    auto counted = Contributions::Counted(database, game, first, last);
    if (!counted)
        return std::nullopt;
    Reply::Json texts = *counted;
    Statement insert = database.Prepare(
        "INSERT INTO fairness_salts(game, number, salt, contributions, fixed_at) VALUES(?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(game, number) DO NOTHING");
    insert.Bind(1, game).Bind(2, epoch.number).Bind(3, Fairness::ToHex(Fairness::ListDigest(*counted)));
    insert.Bind(4, texts.dump()).Bind(5, server.NowMilliseconds());
    // Returns what the table holds after the insert, be it this row or another instance's, so that
    // the epoch has one salt.
    if (!insert.Run() || Salt(database, epoch, saltHex, list) != Statement::Result::Row)
        return std::nullopt;
    return KeyRule{true, saltHex, epoch.delay};
}

}  // namespace gameserver
