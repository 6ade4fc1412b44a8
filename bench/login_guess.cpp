// Password guessing against the game server, as seen by an honest player: an
// in-process server with the production password cost (argon2id at
// libsodium's interactive level) and 16 threads posting wrong passwords as
// fast as they are answered, while one more thread reads the wallet of the
// logged-in demo player over and over. The figure is that wallet read's 99th
// percentile, which stays low only when hashing is bounded and refused
// requests never hold the endpoints that hash nothing.
//
// The login waits after failures would stop 16 guessers from one address
// within a second, so they are set out of reach here: the run measures the
// hashing bound alone, as for guessers spread over many addresses.
//
// A second figure compares a login for an unknown phone with a wrong password
// for a known one (medians of 50 each, one at a time): near 1 means the reply
// time does not tell which phones have accounts.
//
// Usage: bench_login_guess [seconds]

#include "Figures.h"
#include "ServerLoad.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gameserver/EmbeddedServer.h"

namespace {

using bench::Base64;
using bench::Post;
using bench::TokenOf;

constexpr int kGuessers = 16;

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()))];
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (seconds <= 0)
        seconds = 10;
    auto folder = std::filesystem::temp_directory_path() / ("bench-login-guess-" + std::to_string(::getpid()));
    gameserver::ServerConfig config;
    config.dataDir = folder.string();
    config.quiet = true;
    config.developmentMode = true;
    config.loginFailuresAllowed = 1'000'000'000;
    auto server = gameserver::EmbeddedServer::Start(config);
    if (!server) {
        std::fprintf(stderr, "bench_login_guess: the server did not start\n");
        return 1;
    }
    std::uint16_t port = server->Port();
    std::string basic = "Basic " + Base64(config.loginCredential);
    std::string token = TokenOf(Post(port, "auth/login", "phone=" + config.demoPhone + "&password=" + config.demoPassword, basic));
    std::string bearer = "Bearer " + token;
    std::string walletBody = "phone=" + config.demoPhone;
    if (token.empty()) {
        std::fprintf(stderr, "bench_login_guess: cannot log in the demo player\n");
        return 1;
    }

    // Timing of unknown and known phones, before any load.
    std::vector<double> unknown, known;
    for (int i = 0; i < 50; ++i) {
        for (auto* samples : {&unknown, &known}) {
            std::string phone = samples == &unknown ? "98765" + std::to_string(10000 + i) : config.demoPhone;
            auto start = std::chrono::steady_clock::now();
            Post(port, "auth/login", "phone=" + phone + "&password=Wrong-guess-" + std::to_string(i), basic);
            samples->push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        }
    }

    std::atomic<bool> stop{false};
    std::atomic<long> guesses{0}, busy{0};
    std::vector<std::thread> guessers;
    for (int g = 0; g < kGuessers; ++g) {
        guessers.emplace_back([&, g] {
            for (long i = 0; !stop; ++i) {
                std::string reply = Post(port, "auth/login",
                                         "phone=98" + std::to_string(10000000 + g * 100000 + i % 100000)
                                             + "&password=guess" + std::to_string(i),
                                         basic);
                ++guesses;
                if (reply.find("busy") != std::string::npos)
                    ++busy;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<double> reads;
    long failedReads = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        auto start = std::chrono::steady_clock::now();
        std::string reply = Post(port, "wallet", walletBody, bearer);
        reads.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        if (reply.find("\"status\":\"success\"") == std::string::npos)
            ++failedReads;
    }
    stop = true;
    for (auto& thread : guessers)
        thread.join();
    server->Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    std::printf("wallet reads: %zu (%ld failed), median %.2f ms; guesses answered: %ld (%ld told busy)\n", reads.size(),
                failedReads, Percentile(reads, 0.5), guesses.load(), busy.load());
    std::printf("login medians: unknown phone %.2f ms, known phone %.2f ms\n", Percentile(unknown, 0.5),
                Percentile(known, 0.5));
    if (reads.empty() || failedReads > 0) {
        std::fprintf(stderr, "bench_login_guess: wallet reads failed\n");
        return 1;
    }
    bench::PrintFigure("login_guess_wallet_p99_ms", Percentile(reads, 0.99), "ms");
    bench::PrintFigure("login_unknown_known_ratio", Percentile(unknown, 0.5) / Percentile(known, 0.5), "ratio");
    return 0;
}
