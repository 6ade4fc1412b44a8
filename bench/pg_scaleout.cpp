// The wallet endpoint on PostgreSQL: its rate next to SQLite's in the same
// run, and the aggregate rate of two server instances on one PostgreSQL
// database next to one instance. Each instance is an in-process server on
// loopback with 64 workers; wrk (4 threads, 64 connections) loads each
// instance, both at once for the aggregate, with one demo player's token
// (sessions live in the database, so either instance accepts it).
//
// Then safe transfers (to the safe and back) of 64 players through 1, 2 and 4
// small instances on PostgreSQL (one I/O thread, 16 workers, wrk with one
// thread and 16 connections each), and through one such instance on SQLite.
//
// Runs itself under scripts/with-postgres, which starts a throw-away cluster.
//
// Usage: bench_pg_scaleout [seconds per run]

#include "Figures.h"
#include "ServerLoad.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "db/Database.h"
#include "gameserver/EmbeddedServer.h"

namespace {

gameserver::ServerConfig BaseConfig(const std::filesystem::path& folder)
{
    gameserver::ServerConfig config;
    config.dataDir = folder.string();
    config.quiet = true;
    config.threads = bench::kConnections;
    config.keepAliveMaxCount = 1000000;
    config.passwordOpsLimit = 1;
    config.passwordMemLimit = 8192;
    config.developmentMode = true;
    return config;
}

std::string LogIn(const gameserver::ServerConfig& config, std::uint16_t port)
{
    std::string token = bench::TokenOf(bench::Post(port, "auth/login",
                                                   "phone=" + config.demoPhone + "&password=" + config.demoPassword,
                                                   "Basic " + bench::Base64(config.loginCredential)));
    return token.empty() ? std::string() : "Bearer " + token;
}

constexpr int kPlayers = 64;
constexpr int kSmallWorkers = 16;

struct BenchPlayer {
    std::string id, bearer;
};

// kPlayers players beside the demo player (with its password), each with
// chips enough to move for the whole run, logged in.
std::vector<BenchPlayer> MakePlayers(const gameserver::ServerConfig& config, const std::string& target,
                                     std::uint16_t port)
{
    std::string error;
    auto database = gameserver::Database::Open(target, error);
    if (!database) {
        std::fprintf(stderr, "bench_pg_scaleout: %s\n", error.c_str());
        return {};
    }
    std::vector<BenchPlayer> players;
    for (int i = 0; i < kPlayers; ++i) {
        std::string phone = "97000" + std::to_string(10000 + i);
        auto insert = database->Prepare(
            "INSERT INTO users(phone, name, password_hash, invite_code, wallet, created_at) SELECT ?1, 'Bench', password_hash, ?2, "
            "?3, created_at FROM users WHERE phone = ?4 ON CONFLICT(phone) DO NOTHING");
        insert.Bind(1, phone).Bind(2, "BENCH" + std::to_string(i)).Bind(3, std::int64_t{1'000'000'000'000});
        insert.Bind(4, config.demoPhone);
        if (!insert.Run()) {
            std::fprintf(stderr, "bench_pg_scaleout: cannot add a player: %s\n", database->LastError().c_str());
            return {};
        }
        std::string reply = bench::Post(port, "auth/login", "phone=" + phone + "&password=" + config.demoPassword,
                                        "Basic " + bench::Base64(config.loginCredential));
        std::string token = bench::TokenOf(reply);
        auto at = reply.find("\"id\":\"");
        if (token.empty() || at == std::string::npos) {
            std::fprintf(stderr, "bench_pg_scaleout: a player did not log in: %s\n", reply.c_str());
            return {};
        }
        at += 6;
        players.push_back({reply.substr(at, reply.find('"', at) - at), "Bearer " + token});
    }
    return players;
}

// A wrk script that moves 1 chip per request, player after player starting
// at `offset`, to the safe on one pass over them and back on the next.
std::string TransfersScript(const std::vector<BenchPlayer>& players, int offset)
{
    std::string lua = "local players = {\n";
    for (const BenchPlayer& player : players)
        lua += "  {\"" + player.id + "\", \"" + player.bearer + "\"},\n";
    lua += "}\n"
           "local paths = {\"/Wallet/wallet_to_freeze\", \"/Wallet/freeze_to_wallet\"}\n"
           "local i = " + std::to_string(offset) + "\n"
           "request = function()\n"
           "  local k = i % #players + 1\n"
           "  local path = paths[math.floor(i / #players) % 2 + 1]\n"
           "  i = i + 1\n"
           "  return wrk.format(\"POST\", path, {[\"Content-Type\"] = \"application/x-www-form-urlencoded\", "
           "[\"Authorization\"] = players[k][2]}, \"amount=1&userid=\" .. players[k][1])\n"
           "end\n";
    return lua;
}

gameserver::ServerConfig SmallConfig(const std::filesystem::path& folder)
{
    auto config = BaseConfig(folder);
    config.threads = kSmallWorkers;
    config.ioThreads = 1;
    return config;
}

// Transfers per second through `count` small instances on one database, all
// loaded at once; nothing when a run failed.
std::optional<double> TransferRate(const std::filesystem::path& folder, const gameserver::ServerConfig& config,
                                   const std::string& target, int count, int seconds)
{
    std::vector<std::optional<gameserver::EmbeddedServer>> servers;
    for (int i = 0; i < count; ++i) {
        servers.push_back(gameserver::EmbeddedServer::Start(config));
        if (!servers.back())
            return std::nullopt;
    }
    auto players = MakePlayers(config, target, servers.front()->Port());
    if (players.size() != kPlayers)
        return std::nullopt;
    std::vector<std::optional<double>> rates(static_cast<std::size_t>(count));
    std::vector<std::thread> loads;
    for (int i = 0; i < count; ++i)
        loads.emplace_back([&, i] {
            rates[static_cast<std::size_t>(i)] = bench::RunWrkScript(
                folder, servers[static_cast<std::size_t>(i)]->BaseAddress(), TransfersScript(players, i * kSmallWorkers),
                seconds, "transfers" + std::to_string(count) + "-" + std::to_string(i), 1, kSmallWorkers);
        });
    for (auto& load : loads)
        load.join();
    double total = 0;
    for (const auto& rate : rates) {
        if (!rate)
            return std::nullopt;
        total += *rate;
    }
    return total;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("GAMESERVER_TEST_POSTGRES")) {
        if (std::getenv("BENCH_PG_SCALEOUT_WRAPPED")) {
            std::fprintf(stderr, "bench_pg_scaleout: no PostgreSQL cluster\n");
            return 1;
        }
        ::setenv("BENCH_PG_SCALEOUT_WRAPPED", "1", 1);
        std::string script = std::string(PROJECT_SOURCE_DIR) + "/scripts/with-postgres";
        std::string seconds = argc > 1 ? argv[1] : "10";
        ::execl(script.c_str(), script.c_str(), argv[0], seconds.c_str(), static_cast<char*>(nullptr));
        std::perror("bench_pg_scaleout: cannot run scripts/with-postgres");
        return 1;
    }
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (seconds <= 0)
        seconds = 10;
    if (std::system("command -v wrk > /dev/null 2>&1") != 0) {
        std::fprintf(stderr, "bench_pg_scaleout: wrk is not installed (make deps installs it)\n");
        return 1;
    }
    auto folder = std::filesystem::temp_directory_path() / ("bench-pg-scaleout-" + std::to_string(::getpid()));
    std::string body;

