/*
 * Brings a whole game server up inside the calling process and takes it down again in a fixed
 * order. Starting checks the settings, prepares secrets and the data folder, migrates the database
 * on a connection of its own, then opens the pools, background services, workers and finally the
 * listener; the first failure is written to the console and ends the start. A request passes from
 * the listener through Endpoints to Dispatch, either on the I/O thread or by way of the worker
 * queue. Held replies reach timers and workers through HeldReplies, which shutdown cuts off before
 * it stops the workers.
 */
#include "gameserver/EmbeddedServer.h"

#include <chrono>
#include <filesystem>
#include <mutex>

#include "db/ConnectionPool.h"
#include "db/Database.h"
#include "db/Wakeups.h"
#include "games/aviator/AviatorGame.h"
#include "wallet/Ledger.h"
#include "wallet/Money.h"
#include "lobby/PictureSet.h"
#include "accounts/Players.h"
#include "accounts/DevelopmentOutbox.h"
#include "accounts/SmsSender.h"
#include "base/PrivateFiles.h"
#include "service/BackgroundServices.h"
#include "service/Dispatch.h"
#include "service/EndpointTable.h"
#include "service/HttpListener.h"
#include "service/ServerSchema.h"
#include "service/WorkerPool.h"
#include "http/HeldReply.h"
#include "db/Schema.h"
#include "games/Epochs.h"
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
            // UTF-8 sequences led by 0xC2 or 0xC3 are the characters U+0080 to U+00FF, which
            // ISO-8859-1 holds in one byte. The lead byte gives the top two bits and the next byte
            // the low six: 0xC3 0xA9 becomes 0xC0 | 0x29 = 0xE9.
            latin1.push_back(static_cast<char>(((c & 0x03) << 6) | (next & 0x3F)));
        } else {
            // A single character outside ISO-8859-1 gives up the whole conversion, so the result
            // never mixes the two encodings. A lone 0xC2 or 0xC3 at the end of the text lands here
            // too.
            return text;
        }
    }
    return latin1;
}

// The host to write into a URL for a server that listens on `host`. Wildcard addresses name no
// machine, so they become the loopback address; an IPv6 literal needs brackets to keep its colons
// apart from the port, as in "[::1]:8080".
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
    // Hashed before the transaction begins, because password hashing is slow on purpose and would
    // otherwise hold the lock all that time.
    auto hash = Secrets::HashPassword(config.demoPassword, config.passwordOpsLimit, config.passwordMemLimit);
    // Looked up inside the transaction: instances starting together on one
    // database would otherwise both create the player.
    // Under the lock a registration of the phone takes, so instances starting
    // at once make one demo player.
    Transaction transaction(database);
    // Another instance may have created the player between the first lookup and the lock. That
    // counts as success, and nothing has been written that would need a commit.
    if (transaction.Began() && database.LockName("phone:" + config.demoPhone)
        && Players::ByPhone(database, config.demoPhone, existing) == Statement::Result::Row)
        return true;
    std::int64_t now = server.Now();
    std::int64_t hundredths = config.demoChips * Money::kHundredthsPerChip;
    // An id of 0 covers each way this can fail: no hash, no transaction or no player created.
    std::int64_t id = hash && transaction.Began() ? Players::Create(database, config.demoPhone, "Demo Player", *hash, 0, now) : 0;
    if (id == 0) {
        error = "cannot create the demo player: " + database.LastError();
        return false;
    }
    Statement credit = database.Prepare("UPDATE users SET wallet = ?2 WHERE id = ?1");
    credit.Bind(1, id).Bind(2, hundredths);
    // Evaluated from left to right, so a failed update skips both the ledger and the commit. The
    // player, the balance and the ledger entry share one transaction, and a failure here commits
    // none of them.
    if (!credit.Run() || !Ledger::Record(database, id, "wallet", hundredths, hundredths, "demo balance", now)
        || !transaction.Commit()) {
        error = "cannot credit the demo player: " + database.LastError();
        return false;
    }
    return true;
}

