// How soon the watchers of an Aviator period's live list see a cash-out: an
// in-process server on loopback with the development seed and a clock that
// runs in real time from a fixed start, moved with `dev/clock` into a long
// flight. 2,000 clients watch the list (one held request each, asked again
// with the new version after every answer); the demo player has two bets
// and cashes them out one second apart. The figure is the 99th percentile,
// over every watcher and both cash-outs, of the time from sending the
// cash-out to the answer that shows it.

#include "Figures.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gameserver/EmbeddedServer.h"
#include "games/Fairness.h"

namespace {

using Steady = std::chrono::steady_clock;
constexpr const char* kSeed = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr std::int64_t kBase = 1'700'000'000'000;
constexpr int kWatchers = 2000;
const char* const kForm = "application/x-www-form-urlencoded";

std::atomic<bool> running{false};
Steady::time_point started;

std::int64_t BaseNow()
{
    if (!running)
        return kBase;
    return kBase + std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - started).count();
}

std::int64_t CrashPoint(std::int64_t id)
{
    std::string seed = gameserver::Fairness::DevelopmentStreamKey(*gameserver::Fairness::FromHex(kSeed, 32), "aviator", id);
    return gameserver::Fairness::AviatorCrashHundredths(seed, id, 0.03);
}

std::string Seconds(std::int64_t ms)
{
    return std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1);
}

double figure = -1;

void BM_AviatorLiveFeed(benchmark::State& state)
{
    auto dir = std::filesystem::temp_directory_path() / ("bench-live-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    gameserver::ServerConfig config;
    config.dataDir = dir.string();
    config.quiet = true;
    config.threads = 16;
    config.developmentMode = true;
    config.developmentSeed = kSeed;
    config.nowMilliseconds = BaseNow;
    config.maxConnectionsPerAddress = 3 * kWatchers;
    auto server = gameserver::EmbeddedServer::Start(config);
    if (!server) {
        state.SkipWithError("the server did not start");
        return;
    }
    started = Steady::now();
    running = true;
    const std::uint16_t port = server->Port();
    httplib::Client control("127.0.0.1", port);
    std::int64_t advanced = 0;
    auto moveTo = [&](std::int64_t serverMs) {
        std::int64_t step = serverMs - (BaseNow() + advanced);
        if (step <= 0)
            return true;
        auto moved = control.Post("/dev/clock", "advance=" + Seconds(step), kForm);
        advanced += step;
        return moved && moved->body.find("\"success\"") != std::string::npos;
    };

    // The first period from the second on with a flight of at least 30 s.
    std::int64_t id = 1, start = kBase;
    for (;; ++id) {
        std::int64_t crash = start + 13'000 + 120 * (CrashPoint(id) - 100);
        if (id > 1 && CrashPoint(id) >= 350)
            break;
        start = crash + 5'000;
    }
    const std::string period = "period_id=" + std::to_string(id);

    for (auto _ : state) {
        if (!moveTo(start + 500)) {
            state.SkipWithError("dev/clock refused");
            return;
        }
        control.Post("/Aviator/game_starts_in", "", kForm);
        auto login = control.Post("/auth/login", {httplib::make_basic_authentication_header("client", "devpass")},
                                  "phone=9000000001&password=demo1234", kForm);
        auto who = login ? nlohmann::json::parse(login->body, nullptr, false) : nlohmann::json();
        if (!who.is_object() || !who.contains("token")) {
            state.SkipWithError("no login");
            return;
        }
        const std::string user = "userid=" + who["data"].value("id", "");
        const httplib::Headers auth = {{"Authorization", "Bearer " + who.value("token", "")}};
        for (const char* panel : {"1", "2"}) {
            auto bet = control.Post("/Aviator/place_bet", auth,
                                    user + "&amount=10&flee_condition=0&panel=" + panel + "&" + period, kForm);
            if (!bet || bet->body.find("\"success\"") == std::string::npos) {
                state.SkipWithError("the bets were refused");
                return;
            }
        }

        // The watchers: each answer's version; the times the two cash-outs
        // (versions 3 and 4: two bets placed, then one settled, then both)
        // were first seen.
        std::vector<Steady::time_point> seen3(kWatchers), seen4(kWatchers);
        std::atomic<int> ready{0};
        std::vector<std::thread> watchers;
        watchers.reserve(kWatchers);
        for (int w = 0; w < kWatchers; ++w)
            watchers.emplace_back([&, w] {
                httplib::Client client("127.0.0.1", port);
                client.set_keep_alive(true);
                client.set_read_timeout(std::chrono::seconds(40));
                std::int64_t version = -1;
                bool counted = false;
                for (int attempt = 0; attempt < 400 && version < 4; ++attempt) {
                    std::string body = period + (version >= 0 ? "&version=" + std::to_string(version) : "");
                    auto reply = client.Post("/Aviator/live_bets", body, kForm);
                    auto now = Steady::now();
                    if (!reply) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        continue;
                    }
                    auto list = nlohmann::json::parse(reply->body, nullptr, false);
                    if (!list.is_object() || !list.contains("version")) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        continue;
                    }
                    version = list.value("version", std::int64_t{-1});
                    if (version >= 3 && seen3[w] == Steady::time_point{})
                        seen3[w] = now;
                    if (version >= 4)
                        seen4[w] = now;
                    if (!counted) {
                        counted = true;
                        ++ready;
                    }
                }
            });
        while (ready < kWatchers)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Every watcher is held now; into the flight at about 1.50x.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!moveTo(start + 13'000 + 6'000)) {
            state.SkipWithError("dev/clock refused");
            return;
        }
        Steady::time_point out[2];
        for (int panel = 0; panel < 2; ++panel) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            out[panel] = Steady::now();
            auto cashed = control.Post("/Aviator/cash_out", auth,
                                       user + "&cash_at=100&panel=" + std::to_string(panel + 1) + "&" + period, kForm);
            if (!cashed || cashed->body.find("\"winning\"") == std::string::npos) {
                state.SkipWithError("the cash-out was refused");
                running = false;
            }
        }
        for (auto& t : watchers)
            t.join();
        std::vector<double> delays;
        for (int w = 0; w < kWatchers; ++w) {
            for (auto [seen, sent] : {std::pair{seen3[w], out[0]}, std::pair{seen4[w], out[1]}}) {
                if (seen == Steady::time_point{}) {
                    state.SkipWithError("a watcher never saw a cash-out");
                    return;
                }
                delays.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(seen - sent).count()));
            }
        }
        std::sort(delays.begin(), delays.end());
        figure = delays[static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(delays.size()))) - 1];
        state.counters["samples"] = static_cast<double>(delays.size());
        state.counters["median_ms"] = delays[delays.size() / 2];
    }
    server->Stop();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AviatorLiveFeed)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunAndReport(argc, argv, [](const bench::FigureReporter&) {
        if (figure >= 0)
            bench::PrintFigure("aviator_live_feed_p99_ms", figure, "ms");
    });
}
