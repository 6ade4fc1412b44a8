// The room hub on the server's WebSocket path, over loopback:
// - room_rtt_ms: 200 rooms of two clients, each client raising 10 events a
//   second to all of its room; the time from sending an event to receiving
//   its own copy back, median and p99 over 5 s.
// - room_hub_clients: authenticated idle clients (each in the lobby) that
//   the hub holds at once, with the server's resident memory.
//
// The server runs in a child process, so the memory figure is the server's
// alone. Every client comes from 127.0.0.1, so the per-address connection
// limit is raised for the run; all clients use one session token.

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
#include <mutex>
#include <thread>
#include <vector>

#include "gameserver/EmbeddedServer.h"

namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Two clients per room make 400 threads. At 10 events a second for 5 seconds that is at most about
// 20,000 round trips.
constexpr int kRooms = 200;
// An upper bound: IdleClients reports fewer if the server stops accepting earlier.
constexpr int kIdleClients = 10000;
constexpr double kRunSeconds = 5;

// A blocking client meant for one thread at a time. It keeps only a reference to the context,
// which must outlive it; since each call is synchronous, nobody has to run that context.
struct Socket {
    asio::io_context& context;
    websocket::stream<asio::ip::tcp::socket> ws;
    boost::beast::flat_buffer buffer;
    Socket(asio::io_context& context) : context(context), ws(context) {}

    // Succeeds only when the server's first message after the handshake is "connected".
    bool Open(std::uint16_t port, const std::string& token) {
        boost::beast::error_code ec;
        ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), port}, ec);
        if (ec) return false;
        // Without this, Nagle's algorithm could hold back small frames and add its delay to the
        // measured round trip.
        ws.next_layer().set_option(asio::ip::tcp::no_delay(true), ec);
        // The decorator edits the upgrade request, so it has to be set before the handshake sends
        // it.
        ws.set_option(websocket::stream_base::decorator([token](websocket::request_type& r) {
            r.set(boost::beast::http::field::authorization, "Bearer " + token);
        }));
        ws.handshake("127.0.0.1", "/socket", ec);
        return !ec && Next().value("op", "") == "connected";
    }
    void Send(const std::string& text) { ws.write(asio::buffer(text)); }
    json Next() {
        // A read appends to the buffer; without clearing, the previous message would sit in front
        // of the new one and the text would not parse.
        buffer.clear();
        boost::beast::error_code ec;
        ws.read(buffer, ec);
        if (ec) return json();
        // Parsing without exceptions yields a discarded value for bad text. Like the null value of
        // a failed read, it is not an object, which is what NextOf and Rtt test for.
        return json::parse(boost::beast::buffers_to_string(buffer.data()), nullptr, false);
    }
    // Drops other messages until the wanted op arrives. A non-object is handed back at once, and
    // after 50 unrelated messages the result is null, so a chatty server cannot keep the caller
    // here forever.
    json NextOf(const std::string& op) {
        for (int i = 0; i < 50; ++i) {
            json m = Next();
            if (!m.is_object() || m.value("op", "") == op) return m;
        }
        return json();
    }
};

// Linux reports VmRSS in kB, so 204800 becomes 200 MiB; strtod skips the padding and stops at the
// unit. The result is -1 if the file or the line is absent.
double ResidentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return -1;
}

bool Rtt(std::uint16_t port, const std::string& token, double& median, double& p99) {
    // One list per client, sized before the threads start, so each thread appends to its own list
    // without a lock.
    std::vector<std::vector<double>> samples(kRooms * 2);
    std::atomic<int> ready{0}, failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kRooms * 2; ++i)
        threads.emplace_back([&, i] {
            asio::io_context context;
            Socket s(context);
            if (!s.Open(port, token)) {
                // A failed client still counts as ready; otherwise the others would wait forever
                // for the full 400.
                ++failed;
                ++ready;
                return;
            }
            s.Send(json{{"op", "lobby"}}.dump());
            s.NextOf("lobby");
            // Neighbouring indices share a room: clients 6 and 7 both join Bench_3.
            s.Send(json{{"op", "join"}, {"room", "Bench_" + std::to_string(i / 2)}, {"max", 2}}.dump());
            json joined = s.NextOf("joined");
            // The actor number is how a client later tells its own event from its partner's.
            const int actor = joined.value("actor", 0);
            ++ready;
            while (ready.load() < kRooms * 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            auto end = Clock::now() + std::chrono::duration<double>(kRunSeconds);
            // Clients send at their own moments, not all in the same instant.
            auto next = Clock::now() + std::chrono::microseconds((i * 100000 / (kRooms * 2)) % 100000);
            while (Clock::now() < end) {
                std::this_thread::sleep_until(next);
                // Advances from the planned time, not from now, so a slow reply does not shift the
                // schedule. Client 100 starts 25 ms in and aims for 25, 125, 225 ms and so on.
                next += std::chrono::milliseconds(100);
                auto sent = Clock::now();
                s.Send(json{{"op", "event"}, {"code", 50}, {"data", {8, 2, actor}}, {"to", "all"}}.dump());
                // The partner's events arrive on the same socket, some of them during the sleep,
                // and are read and dropped here. Only one event of this client is in flight, so
                // the first with its own actor number answers this send.
                for (;;) {
                    json m = s.Next();
                    if (!m.is_object()) {
                        ++failed;
                        return;
                    }
                    if (m.value("op", "") == "event" && m.value("sender", 0) == actor) break;
                }
                samples[i].push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            }
        });
    for (auto& t : threads) t.join();
    std::vector<double> all;
    for (auto& s : samples) all.insert(all.end(), s.begin(), s.end());
    // One failed client rejects the whole run and leaves median and p99 as the caller set them.
    if (failed || all.empty()) {
        std::fprintf(stderr, "bench_room_hub: %d clients failed\n", failed.load());
        return false;
    }
    std::sort(all.begin(), all.end());
    // For 20,000 sorted samples the median is index 10,000 and the 99th percentile index 19,800.
    median = all[all.size() / 2];
    p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    std::printf("room_rtt: %zu round trips\n", all.size());
    return true;
}

