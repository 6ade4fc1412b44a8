// Rummy tables dealt by the room hub:
// - rummy_table_move_p99_ms: 1,000 tables running on the server's WebSocket
//   path over loopback, each a person (one client) and a computer seat; every
//   client picks and drops in each of its turns, and a move's round trip is
//   the time from sending the pick (or the drop) to hearing the table's
//   answer; p99 (and the median) over the run.
// - rummy_tables_per_gib: tables with two people each that a room hub holds
//   per GiB, from the resident memory of this process before and after it
//   starts 20,000 of them (connections without a transport).
//
// The server runs in a child process; every client uses one session token
// from 127.0.0.1, so the per-address connection limit is raised for the run.

#include "Figures.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "gameserver/EmbeddedServer.h"
#include "rooms/RoomHub.h"

namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kTables = 1000;
constexpr double kRunSeconds = 12;
constexpr int kMemoryTables = 20000;
constexpr int kPick = 70, kDrop = 71, kDeal = 60, kTurnStarted = 61, kPicked = 62, kDropped = 63;

struct Socket {
    websocket::stream<asio::ip::tcp::socket> ws;
    boost::beast::flat_buffer buffer;
    explicit Socket(asio::io_context& context) : ws(context) {}

    bool Open(std::uint16_t port, const std::string& token) {
        boost::beast::error_code ec;
        ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), port}, ec);
        if (ec) return false;
        ws.next_layer().set_option(asio::ip::tcp::no_delay(true), ec);
        ws.set_option(websocket::stream_base::decorator([token](websocket::request_type& r) {
            r.set(boost::beast::http::field::authorization, "Bearer " + token);
        }));
        ws.handshake("127.0.0.1", "/socket", ec);
        return !ec && Next().value("op", "") == "connected";
    }
    void Send(const json& m) { ws.write(asio::buffer(m.dump())); }
    json Next() {
        buffer.clear();
        boost::beast::error_code ec;
        ws.read(buffer, ec);
        if (ec) return json();
        return json::parse(boost::beast::buffers_to_string(buffer.data()), nullptr, false);
    }
    // The next event of the code whose first value is `seat`; null when the
    // connection ends.
    json NextEvent(int code, int seat) {
        for (;;) {
            json m = Next();
            if (!m.is_object()) return json();
            if (m.value("op", "") == "event" && m.value("code", 0) == code && m["data"].is_array() &&
                !m["data"].empty() && m["data"][0] == seat)
                return m["data"];
        }
    }
};

bool Moves(std::uint16_t port, const std::string& token, double& median, double& p99) {
    std::vector<std::vector<double>> samples(kTables);
    std::atomic<int> ready{0}, failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kTables; ++i)
        threads.emplace_back([&, i] {
            asio::io_context context;
            Socket s(context);
            auto fail = [&] {
                ++failed;
                ++ready;
            };
            if (!s.Open(port, token)) return fail();
            s.Send({{"op", "lobby"}});
            s.Send({{"op", "match"}, {"seats", 2}});
            json deal = s.NextEvent(kDeal, 0);
            if (deal.is_null()) return fail();
            ++ready;
            while (ready.load() < kTables) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto end = Clock::now() + std::chrono::duration<double>(kRunSeconds);
            while (Clock::now() < end) {
                // Each turn of seat 0 (the person): a pick, then a drop.
                if (s.NextEvent(kTurnStarted, 0).is_null()) return fail();
                auto sent = Clock::now();
                s.Send({{"op", "event"}, {"code", kPick}, {"data", {0}}, {"to", "others"}});
                json picked = s.NextEvent(kPicked, 0);
                if (picked.is_null()) return fail();
                samples[i].push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                sent = Clock::now();
                s.Send({{"op", "event"}, {"code", kDrop}, {"data", {picked[2]}}, {"to", "others"}});
                if (s.NextEvent(kDropped, 0).is_null()) return fail();
                samples[i].push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            }
        });
    for (auto& t : threads) t.join();
    std::vector<double> all;
    for (auto& s : samples) all.insert(all.end(), s.begin(), s.end());
    if (failed || all.empty()) {
        std::fprintf(stderr, "bench_rummy_table: %d clients failed\n", failed.load());
        return false;
    }
    std::sort(all.begin(), all.end());
    median = all[all.size() / 2];
    p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    std::printf("rummy_table_move: %zu moves at %d tables\n", all.size(), kTables);
    return true;
}

double ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) * 1024.0;
    return -1;
}

double TablesPerGib() {
    const double before = ResidentBytes();
    std::int64_t clock = 0;
    gameserver::RoomHub hub({}, [&clock] { return clock; });
    for (int t = 0; t < kMemoryTables; ++t)
        for (int p = 0; p < 2; ++p) {
            std::uint64_t id = hub.Open(2 * t + p + 1, [](std::string) {});
            hub.Message(id, R"({"op":"lobby"})");
            hub.Message(id, R"({"op":"match","seats":2})");
        }
    hub.Tick();
    const double after = ResidentBytes();
    if (hub.TablesRunning() != kMemoryTables || after <= before) {
        std::fprintf(stderr, "bench_rummy_table: %zu tables running\n", hub.TablesRunning());
        return -1;
    }
    std::printf("rummy_tables: %d tables, %.1f MiB\n", kMemoryTables, (after - before) / (1 << 20));
    return kMemoryTables / ((after - before) / (1024.0 * 1024.0 * 1024.0));
}

int RunServer(int portOut, int stopIn) {
    auto folder = std::filesystem::temp_directory_path() / ("bench-rummy-table-" + std::to_string(::getpid()));
    gameserver::ServerConfig config;
    config.dataDir = folder.string();
    config.quiet = true;
    config.developmentMode = true;
    config.passwordOpsLimit = 1;
    config.passwordMemLimit = 8192;
    config.maxConnections = 30000;
    config.maxConnectionsPerAddress = 30000;
    config.keepAliveTimeoutSeconds = 120;
    // A table for each client at once: a person and a computer seat.
    config.roomMatchWaitSeconds = 0;
    auto server = gameserver::EmbeddedServer::Start(config);
    std::uint16_t port = server ? server->Port() : 0;
    (void)!::write(portOut, &port, sizeof port);
    char byte;
    (void)!::read(stopIn, &byte, 1);
    if (server) server->Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return port ? 0 : 1;
}

}  // namespace

int main() {
    const double perGib = TablesPerGib();
    int portPipe[2], stopPipe[2];
    if (::pipe(portPipe) != 0 || ::pipe(stopPipe) != 0) return 1;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(portPipe[0]);
        ::close(stopPipe[1]);
        std::_Exit(RunServer(portPipe[1], stopPipe[0]));
    }
    ::close(portPipe[1]);
    ::close(stopPipe[0]);
    std::uint16_t port = 0;
    if (::read(portPipe[0], &port, sizeof port) != sizeof port || port == 0) {
        std::fprintf(stderr, "bench_rummy_table: the server did not start\n");
        return 1;
    }
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    httplib::Client http("127.0.0.1", port);
    std::string credential = gameserver::kDevelopmentLoginCredential;
    auto colon = credential.find(':');
    http.set_basic_auth(credential.substr(0, colon), credential.substr(colon + 1));
    auto login = http.Post("/auth/login", httplib::Params{{"phone", "9000000001"}, {"password", "demo1234"}});
    std::string token = login ? json::parse(login->body, nullptr, false).value("token", "") : "";
    bool ok = !token.empty();
    if (!ok) std::fprintf(stderr, "bench_rummy_table: no session token\n");
    double median = -1, p99 = -1;
    ok = ok && Moves(port, token, median, p99);
    ::close(stopPipe[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!ok || perGib < 0) return 1;
    bench::PrintFigure("rummy_table_move_ms_median", median, "ms");
    bench::PrintFigure("rummy_table_move_p99_ms", p99, "ms");
    bench::PrintFigure("rummy_tables_per_gib", perGib, "tables");
    return 0;
}
