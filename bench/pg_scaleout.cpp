// The wallet endpoint on PostgreSQL: its rate next to SQLite's in the same
// run, and the aggregate rate of two server instances on one PostgreSQL
// database next to one instance. Each instance is an in-process server on
// loopback with 64 workers; wrk (4 threads, 64 connections) loads each
// instance, both at once for the aggregate, with one demo player's token
// (sessions live in the database, so either instance accepts it).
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
    std::filesystem::remove_all(folder, ignored);
    if (!sqliteRate || !oneRate || !rateA || !rateB || *sqliteRate <= 0 || *oneRate <= 0) {
        std::fprintf(stderr, "bench_pg_scaleout: a run failed\n");
        return 1;
    }
    bench::PrintFigure("sqlite_wallet_rate", *sqliteRate, "req/s");
    bench::PrintFigure("pg_wallet_rate", *oneRate, "req/s");
    bench::PrintFigure("pg_wallet_rate_ratio", *oneRate / *sqliteRate, "ratio");
    bench::PrintFigure("pg_two_instances_wallet_rate", *rateA + *rateB, "req/s");
    bench::PrintFigure("scaleout_ratio", (*rateA + *rateB) / *oneRate, "ratio");
    return 0;
}