int IdleClients(std::uint16_t port, const std::string& token, pid_t server, double& rss) {
    asio::io_context context;
    std::vector<std::unique_ptr<Socket>> clients;
    clients.reserve(kIdleClients);
    for (int i = 0; i < kIdleClients; ++i) {
        auto s = std::make_unique<Socket>(context);
        // The first refusal ends the count, so the result is the number of clients connected and
        // in the lobby together.
        if (!s->Open(port, token)) break;
        s->Send(json{{"op", "lobby"}}.dump());
        if (s->NextOf("lobby").value("op", "") != "lobby") break;
        clients.push_back(std::move(s));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Read while `clients` still holds every connection; they close when the function returns.
    rss = ResidentMiB(server);
    return static_cast<int>(clients.size());
}

int RunServer(int portOut, int stopIn) {
    auto folder = std::filesystem::temp_directory_path() / ("bench-room-hub-" + std::to_string(::getpid()));
    gameserver::ServerConfig config;
    config.dataDir = folder.string();
    config.quiet = true;
    config.developmentMode = true;
    config.passwordOpsLimit = 1;
    config.passwordMemLimit = 8192;
    config.maxConnections = 30000;
    config.maxConnectionsPerAddress = 30000;
    config.keepAliveTimeoutSeconds = 120;
    config.roomMessagesPerSecond = 1000;
    auto server = gameserver::EmbeddedServer::Start(config);
    // Port 0 tells the parent that the start failed.
    std::uint16_t port = server ? server->Port() : 0;
    (void)!::write(portOut, &port, sizeof port);
    // Blocks until the parent closes its end of the pipe. No byte is ever sent; end of file is the
    // signal, which works only because the child has closed its own copy of the write end.
    char byte;
    (void)!::read(stopIn, &byte, 1);
    if (server) server->Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return port ? 0 : 1;
}

}  // namespace

int main() {
    int portPipe[2], stopPipe[2];
    if (::pipe(portPipe) != 0 || ::pipe(stopPipe) != 0) return 1;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(portPipe[0]);
        ::close(stopPipe[1]);
        // _Exit skips static destructors and the flushing of stdio buffers copied from the parent.
        std::_Exit(RunServer(portPipe[1], stopPipe[0]));
    }
    ::close(portPipe[1]);
    ::close(stopPipe[0]);
    std::uint16_t port = 0;
    // Waits for the child's report. The parent has closed its own write end, so a child that dies
    // early, or a failed fork, gives end of file instead of a hang.
    if (::read(portPipe[0], &port, sizeof port) != sizeof port || port == 0) {
        std::fprintf(stderr, "bench_room_hub: the server did not start\n");
        return 1;
    }
    // Each idle client takes a descriptor in this process, so the soft limit is raised to the hard
    // one.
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
    if (!ok) std::fprintf(stderr, "bench_room_hub: no session token\n");
    double median = -1, p99 = -1, rss = -1;
    // Each stage runs only if the one before succeeded, but the pipe is closed below in either
    // case so that the server stops.
    ok = ok && Rtt(port, token, median, p99);
    int held = ok ? IdleClients(port, token, child, rss) : 0;
    ::close(stopPipe[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!ok) return 1;
    bench::PrintFigure("room_rtt_ms_median", median, "ms");
    bench::PrintFigure("room_rtt_ms", p99, "ms");
    bench::PrintFigure("room_hub_clients", held, "clients");
    bench::PrintFigure("room_hub_clients_rss_mib", rss, "MiB");
    return 0;
}
