// Request rate of the game server's wallet endpoint next to a trivial endpoint
// of the same server: an in-process server on loopback, the demo player logged
// in, then wrk (4 threads, 64 connections, 10 s each) against "health" and
// against "wallet" with the player's token. The ratio says what the wallet's
// own work (token check, balance read, JSON) costs on top of the HTTP layer.
// A third run repeats the check of one paid and credited gateway transaction
// (token check, transaction lookup, the answer that it is already credited),
// the request every return from a payment page makes.
// A bare cpp-httplib server answering "ok" on the same machine in the same
// run (one thread per connection, as many threads as wrk's connections) is
// the reference for the transport: server_io_ratio is our trivial rate over
// its rate.
//
// Usage: bench_server_wallet [seconds per run]

#include "Figures.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <httplib.h>

#include "ServerLoad.h"
#include "gameserver/EmbeddedServer.h"

using namespace bench;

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
    if (Post(server->Port(), "Gateway/check_transaction", checkBody, bearer).find("\"status\":\"success\"") == std::string::npos) {
        std::fprintf(stderr, "bench_server_wallet: cannot prepare a paid transaction\n");
        return 1;
    }
    // The reference: cpp-httplib with nothing but the trivial route.
    httplib::Server reference;
    reference.new_task_queue = [] { return new httplib::ThreadPool(kConnections); };
    reference.set_keep_alive_max_count(1000000);
    reference.set_tcp_nodelay(true);
    auto ok = [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); };
    reference.Post("/health", ok);
    reference.Get("/health", ok);
    int referencePort = reference.bind_to_any_port("127.0.0.1");
    std::thread referenceThread([&reference] { reference.listen_after_bind(); });
    while (!reference.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Its stalls (wrk's timeouts) are part of what it is measured for.
    auto bare = RunWrk(folder, "http://127.0.0.1:" + std::to_string(referencePort) + "/health", walletBody, bearer, seconds,
                       "post", true);
    reference.stop();
    referenceThread.join();

    auto trivial = RunWrk(folder, server->BaseAddress() + "health", walletBody, bearer, seconds);
    auto wallet = RunWrk(folder, server->BaseAddress() + "wallet", walletBody, bearer, seconds);
    auto check = RunWrk(folder, server->BaseAddress() + "Gateway/check_transaction", checkBody, bearer, seconds);
    bool stillValid = Post(server->Port(), "wallet", walletBody, bearer).find("\"status\":\"success\"") != std::string::npos;
    server->Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (!trivial || !wallet || !check || !bare || *trivial <= 0 || *bare <= 0 || !stillValid) {
        std::fprintf(stderr, "bench_server_wallet: a run failed\n");
        return 1;
    }
    bench::PrintFigure("server_trivial_rate", *trivial, "req/s");
    bench::PrintFigure("server_wallet_rate", *wallet, "req/s");
    bench::PrintFigure("server_wallet_rate_ratio", *wallet / *trivial, "ratio");
    bench::PrintFigure("deposit_check_rate", *check, "req/s");
    bench::PrintFigure("deposit_check_rate_ratio", *check / *trivial, "ratio");
    bench::PrintFigure("server_reference_trivial_rate", *bare, "req/s");
    bench::PrintFigure("server_io_ratio", *trivial / *bare, "ratio");
    return 0;
}
