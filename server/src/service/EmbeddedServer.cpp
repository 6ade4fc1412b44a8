#include "gameserver/EmbeddedServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "db/ConnectionPool.h"
#include "db/Database.h"
#include "wallet/Ledger.h"
#include "wallet/Money.h"
#include "lobby/PictureSet.h"
#include "accounts/Players.h"
#include "accounts/SmsSender.h"
#include "base/PrivateFiles.h"
#include "service/BackgroundServices.h"
#include "service/Router.h"
#include "db/Schema.h"
#include "base/Secrets.h"
#include "base/ServerContext.h"

namespace gameserver {

namespace {

// The client encodes the credential's ISO-8859-1 bytes; text that has no such
// form is compared as its UTF-8 bytes.
std::string Latin1OrUtf8(const std::string& text)
{
    std::string latin1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            latin1.push_back(static_cast<char>(c));
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
            auto next = static_cast<unsigned char>(text[++i]);
            latin1.push_back(static_cast<char>(((c & 0x03) << 6) | (next & 0x3F)));
        } else {
            return text;
        }
    }
    return latin1;
}

std::string HostForAddress(const std::string& host)
{
    if (host == "0.0.0.0" || host.empty())
        return "127.0.0.1";
    if (host == "::")
        return "[::1]";
    if (host.find(':') != std::string::npos)
        return "[" + host + "]";
    return host;
}

// The development player, created once with the configured balance.
bool SeedDemoPlayer(ServerContext& server, Database& database, std::string& error)
{
    const ServerConfig& config = server.config;
    Player existing;
    if (Players::ByPhone(database, config.demoPhone, existing) == Statement::Result::Row)
        return true;
    auto hash = Secrets::HashPassword(config.demoPassword, config.passwordOpsLimit, config.passwordMemLimit);
    // Looked up inside the transaction: instances starting together on one
    // database would otherwise both create the player.
    Transaction transaction(database);
    if (transaction.Began() && Players::ByPhone(database, config.demoPhone, existing) == Statement::Result::Row)
        return true;
    std::int64_t now = server.Now();
    std::int64_t hundredths = config.demoChips * Money::kHundredthsPerChip;
    std::int64_t id = hash && transaction.Began() ? Players::Create(database, config.demoPhone, "Demo Player", *hash, 0, now) : 0;
    if (id == 0) {
        error = "cannot create the demo player: " + database.LastError();
        return false;
    }
    Statement credit = database.Prepare("UPDATE users SET wallet = ?2 WHERE id = ?1");
    credit.Bind(1, id).Bind(2, hundredths);
    if (!credit.Run() || !Ledger::Record(database, id, "wallet", hundredths, hundredths, "demo balance", now)
        || !transaction.Commit()) {
        error = "cannot credit the demo player: " + database.LastError();
        return false;
    }
    return true;
}

// cpp-httplib listens with a backlog of 5: a burst of new connections beyond
// that waits for the client's SYN to be retransmitted, a second or more.
// Listening again on the bound socket widens the queue.
class HttpServer : public httplib::Server {
public:
    void WidenBacklog(int backlog) { ::listen(svr_sock_.load(), backlog); }
};

}  // namespace

class EmbeddedServer::Impl {
public:
    explicit Impl(const ServerConfig& config) : server(config) {}

    bool Start();
    void Stop();

    ServerContext server;
    std::unique_ptr<ConnectionPool> pool;
    std::optional<PictureSet> pictures;
    std::vector<std::unique_ptr<BackgroundService>> services;
    HttpServer http;
    std::thread listener;
    std::uint16_t port = 0;
};

