// Identical keyed requests at once: an in-process server on loopback, the demo
// player logged in, then 200 rounds of 16 copies of one safe transfer with one
// Idempotency-Key, sent together from 16 threads (one connection each). Every
// copy must be answered with the first one's reply, and the transfer made once
// per round; the figure is the 99th percentile of the copies' answer times.

#include "Figures.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ServerLoad.h"
#include "gameserver/EmbeddedServer.h"

using namespace bench;

namespace {

// Also sizes the server's thread setting, the sockets and the barrier, so all of them change
// together.
constexpr int kCopies = 16;
// An even number, so every transfer into the safe is matched by one back out.
constexpr int kRounds = 200;

// A keyed form POST on a connection opened beforehand; the reply body.
std::string KeyedPost(int fd, const std::string& path, const std::string& body, const std::string& token,
                      const std::string& key)
{
    // Connection: close matters to the read loop below, which takes the end of the stream as the
    // end of the reply and does not parse Content-Length.
    std::string request = "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                        + "Content-Type: application/x-www-form-urlencoded\r\nAuthorization: Bearer " + token
                        + "\r\nIdempotency-Key: " + key + "\r\nContent-Length: " + std::to_string(body.size())
                        + "\r\n\r\n" + body;
    std::string raw;
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process. A failed or short send skips reading and leaves the reply empty.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        ssize_t n;
        // Ends on 0, when the server closes, and on -1, which includes the receive timeout set in
        // Connect.
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            raw.append(buffer, static_cast<std::size_t>(n));
    }
    // Only the body is returned, so differing headers do not count as differing replies. Without a
    // complete header block the result is empty, which the caller counts as a mismatch.
    auto headerEnd = raw.find("\r\n\r\n");
    return headerEnd == std::string::npos ? std::string() : raw.substr(headerEnd + 4);
}

int Connect(std::uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // A reply that stalls for 15 seconds ends the wait, so a sender thread cannot hang in recv for
    // ever and block the join.
    timeval limit{15, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        // A failed connection is not reported here. The send on -1 fails later, and that copy
        // shows up as an empty reply.
        return -1;
    }
    return fd;
}

}  // namespace

int main()
{
    // The process id keeps runs at the same time in separate data folders.
    auto folder = std::filesystem::temp_directory_path() / ("bench-idempotent-" + std::to_string(::getpid()));
    gameserver::ServerConfig config;
    config.dataDir = folder.string();
    config.quiet = true;
    config.threads = kCopies;
    config.passwordOpsLimit = 1;
    config.passwordMemLimit = 8192;
    config.developmentMode = true;
    auto server = gameserver::EmbeddedServer::Start(config);
    if (!server) {
        std::fprintf(stderr, "bench_idempotent_duplicate: the server did not start\n");
        return 1;
    }
    std::uint16_t port = server->Port();
    std::string login = Post(port, "auth/login", "phone=" + config.demoPhone + "&password=" + config.demoPassword,
                             "Basic " + Base64(config.loginCredential));
    std::string token = TokenOf(login);
    auto id = login.find("\"id\":\"");
    // The value starts 6 characters after the match, the length of the searched text. With the
    // match at 10 and the closing quote at 18, the id is the 18 - 10 - 6 = 2 characters from 16.
    std::string userId = id == std::string::npos ? "" : login.substr(id + 6, login.find('"', id + 6) - id - 6);
    if (token.empty() || userId.empty()) {
        std::fprintf(stderr, "bench_idempotent_duplicate: no login: %s\n", login.c_str());
        return 1;
    }

    std::vector<double> millis;
    int mismatches = 0, transfers = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The key is shared by all copies of a round and new in the next, so each round asks for
        // one new transfer.
        const std::string key = "bench-" + std::to_string(round);
        const std::string body = "userid=" + userId + "&amount=1";
        // Even rounds move one chip into the safe and odd rounds move it back. Starting with the
        // deposit means the safe holds a chip when the first withdrawal comes.
        const std::string path = round % 2 ? "Wallet/freeze_to_wallet" : "Wallet/wallet_to_freeze";
        std::vector<int> sockets(kCopies);
        // Connections are opened before the threads start, so the times leave out connection
        // set-up.
        for (int& fd : sockets)
            fd = Connect(port);
        std::vector<std::string> replies(kCopies);
        std::vector<double> taken(kCopies);
        std::barrier start(kCopies);
        std::vector<std::thread> senders;
        for (int i = 0; i < kCopies; ++i)
            senders.emplace_back([&, i] {
                // All threads wait here until the last has started, so the copies go out together.
                // The clock starts only after the release, which keeps thread start-up out of the
                // figure.
                start.arrive_and_wait();
                auto began = std::chrono::steady_clock::now();
                // Each thread writes only its own elements of replies and taken, so no lock is
                // needed; they are read after the joins.
                replies[i] = KeyedPost(sockets[i], path, body, token, key);
                taken[i] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
                ::close(sockets[i]);
            });
        for (auto& sender : senders)
            sender.join();
        // Copy 0 is the reference. If its reply is empty, it counts as a mismatch itself and so
        // does every copy that did get an answer.
        for (int i = 0; i < kCopies; ++i)
            mismatches += replies[i].empty() || replies[i] != replies[0];
        // Adds at most one per round, so the total must equal kRounds at the end.
        transfers += replies[0].find("\"status\":\"success\"") != std::string::npos;
        millis.insert(millis.end(), taken.begin(), taken.end());
    }
    // The server is stopped before its data folder is removed from under it.
    server->Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // One odd reply or one refused round fails the run, and no figure is printed.
    if (mismatches > 0 || transfers != kRounds) {
        std::fprintf(stderr, "bench_idempotent_duplicate: %d copies answered otherwise than the first, %d of %d rounds moved chips\n",
                     mismatches, transfers, kRounds);
        return 1;
    }
    std::sort(millis.begin(), millis.end());
    double p50 = millis[millis.size() / 2];
    // With 3,200 sorted times this picks index 3,168, leaving 31 slower ones above it. The min
    // keeps the index inside the vector.
    double p99 = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
    std::printf("%d rounds of %d identical keyed transfers: p50 %.3f ms, p99 %.3f ms\n", kRounds, kCopies, p50, p99);
    bench::PrintFigure("idempotent_duplicate_p99_ms", p99, "ms");
    return 0;
}
