#include "games/Epochs.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "base/ServerContext.h"
#include "db/Database.h"
#include "games/Fairness.h"
#include "games/FairnessChain.h"

namespace gameserver {

namespace {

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
std::map<std::string, std::shared_ptr<const FairnessChain>>& Chains()
{
    static std::map<std::string, std::shared_ptr<const FairnessChain>> chains;
    return chains;
}
constexpr std::size_t kChainsKept = 16;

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
    auto chain = std::make_shared<const FairnessChain>(secret, epoch.rounds);
    std::lock_guard lock(chainsMutex);
    if (Chains().size() >= kChainsKept)
        Chains().clear();
    return Chains().emplace(key, chain).first->second;
}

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

}  // namespace

std::string Epoch::SignedText() const
{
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
        if (!config.developmentMode && config.epochSigningKey != kDevelopmentEpochSigningKey) {
            error = "fairness.signing_key is for development mode; set fairness.signing_key_file";
            return false;
        }
        std::string path = config.epochSigningKeyFile.empty() ? config.dataDir + "/epoch-signing.key"
                                                              : config.epochSigningKeyFile;
        seed = ReadKeyFile(path, error);
        if (!seed && error.empty())
            seed = MakeKeyFile(path, error);
    }
    if (!seed)
        return false;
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

    Epoch epoch;
    auto covering = Covering(database, game, roundId, epoch);
    if (covering == Statement::Result::Error)
        return std::nullopt;
    if (covering == Statement::Result::Done) {
        Epoch latest;
        auto found = Latest(database, game, latest);
        if (found == Statement::Result::Error)
            return std::nullopt;
        // A round older than the latest epoch that none covers (another
        // instance started the epoch past it) keeps a seed of its own.
        if (found == Statement::Result::Row && roundId < latest.firstRound + latest.rounds)
            return Fairness::NewSeed(server.config, game, roundId);

        std::string secret(Fairness::kSeedBytes, '\0');
        randombytes_buf(secret.data(), secret.size());
        Epoch made;
        made.game = std::string(game);
        made.number = found == Statement::Result::Row ? latest.number + 1 : 1;
        made.firstRound = roundId;
        made.rounds = server.config.epochRounds > 0 ? server.config.epochRounds : 1;
        auto chain = std::make_shared<const FairnessChain>(secret, made.rounds);
        made.headHex = Fairness::ToHex(chain->Head());
        made.delay = 0;
        made.saltRule = kSaltRule;
        made.publishedAt = server.NowMilliseconds();
        made.publicKeyHex = PublicKeyHex(server.epochSigningKey);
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
            return std::nullopt;
        // Whoever inserted first made the epoch; it may not cover this round.
        covering = Covering(database, game, roundId, epoch);
        if (covering == Statement::Result::Error)
            return std::nullopt;
        if (covering == Statement::Result::Done)
            return Fairness::NewSeed(server.config, game, roundId);
        if (epoch.number == made.number && epoch.headHex == made.headHex)
            Keep(epoch, std::move(chain));
    }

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

}  // namespace gameserver