bool EmbeddedServer::Impl::Start()
{
    ServerConfig& config = server.config;
    Console& console = server.console;
    if (!Secrets::Initialise()) {
        console.Error("the crypto library cannot start");
        return false;
    }
    auto digits = [](const std::string& text) {
        return text.size() == 10 && text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (config.threads < 1 || config.loginCredential.empty()) {
        console.Error("invalid settings: threads must be at least 1 and the login credential non-empty");
        return false;
    }
    if (config.developmentMode && (!digits(config.demoPhone) || config.demoPassword.size() < 6 || config.demoChips < 0
                                   || config.demoChips > Money::kMaxWholeChips)) {
        console.Error("invalid demo player: a 10-digit phone, a password of 6 or more characters, a sane balance");
        return false;
    }
    if (!config.developmentMode && (!config.requireToken || !config.requireOtp || config.otpInReply)) {
        console.Error("require_token = false, require_otp = false and otp_in_reply = true are for development mode only");
        return false;
    }
    if (!config.developmentMode && config.smsGatewayAddress.empty())
        console.Warn("no SMS gateway is configured (sms.gateway_address); players cannot receive codes");
    server.sms = SmsSender::For(config, console);
    auto dummy = Secrets::HashPassword(Secrets::NewToken(), config.passwordOpsLimit, config.passwordMemLimit);
    if (!dummy) {
        console.Error("cannot compute a password hash with these settings");
        return false;
    }
    server.dummyPasswordHash = std::move(*dummy);
    if (!config.developmentMode && config.loginCredential == kDevelopmentLoginCredential)
        console.Warn("the login credential is the development default; set login_credential for a real deployment");
    server.credentialBytes = Latin1OrUtf8(config.loginCredential);

    std::string databasePath = config.DatabaseTarget();
    bool postgres = !config.databaseUrl.empty();
    std::string error;
    if (!PrivateFiles::PrepareFolder(config.dataDir, postgres ? std::string() : databasePath, error)) {
        console.Error(error);
        return false;
    }
    {
        auto setup = Database::Open(databasePath, error);
        if (!postgres)
            PrivateFiles::TightenDatabase(databasePath);
        if (!setup || !Schema::Migrate(*setup, server.Now(), error)
            || (config.developmentMode && !SeedDemoPlayer(server, *setup, error))) {
            console.Error(error);
            return false;
        }
        // A database that served in development mode keeps its demo player.
        Player demo;
        if (!config.developmentMode && Players::ByPhone(*setup, config.demoPhone, demo) == Statement::Result::Row
            && Secrets::VerifyPassword(demo.passwordHash, config.demoPassword))
            console.Warn("the demo player " + config.demoPhone
                         + " still has the development password; delete the account or change its password");
    }
    pictures = PictureSet::Prepare(std::filesystem::path(config.dataDir) / "images", error);
    pool = pictures ? ConnectionPool::Open(databasePath, config.threads, error) : nullptr;
    if (!pool) {
        console.Error(error);
        return false;
    }
    services = BackgroundServices::Start(server, databasePath, error);
    if (!error.empty()) {
        console.Error(error);
        return false;
    }

    int threads = config.threads;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    http.set_payload_max_length(config.maxBodyBytes);
    http.set_keep_alive_max_count(config.keepAliveMaxCount);
    http.set_keep_alive_timeout(config.keepAliveTimeoutSeconds);
    http.set_read_timeout(config.readTimeoutSeconds, 0);
    // Headers and body leave in separate writes; with Nagle's algorithm the
    // body would wait for the client's delayed acknowledgement (about 40 ms).
    http.set_tcp_nodelay(true);
    int bound = config.port == 0 ? http.bind_to_any_port(config.host)
                                 : (http.bind_to_port(config.host, config.port) ? config.port : -1);
    if (bound <= 0) {
        console.Error("cannot listen on " + config.host + ":" + std::to_string(config.port));
        return false;
    }
    port = static_cast<std::uint16_t>(bound);
    http.WidenBacklog(SOMAXCONN);
    server.baseAddress = config.publicBaseAddress.empty()
                           ? "http://" + HostForAddress(config.host) + ":" + std::to_string(port) + "/"
                           : config.publicBaseAddress;
    if (server.baseAddress.back() != '/')
        server.baseAddress.push_back('/');
    server.pictureAddress = server.baseAddress + "images/";
    Router::Install(http, server, *pool, *pictures);

    listener = std::thread([this] { http.listen_after_bind(); });
    // Stop() before the accept loop runs would be lost, so wait for it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!http.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!http.is_running()) {
        console.Error("the listener did not start");
        http.stop();
        listener.join();
        return false;
    }

    console.Info("serving on " + server.baseAddress + " with database " + Database::Describe(databasePath));
    if (config.developmentMode)
        console.Info("development mode: demo player phone " + config.demoPhone + ", password " + config.demoPassword);
    return true;
}

void EmbeddedServer::Impl::Stop()
{
    if (!listener.joinable())
        return;
    http.stop();
    listener.join();
    services.clear();
}

std::optional<EmbeddedServer> EmbeddedServer::Start(const ServerConfig& config)
{
    auto impl = std::make_unique<Impl>(config);
    if (!impl->Start())
        return std::nullopt;
    return EmbeddedServer(std::move(impl));
}

EmbeddedServer::EmbeddedServer(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}
EmbeddedServer::EmbeddedServer(EmbeddedServer&&) noexcept = default;
EmbeddedServer& EmbeddedServer::operator=(EmbeddedServer&& other) noexcept
{
    if (this != &other) {
        Stop();
        impl = std::move(other.impl);
    }
    return *this;
}

EmbeddedServer::~EmbeddedServer() { Stop(); }

std::uint16_t EmbeddedServer::Port() const { return impl ? impl->port : 0; }

std::string EmbeddedServer::BaseAddress() const { return impl ? impl->server.baseAddress : std::string(); }

void EmbeddedServer::Stop()
{
    if (impl)
        impl->Stop();
}

}  // namespace gameserver