// Timers and workers for held replies, while the server runs.
class HeldReplies : public HeldReplyHost {
public:
    HeldReplies(WorkerPool& workers, ConnectionPool& pool) : workers(&workers), pool(&pool) {}

    // Separate from the constructor because the listener is opened last, after the dispatch that
    // already refers to this host. Until this call RunAfter drops its work.
    void Bind(HttpListener& bound)
    {
        std::lock_guard lock(mutex);
        listener = &bound;
    }

    void RunAfter(std::chrono::milliseconds delay, std::function<void()> work) override
    {
        std::lock_guard lock(mutex);
        if (listener)
            listener->RunAfter(delay, std::move(work));
    }

    void RunOnWorker(std::function<void(Database&)> work) override
    {
        std::lock_guard lock(mutex);
        // The connection is acquired inside the job, on the worker that runs it, and not on the
        // posting thread. `pool` is copied into the lambda, so a queued job does not touch this
        // object.
        if (workers)
            workers->Post([pool = pool, work = std::move(work)] { work(pool->Acquire()); });
    }

    // Callers use either pointer only under the same mutex, so once this returns no timer or job
    // can be added through this host. Later calls are still allowed; their work is dropped.
    void Close()
    {
        std::lock_guard lock(mutex);
        listener = nullptr;
        workers = nullptr;
    }

private:
    std::mutex mutex;
    HttpListener* listener = nullptr;
    WorkerPool* workers;
    ConnectionPool* pool;
};

// Requests that write go to the workers. With SQLite read-only endpoints are
// answered where they arrive, from the I/O thread's read connection: two
// thread hand-offs cost more than a read of a local file. A PostgreSQL read
// waits a network round trip, which would hold up every other connection of
// the I/O thread, so there they stay with the workers, whose round trips
// overlap. "health" is answered on the I/O thread, so it shows that the
// transport is alive however busy the workers are.
class Endpoints : public HttpService {
public:
    Endpoints(const Dispatch& dispatch, WorkerPool& workers, bool readsOnIoThreads)
        : dispatch(dispatch), workers(workers), readsOnIoThreads(readsOnIoThreads)
    {
    }

    std::size_t BodyLimit(std::string_view path) const override { return dispatch.BodyLimit(path); }
    HttpAnswer Refusal(int status) const override { return Dispatch::Refusal(status); }
    void Handle(HttpRequest request, Responder respond) override
    {
        if (Dispatch::AnswersOnIoThread(request.path)) {
            dispatch.Run(request, std::move(respond));
            return;
        }
        if (readsOnIoThreads && EndpointTable::ReadsOnly(request.path)) {
            dispatch.RunRead(request, std::move(respond));
            return;
        }
        // Taken before the hand-off, so that the time in the queue can be counted and the answer's
        // latency includes it.
        auto queued = Metrics::Clock::now();
        // The job owns the request and the responder because Handle returns before it runs. The
        // dispatch is captured by reference and must outlive the workers' last job.
        workers.Post([&dispatch = dispatch, request = std::move(request), respond = std::move(respond), queued]() mutable {
            dispatch.Counters().WorkerWait(Metrics::Clock::now() - queued);
            dispatch.Run(request, std::move(respond), queued);
        });
    }

private:
    const Dispatch& dispatch;
    WorkerPool& workers;
    const bool readsOnIoThreads;
};

}  // namespace

// Everything a running server owns. Members are destroyed in reverse order of declaration, so each
// one that keeps references stands after what it refers to: the dispatch after the pools and
// pictures, the endpoints after the dispatch and workers. Keep to this when adding a member; a
// start that fails halfway relies on it, since Stop does nothing without a listener.
class EmbeddedServer::Impl {
public:
    explicit Impl(const ServerConfig& config) : server(config) {}

    bool Start();
    void Stop();

