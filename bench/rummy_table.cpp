// Rummy tables dealt by the room hub:
// - rummy_table_move_p99_ms: 1,000 tables running on the server's WebSocket
//   path over loopback, each a person (one client) and a computer seat; every
//   client picks and drops in each of its turns, and a move's round trip is
//   the time from sending the pick (or the drop) to hearing the table's
//   answer; p99 (and the median) over the run. The tables start spread
//   over the first 3 s; the clients run on four threads of their own,
//   answering as their reads complete.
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
constexpr int kStartSpreadMs = 3000;  // the tables start over the first 3 s
constexpr int kPick = 70, kDrop = 71, kTurnStarted = 61, kPicked = 62, kDropped = 63;

// One client of the run, driven by the completions of its reads: each turn
// of its seat (0) it picks from the closed pile, then drops the card.
struct Player : std::enable_shared_from_this<Player> {
    websocket::stream<asio::ip::tcp::socket> ws;
    boost::beast::flat_buffer buffer;
    std::string out;
    Clock::time_point sent, end;
    std::vector<double>* samples = nullptr;
    std::atomic<int>* running = nullptr;
    bool waiting = false;  // a move is out, its answer not yet in

    asio::steady_timer timer;

    explicit Player(asio::io_context& context) : ws(context), timer(context) {}

    // Asks for a table after `delay`, so that the tables' turns do not all
    // fall in the same instant.
    void Start(std::chrono::milliseconds delay) {
        auto self = shared_from_this();
        timer.expires_after(delay);
        timer.async_wait([self](boost::beast::error_code ec) {
            if (ec) return self->Done();
            self->Send({{"op", "lobby"}});
            self->Send({{"op", "match"}, {"seats", 2}});
        });
        Read();
    }

    void Send(const json& m) {
        out = m.dump();
        ws.write(asio::buffer(out));  // small and rare: a blocking write is enough
    }
    void Read() {
        auto self = shared_from_this();
        ws.async_read(buffer, [self](boost::beast::error_code ec, std::size_t) {
            if (ec) return self->Done();
            json m = json::parse(boost::beast::buffers_to_string(self->buffer.data()), nullptr, false);
            self->buffer.consume(self->buffer.size());
            if (!self->On(m)) return self->Done();
            self->Read();
        });
    }
    // False when the run is over for this client.
    bool On(const json& m) {
        if (!m.is_object() || m.value("op", "") != "event" || !m["data"].is_array() || m["data"].empty() ||
            m["data"][0] != 0)
            return true;
        const int code = m.value("code", 0);
        const auto now = Clock::now();
        if (code == kTurnStarted) {
            if (now >= end) return false;
            sent = now;
            Send({{"op", "event"}, {"code", kPick}, {"data", {0}}, {"to", "others"}});
        } else if (code == kPicked && m["data"].size() == 3) {
            samples->push_back(std::chrono::duration<double, std::milli>(now - sent).count());
            sent = Clock::now();
            Send({{"op", "event"}, {"code", kDrop}, {"data", {m["data"][2]}}, {"to", "others"}});
        } else if (code == kDropped) {
            samples->push_back(std::chrono::duration<double, std::milli>(now - sent).count());
        }
        return true;
    }
    void Done() {
        if (running) --*running;
        running = nullptr;
    }
};

bool Moves(std::uint16_t port, const std::string& token, double& median, double& p99) {
    constexpr int kThreads = 4;
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    for (int t = 0; t < kThreads; ++t) contexts.push_back(std::make_unique<asio::io_context>());
    std::vector<std::vector<double>> samples(kTables);
    std::vector<std::shared_ptr<Player>> players;
    std::atomic<int> running{0};
    // Connect everyone first, each waiting in the lobby with its table dealt.
    for (int i = 0; i < kTables; ++i) {
        auto p = std::make_shared<Player>(*contexts[i % kThreads]);
        boost::beast::error_code ec;
        p->ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), port}, ec);
        if (ec) return false;
        p->ws.next_layer().set_option(asio::ip::tcp::no_delay(true), ec);
        p->ws.set_option(websocket::stream_base::decorator([token](websocket::request_type& r) {
            r.set(boost::beast::http::field::authorization, "Bearer " + token);
        }));
        p->ws.handshake("127.0.0.1", "/socket", ec);
        if (ec) return false;
        p->samples = &samples[i];
        players.push_back(p);
    }
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kRunSeconds));
    for (int i = 0; i < kTables; ++i) {
        auto& p = players[i];
        p->end = end;
        p->running = &running;
        ++running;
        p->Start(std::chrono::milliseconds(i * kStartSpreadMs / kTables));
    }
    std::vector<std::thread> threads;
    for (auto& c : contexts)
        threads.emplace_back([&c, &running] {
            while (running.load() > 0) c->run_for(std::chrono::milliseconds(100));
        });
    for (auto& t : threads) t.join();
    for (auto& p : players) {
        boost::beast::error_code ignored;
        p->ws.next_layer().close(ignored);
    }
    for (auto& c : contexts) c->poll();
    std::vector<double> all;
    for (auto& s : samples) all.insert(all.end(), s.begin(), s.end());
    if (all.empty()) {
        std::fprintf(stderr, "bench_rummy_table: no moves\n");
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
