// How soon waiting clients learn of an Aviator crash: an in-process server on
// loopback with the development seed (so every crash time is known ahead) and
// a clock that runs in real time from a fixed start; for each of 20 periods
// the clock is moved to 300 ms before the crash with `dev/clock`, and 200
// clients ask for the crash point at once (asking again after a "pending"
// answer, as the app does), so each waits on a held reply. The figure is the
// median over the periods of the median delay, per client, from the crash by
// the server's clock to the answer that names it.

#include "Figures.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gameserver/EmbeddedServer.h"
#include "games/Fairness.h"

namespace {

using Steady = std::chrono::steady_clock;
constexpr const char* kSeed = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr std::int64_t kBase = 1'700'000'000'000;
constexpr int kClients = 200;
constexpr int kPeriods = 20;
constexpr int kPollMs = 2000;

std::atomic<bool> running{false};
Steady::time_point started;
// What dev/clock added on top; the server's own clock adds it too.
std::atomic<std::int64_t> advanced{0};

// The clock the server is configured with.
std::int64_t BaseNow()
{
    if (!running)
        return kBase;
    return kBase + std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - started).count();
}

// The time the server reads.
std::int64_t ServerNow() { return BaseNow() + advanced.load(); }

std::int64_t CrashPoint(std::int64_t id)
{
    std::string seed = gameserver::Fairness::DevelopmentStreamKey(*gameserver::Fairness::FromHex(kSeed, 32), "aviator", id);
    return gameserver::Fairness::AviatorCrashHundredths(seed, id, 0.03);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double figure = -1;

void BM_AviatorCrashNotify(benchmark::State& state)
{
    auto dir = std::filesystem::temp_directory_path() / ("bench-aviator-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    gameserver::ServerConfig config;
    config.dataDir = dir.string();
    config.quiet = true;
    config.threads = 16;
    config.developmentMode = true;
    config.developmentSeed = kSeed;
    config.nowMilliseconds = BaseNow;
    auto server = gameserver::EmbeddedServer::Start(config);
    if (!server) {
        state.SkipWithError("the server did not start");
        return;
    }
    // Period 1 began at kBase, while the clock stood still.
    started = Steady::now();
    running = true;
    const std::uint16_t port = server->Port();
    httplib::Client control("127.0.0.1", port);

    std::vector<double> perPeriod;
    for (auto _ : state) {
        std::int64_t start = kBase;
        for (std::int64_t id = 1; id <= kPeriods; ++id) {
            std::int64_t crash = start + 13'000 + 120 * (CrashPoint(id) - 100);
            start = crash + 5'000;
            std::int64_t step = crash - 300 - ServerNow();
            if (step > 0) {
                std::string seconds = std::to_string(step / 1000) + "." + std::to_string(1000 + step % 1000).substr(1);
                auto moved = control.Post("/dev/clock", "advance=" + seconds, "application/x-www-form-urlencoded");
                if (!moved || moved->body.find("\"success\"") == std::string::npos) {
                    state.SkipWithError("dev/clock refused");
                    return;
                }
                advanced += step;
            }
            std::vector<double> delays(kClients, -1);
            std::vector<std::thread> clients;
            for (int c = 0; c < kClients; ++c)
                clients.emplace_back([&, c] {
                    httplib::Client client("127.0.0.1", port);
                    client.set_keep_alive(true);
                    const std::string body = "period_id=" + std::to_string(id);
                    for (int attempt = 0; attempt < 10; ++attempt) {
                        auto reply = client.Post("/Aviator/crash_at", body, "application/x-www-form-urlencoded");
                        if (reply && reply->body.find("\"crash_at\"") != std::string::npos) {
                            delays[c] = static_cast<double>(ServerNow() - crash);
                            return;
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
                    }
                });
            for (auto& t : clients)
                t.join();
            std::size_t asked = delays.size();
            std::erase_if(delays, [](double d) { return d < 0; });
            if (delays.size() != asked) {
                state.SkipWithError("a client never learnt of the crash");
                return;
            }
            perPeriod.push_back(Median(delays));
        }
    }
    figure = Median(perPeriod);
    state.counters["periods"] = static_cast<double>(perPeriod.size());
    server->Stop();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AviatorCrashNotify)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunAndReport(argc, argv, [](const bench::FigureReporter&) {
        if (figure >= 0)
            bench::PrintFigure("aviator_crash_notify_ms", figure, "ms");
    });
}