    ServerContext server;
    std::unique_ptr<ConnectionPool> pool;
    std::unique_ptr<ConnectionPool> readers;
    std::optional<PictureSet> pictures;
    std::vector<std::unique_ptr<BackgroundService>> services;
    std::unique_ptr<WorkerPool> workers;
    std::shared_ptr<HeldReplies> heldReplies;
    std::optional<Dispatch> dispatch;
    std::optional<Endpoints> endpoints;
    std::unique_ptr<HttpListener> listener;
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
    if (!config.operatorPassword.empty() && config.operatorPassword.size() < ServerConfig::kOperatorPasswordMinLength) {
        console.Error("payments.operator_password must have at least "
                      + std::to_string(ServerConfig::kOperatorPasswordMinLength)
                      + " characters (or be empty to keep the operator page off)");
        return false;
    }
    // Copied, so that a sandbox secret can be added while the configuration stays as given. A
    // configured sandbox secret wins; a generated one is new on each start.
    server.gatewaySecrets = config.gatewaySecrets;
    if (config.developmentMode && !server.gatewaySecrets.contains("sandbox"))
        server.gatewaySecrets["sandbox"] = Secrets::NewToken();
    if (!config.developmentMode && config.smsGatewayAddress.empty())
        console.Warn("no SMS gateway is configured (sms.gateway_address); players cannot receive codes");
    if (config.developmentMode)
        server.developmentOutbox = std::make_shared<DevelopmentOutbox>();
    server.sms = SmsSender::For(config, console, server.developmentOutbox);
    // The hash of a random token that is kept nowhere, made with the cost settings of real
    // passwords. Computing it here also shows at start whether those settings work at all.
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
    if (!Epochs::LoadSigningKey(server, error) || !Epochs::ChooseDelay(server, error)) {
        console.Error(error);
        return false;
    }
    if (!config.developmentMode)
        console.Info("epochs are signed with the public key " + Epochs::PublicKeyHex(server.epochSigningKey));
    {
        // One connection for the set-up alone, closed at the end of this block. The pools and
        // services open later, so they find the schema already migrated; the demo player comes
        // after the migration because it needs the tables.
        auto setup = Database::Open(databasePath, error);
        if (!postgres)
            PrivateFiles::TightenDatabase(databasePath);
        if (!setup || !Schema::Migrate(*setup, ServerSchema::Steps(), server.Now(), error)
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
    // Each step is skipped once the one before it has failed, so the single check of `readers`
    // covers all three and `error` still names the first failure. The sizes give one connection
    // per worker and one reader per I/O thread.
    pool = pictures ? ConnectionPool::Open(databasePath, config.threads, error) : nullptr;
    readers = pool ? ConnectionPool::Open(databasePath, config.ioThreads, error, ConnectionPool::Access::ReadOnly)
                   : nullptr;
    if (!readers) {
        console.Error(error);
        return false;
    }
    server.wakeups = Wakeups::Start(databasePath, {AviatorGame::kCrashChannel}, error);
    if (!server.wakeups) {
        console.Error(error);
        return false;
    }
    server.gauges.Watch("gameserver_wakeup_waiters", "Waits for another instance's signal (a crash notice).",
                        server.wakeups, [wakeups = server.wakeups.get()] { return static_cast<double>(wakeups->Waiting()); });
    services = BackgroundServices::Start(server, databasePath, error);
    // Failure shows in the error text and not in the returned list, so `error` has to be empty
    // when the services are started.
    if (!error.empty()) {
        console.Error(error);
        return false;
    }

    workers = std::make_unique<WorkerPool>(config.threads);
    HttpListenerSettings settings;
    settings.host = config.host;
    settings.port = config.port;
    settings.ioThreads = config.ioThreads;
    settings.maxHeaderBytes = config.maxHeaderBytes;
    // The listener gets the larger of the two limits because it carries uploads as well; the limit
    // for a single path comes from Endpoints::BodyLimit.
    settings.maxBodyBytes = std::max(config.maxBodyBytes, config.maxUploadBodyBytes);
    settings.headerTimeout = std::chrono::seconds(config.headerTimeoutSeconds);
    settings.readTimeout = std::chrono::seconds(config.readTimeoutSeconds);
    settings.bodyMinBytesPerSecond = config.bodyMinBytesPerSecond;
    settings.keepAliveTimeout = std::chrono::seconds(config.keepAliveTimeoutSeconds);
    settings.keepAliveMaxCount = config.keepAliveMaxCount;
    settings.maxConnections = config.maxConnections;
    settings.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
    settings.retryAfterSeconds = config.retryAfterSeconds;
    settings.webSocketPath = std::string(Dispatch::kWebSocketPath);
    settings.webSockets = server.webSocketHandler;
    heldReplies = std::make_shared<HeldReplies>(*workers, *pool);
    dispatch.emplace(server, *pool, *readers, *pictures, heldReplies);
    endpoints.emplace(*dispatch, *workers, !postgres);
    listener = HttpListener::Open(settings, *endpoints, error);
    if (!listener) {
        console.Error(error);
        workers.reset();
        return false;
    }
    // Run comes only after the timers are bound and the addresses below are filled in, since
    // handlers may need both from the first request on.
    heldReplies->Bind(*listener);
    port = listener->Port();
    server.baseAddress = config.publicBaseAddress.empty()
                           ? "http://" + HostForAddress(config.host) + ":" + std::to_string(port) + "/"
                           : config.publicBaseAddress;
    if (server.baseAddress.back() != '/')
        server.baseAddress.push_back('/');
    server.pictureAddress = server.baseAddress + "images/";
    server.localAddress = "http://" + HostForAddress(config.host) + ":" + std::to_string(port) + "/";
    listener->Run();

    console.Info("serving on " + server.baseAddress + " with database " + Database::Describe(databasePath));
    if (config.developmentMode)
        console.Info("development mode: demo player phone " + config.demoPhone + ", password " + config.demoPassword);
    return true;
}

// Does nothing after a failed start or a second time, since the first stop clears the listener. An
// explicit Stop followed by the destructor therefore runs the steps once.
void EmbeddedServer::Impl::Stop()
{
    if (!listener)
        return;
    // No answer leaves after this; then no handler runs; then the services
    // and the waiters for signals (which may hold replies) stop while the
    // I/O contexts and the dispatch their replies count in still exist.
    listener->Stop();
    heldReplies->Close();
    workers->Stop();
    services.clear();
    server.wakeups.reset();
    listener.reset();
    workers.reset();
}

std::optional<EmbeddedServer> EmbeddedServer::Start(const ServerConfig& config)
{
    // Kept on the heap so that its address never changes: the dispatch holds references into it,
    // and moving an EmbeddedServer moves only the pointer.
    auto impl = std::make_unique<Impl>(config);
    if (!impl->Start())
        return std::nullopt;
    return EmbeddedServer(std::move(impl));
}

EmbeddedServer::EmbeddedServer(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}
EmbeddedServer::EmbeddedServer(EmbeddedServer&&) noexcept = default;
// The server held so far is stopped in its proper order before its Impl is replaced. Without the
// self-check, assigning a server to itself would stop it.
EmbeddedServer& EmbeddedServer::operator=(EmbeddedServer&& other) noexcept
{
    if (this != &other) {
        Stop();
        impl = std::move(other.impl);
    }
    return *this;
}

EmbeddedServer::~EmbeddedServer() { Stop(); }

// Still tells the last port after Stop; 0 means a moved-from object.
std::uint16_t EmbeddedServer::Port() const { return impl ? impl->port : 0; }

std::string EmbeddedServer::BaseAddress() const { return impl ? impl->server.baseAddress : std::string(); }

void EmbeddedServer::Stop()
{
    if (impl)
        impl->Stop();
}

}  // namespace gameserver