    // SQLite, one instance.
    std::optional<double> sqliteRate;
    {
        auto config = BaseConfig(folder / "sqlite");
        auto server = gameserver::EmbeddedServer::Start(config);
        std::string bearer = server ? LogIn(config, server->Port()) : std::string();
        if (bearer.empty()) {
            std::fprintf(stderr, "bench_pg_scaleout: the SQLite server did not start or log in\n");
            return 1;
        }
        body = "phone=" + config.demoPhone;
        sqliteRate = bench::RunWrk(folder, server->BaseAddress() + "wallet", body, bearer, seconds);
    }

    // PostgreSQL: one instance, then a second one next to it.
    auto config = BaseConfig(folder / "postgres");
    config.databaseUrl = std::getenv("GAMESERVER_TEST_POSTGRES");
    auto first = gameserver::EmbeddedServer::Start(config);
    auto second = gameserver::EmbeddedServer::Start(config);
    std::string bearer = first && second ? LogIn(config, first->Port()) : std::string();
    if (bearer.empty()) {
        std::fprintf(stderr, "bench_pg_scaleout: the PostgreSQL servers did not start or log in\n");
        return 1;
    }
    auto oneRate = bench::RunWrk(folder, first->BaseAddress() + "wallet", body, bearer, seconds, "one");
    std::optional<double> rateA, rateB;
    std::thread loadA([&] { rateA = bench::RunWrk(folder, first->BaseAddress() + "wallet", body, bearer, seconds, "a"); });
    std::thread loadB([&] { rateB = bench::RunWrk(folder, second->BaseAddress() + "wallet", body, bearer, seconds, "b"); });
    loadA.join();
    loadB.join();
    first->Stop();
    second->Stop();
    std::error_code ignored;
    if (!sqliteRate || !oneRate || !rateA || !rateB || *sqliteRate <= 0 || *oneRate <= 0) {
        std::fprintf(stderr, "bench_pg_scaleout: a run failed\n");
        return 1;
    }

    // Writes: safe transfers of many players through small instances.
    std::optional<double> sqliteWrites;
    {
        auto small = SmallConfig(folder / "sqlite");
        sqliteWrites = TransferRate(folder, small, (folder / "sqlite" / "gameserver.db").string(), 1, seconds);
    }
    auto small = SmallConfig(folder / "postgres");
    small.databaseUrl = config.databaseUrl;
    auto writes1 = TransferRate(folder, small, small.databaseUrl, 1, seconds);
    auto writes2 = TransferRate(folder, small, small.databaseUrl, 2, seconds);
    auto writes4 = TransferRate(folder, small, small.databaseUrl, 4, seconds);
    std::filesystem::remove_all(folder, ignored);
    if (!sqliteWrites || !writes1 || !writes2 || !writes4 || *sqliteWrites <= 0 || *writes1 <= 0) {
        std::fprintf(stderr, "bench_pg_scaleout: a transfer run failed\n");
        return 1;
    }

    bench::PrintFigure("sqlite_wallet_rate", *sqliteRate, "req/s");
    bench::PrintFigure("pg_wallet_rate", *oneRate, "req/s");
    bench::PrintFigure("pg_wallet_rate_ratio", *oneRate / *sqliteRate, "ratio");
    bench::PrintFigure("pg_two_instances_wallet_rate", *rateA + *rateB, "req/s");
    bench::PrintFigure("scaleout_ratio", (*rateA + *rateB) / *oneRate, "ratio");
    bench::PrintFigure("sqlite_write_rate", *sqliteWrites, "transfers/s");
    bench::PrintFigure("pg_write_rate", *writes1, "transfers/s");
    bench::PrintFigure("pg_write_rate_ratio", *writes1 / *sqliteWrites, "ratio");
    bench::PrintFigure("scaleout_write_ratio_2", *writes2 / *writes1, "ratio");
    bench::PrintFigure("scaleout_write_ratio_4", *writes4 / *writes1, "ratio");
    return 0;
}
