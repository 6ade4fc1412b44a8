// Request rate of the game server's wallet endpoint next to a trivial endpoint
// of the same server: an in-process server on loopback, the demo player logged
// in, then wrk (4 threads, 64 connections, 10 s each) against "health" and
// against "wallet" with the player's token. The ratio says what the wallet's
// own work (token check, balance read, JSON) costs on top of the HTTP layer.
// A third run repeats the check of one paid and credited gateway transaction
// (token check, transaction lookup, the answer that it is already credited),
// the request every return from a payment page makes.
//
// Usage: bench_server_wallet [seconds per run]

#include "Figures.h"
#include "ServerLoad.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gameserver/EmbeddedServer.h"

using bench::Base64;
using bench::kConnections;
using bench::Post;
using bench::RunWrk;
using bench::TokenOf;

int main(int argc, char** argv)
{
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (seconds <= 0)
        seconds = 10;
    if (std::system("command -v wrk > /dev/null 2>&1") != 0) {
        std::fprintf(stderr, "bench_server_wallet: wrk is not installed (make deps installs it)\n");
        return 1;
    }

    auto folder = std::filesystem::temp_directory_path() / ("bench-server-wallet-" + std::to_string(::getpid()));
    gameserver::ServerConfig config;
    config.dataDir = folder.string();
    config.quiet = true;
    // One worker per connection, so no connection waits for a free worker.
    config.threads = kConnections;
    config.keepAliveMaxCount = 1000000;
    config.passwordOpsLimit = 1;
    config.passwordMemLimit = 8192;
    config.developmentMode = true;
    auto server = gameserver::EmbeddedServer::Start(config);
    if (!server) {
        std::fprintf(stderr, "bench_server_wallet: the server did not start\n");
        return 1;
    }

    std::string phone = config.demoPhone;
    std::string token = TokenOf(Post(server->Port(), "auth/login", "phone=" + phone + "&password=" + config.demoPassword,
                                     "Basic " + Base64(config.loginCredential)));
    std::string bearer = "Bearer " + token;
    std::string walletBody = "phone=" + phone;
    if (token.empty() || Post(server->Port(), "wallet", walletBody, bearer).find("\"status\":\"success\"") == std::string::npos) {
        std::fprintf(stderr, "bench_server_wallet: cannot log in the demo player\n");
        return 1;
    }

    // A sandbox gateway transaction, opened, paid and credited once.
    const std::string tid = "6c1f0a2b-3d4e-4f50-8a6b-7c8d9e0f1a2b";
    Post(server->Port(), "payments/sandbox", "userid=1&chip_id=1&transaction_id=" + tid, "");
    Post(server->Port(), "payments/sandbox/pay", "transaction_id=" + tid, "");
    std::string checkBody = "transaction_id=" + tid;
    if (Post(server->Port(), "Gateway/check_transaction", checkBody, bearer).find("Payment successful") == std::string::npos) {
        std::fprintf(stderr, "bench_server_wallet: cannot prepare a paid transaction\n");
        return 1;
    }

    auto trivial = RunWrk(folder, server->BaseAddress() + "health", walletBody, bearer, seconds);
    auto wallet = RunWrk(folder, server->BaseAddress() + "wallet", walletBody, bearer, seconds);
    auto check = RunWrk(folder, server->BaseAddress() + "Gateway/check_transaction", checkBody, bearer, seconds);
    bool stillValid = Post(server->Port(), "wallet", walletBody, bearer).find("\"status\":\"success\"") != std::string::npos;
    server->Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (!trivial || !wallet || !check || *trivial <= 0 || !stillValid) {
        std::fprintf(stderr, "bench_server_wallet: a run failed\n");
        return 1;
    }
    bench::PrintFigure("server_trivial_rate", *trivial, "req/s");
    bench::PrintFigure("server_wallet_rate", *wallet, "req/s");
    bench::PrintFigure("server_wallet_rate_ratio", *wallet / *trivial, "ratio");
    bench::PrintFigure("deposit_check_rate", *check, "req/s");
    bench::PrintFigure("deposit_check_rate_ratio", *check / *trivial, "ratio");
    return 0;
}
