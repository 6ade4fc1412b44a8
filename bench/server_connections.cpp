// How the game server answers normal requests while other clients misbehave:
// the p99 of 200 requests (each on a new connection, to a lobby endpoint that
// reads the database) while 500 sockets send a request header one byte every
// 2 s (re-opening those the server closes), and while 10,000 idle keep-alive
// connections are open, with the server's resident memory in that second run.
//
// The server runs in a child process, so both sides have their own descriptor
// limit and the memory figure is the server's alone. Every client comes from
// 127.0.0.1, so the per-address connection limit is raised for the run.

#include "Figures.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gameserver/EmbeddedServer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSlowSockets = 500;
constexpr int kIdleConnections = 10000;
constexpr int kRequests = 200;

int Connect(std::uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& bytes)
{
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Reads one response with a Content-Length; false when it did not come whole.
bool ReadResponse(int fd)
{
    std::string raw;
    char buffer[4096];
    for (;;) {
        auto headerEnd = raw.find("\r\n\r\n");
        if (headerEnd != std::string::npos) {
            auto length = raw.find("Content-Length: ");
            if (length != std::string::npos && raw.size() >= headerEnd + 4 + std::stoull(raw.substr(length + 16, 20)))
                return raw.compare(0, 12, "HTTP/1.1 200") == 0;
        }
        auto n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        raw.append(buffer, static_cast<std::size_t>(n));
    }
}

const std::string kLobbyRequest = "POST /game_settings/games HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                  "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 0\r\n\r\n";

// Milliseconds for one request on a new connection; negative on failure.
double TimedRequest(std::uint16_t port)
{
    auto start = Clock::now();
    int fd = Connect(port);
    bool ok = fd >= 0 && SendAll(fd, kLobbyRequest) && ReadResponse(fd);
    if (fd >= 0)
        ::close(fd);
    return ok ? std::chrono::duration<double, std::milli>(Clock::now() - start).count() : -1;
}

// The p99 of `count` requests `gap` apart; negative when any failed.
double P99(std::uint16_t port, int count, std::chrono::milliseconds gap)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        double ms = TimedRequest(port);
        if (ms < 0) {
            std::fprintf(stderr, "bench_server_connections: request %d failed\n", i);
            return -1;
        }
        times.push_back(ms);
        std::this_thread::sleep_for(gap);
    }
    std::sort(times.begin(), times.end());
    std::size_t index = (times.size() * 99 + 99) / 100 - 1;
    return times[std::min(index, times.size() - 1)];
}

double SlowlorisP99(std::uint16_t port)
{
    std::atomic<bool> done{false};
    std::vector<int> slow(kSlowSockets, -1);
    auto open = [&](int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = Connect(port);
        if (fd >= 0)
            SendAll(fd, "POST /game_settings/games HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    };
    for (int& fd : slow)
        open(fd);
    std::thread attacker([&] {
        while (!done) {
            for (int& fd : slow) {
                char byte;
                // A socket the server closed is opened again.
                if (fd < 0 || ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0 || !SendAll(fd, "a"))
                    open(fd);
            }
            for (int i = 0; i < 20 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    double p99 = P99(port, kRequests, std::chrono::milliseconds(25));
    done = true;
    attacker.join();
    for (int fd : slow)
        if (fd >= 0)
            ::close(fd);
    return p99;
}

double ResidentMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return -1;
}

bool IdleConnections(std::uint16_t port, pid_t server, double& p99, double& rss)
{
    std::vector<int> idle;
    idle.reserve(kIdleConnections);
    const std::string health = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int i = 0; i < kIdleConnections; ++i) {
        int fd = Connect(port);
        if (fd < 0 || !SendAll(fd, health) || !ReadResponse(fd)) {
            std::fprintf(stderr, "bench_server_connections: idle connection %d failed\n", i);
            if (fd >= 0)
                ::close(fd);
            for (int open : idle)
                ::close(open);
            return false;
        }
        idle.push_back(fd);
    }
    p99 = P99(port, kRequests, std::chrono::milliseconds(5));
    rss = ResidentMiB(server);
    int stillOpen = 0;
    for (int fd : idle) {
        char byte;
        if (::recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN)
            ++stillOpen;
        ::close(fd);
    }
    if (stillOpen != kIdleConnections) {
        std::fprintf(stderr, "bench_server_connections: only %d idle connections stayed open\n", stillOpen);
        return false;
    }
    return p99 >= 0;
}

// The child: serves until its parent closes the pipe.
int RunServer(int portOut, int stopIn)
{
    auto folder = std::filesystem::temp_directory_path() / ("bench-server-connections-" + std::to_string(::getpid()));
    gameserver::ServerConfig config;
    config.dataDir = folder.string();
    config.quiet = true;
    config.passwordOpsLimit = 1;
    config.passwordMemLimit = 8192;
    config.maxConnectionsPerAddress = config.maxConnections;
    auto server = gameserver::EmbeddedServer::Start(config);
    std::uint16_t port = server ? server->Port() : 0;
    (void)!::write(portOut, &port, sizeof port);
    char byte;
    (void)!::read(stopIn, &byte, 1);
    if (server)
        server->Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return port ? 0 : 1;
}

}  // namespace

int main()
{
    int portPipe[2], stopPipe[2];
    if (::pipe(portPipe) != 0 || ::pipe(stopPipe) != 0)
        return 1;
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
        std::fprintf(stderr, "bench_server_connections: the server did not start\n");
        return 1;
    }

    double slowloris = SlowlorisP99(port);
    double idleP99 = -1, rss = -1;
    bool idleOk = slowloris >= 0 && IdleConnections(port, child, idleP99, rss);
    ::close(stopPipe[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (slowloris < 0 || !idleOk) {
        std::fprintf(stderr, "bench_server_connections: a run failed\n");
        return 1;
    }
    bench::PrintFigure("server_slowloris_p99_ms", slowloris, "ms");
    bench::PrintFigure("server_idle_conns_p99_ms", idleP99, "ms");
    bench::PrintFigure("server_idle_conns_rss_mib", rss, "MiB");
    return 0;
}
