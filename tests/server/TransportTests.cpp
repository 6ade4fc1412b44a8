#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ServerHarness.h"

namespace servertest {
namespace {

// One client connection over a raw socket; every wait is bounded by the
// socket's receive limit, so a server that never answers fails the test
// instead of hanging it.
class RawClient {
public:
    // A failed connect does not throw; it only leaves `connected` false, and later sends and reads
    // then fail.
    explicit RawClient(std::uint16_t port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Ten seconds for each send or receive, so server timeouts under test must be well below
        // that.
        timeval limit{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        // Sends small writes at once instead of merging them, which the tests with single bytes
        // and trickled data rely on.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(fd); }
    // The object owns the socket, and a copy would close it twice. Lists of clients therefore hold
    // unique_ptr.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed connection into a false result instead of a SIGPIPE that would end the test process.
    bool Send(const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The next whole response (status 0 when the connection ended first).
    HttpReply Read()
    {
        HttpReply reply;
        // Looks at the buffered bytes before receiving more, because an earlier receive may
        // already have brought the next pipelined response.
        while (true) {
            auto headerEnd = pending.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                std::string headers = pending.substr(0, headerEnd);
                // Stays 0 when no length is given, so an interim "100 Continue" counts as whole at
                // its blank line.
                std::size_t length = 0;
                auto at = headers.find("Content-Length: ");
                if (at != std::string::npos)
                    length = std::stoull(headers.substr(at + 16));
                if (pending.size() >= headerEnd + 4 + length) {
                    // In "HTTP/1.1 200 OK" the status code is the three characters from index 9.
                    reply.status = std::stoi(pending.substr(9, 3));
                    // The 14 is the length of "Content-Type: ". If this is the last header, the
                    // search for its line end gives npos, and substr simply runs to the end.
                    auto type = headers.find("Content-Type: ");
                    if (type != std::string::npos)
                        reply.contentType = headers.substr(type + 14, headers.find("\r\n", type) - type - 14);
                    reply.body = pending.substr(headerEnd + 4, length);
                    // The last argument turns exceptions off, so a plain body such as "ok" gives a
                    // discarded value.
                    reply.json = nlohmann::json::parse(reply.body, nullptr, false);
                    lastHeaders = headers;
                    // Removes just this response; what follows belongs to the next call.
                    pending.erase(0, headerEnd + 4 + length);
                    return reply;
                }
            }
            // A close, an error and a timeout all end here with status 0. Tests that need to tell
            // them apart call ClosedByServer afterwards.
            if (!Receive())
                return reply;
        }
    }

    // True when the server closed the connection (reads end), false when
    // data came or the wait ran out.
    bool ClosedByServer()
    {
        char byte;
        // Zero bytes mean an orderly close. A reset counts as well, since a server that closes
        // with unread input may cause one. Buffered data is not looked at, and a byte that does
        // arrive is lost.
        auto n = ::recv(fd, &byte, 1, 0);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }

    // Like ClosedByServer, without waiting for data that has not come.
    bool ClosedWithoutWaiting()
    {
        char byte;
        // With nothing to read, the call fails at once with EAGAIN or EWOULDBLOCK, meaning still
        // open; any other error counts as closed.
        auto n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

    bool connected = false;
    std::string lastHeaders;

private:
    bool Receive()
    {
        char buffer[8192];
        auto n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        pending.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int fd = -1;
    std::string pending;
};

// Each extra header must bring its own line end. The connection is left open after the reply, so
// more requests can follow.
std::string FormPost(const std::string& path, const std::string& body, const std::string& extraHeaders = "")
{
    return "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         + extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string kHealth = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

using Transport = ServerHarness;

TEST_F(Transport, FramingThatCanBeReadTwoWaysIsRefused)
{
    struct Case {
        const char* what;
        std::string request;
        int status;
        const char* message;
    };
    // Ends without the blank line, so that each case can add its own framing headers.
    const std::string header = "POST /Auth/send_otp HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\n";
    // The body is 16 bytes long, 10 in hex, so each length that says 16 is true by itself: the
    // duplicate or the mix is what gets refused. Likewise 11170 in hex is 70000, the same
    // oversized body sent as one chunk.
    const Case cases[] = {
        {"two equal lengths", header + "Content-Length: 16\r\nContent-Length: 16\r\n\r\nphone=9800000001", 400,
         "Bad request"},
        {"two different lengths", header + "Content-Length: 16\r\nContent-Length: 5\r\n\r\nphone=9800000001", 400,
         "Bad request"},
        {"a length beside chunked", header + "Content-Length: 16\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nphone=9800000001\r\n0\r\n\r\n",
         400, "Bad request"},
        {"chunked beside a length", header + "Transfer-Encoding: chunked\r\nContent-Length: 16\r\n\r\n10\r\nphone=9800000001\r\n0\r\n\r\n",
         400, "Bad request"},
        {"a coding other than chunked", header + "Transfer-Encoding: gzip\r\n\r\nphone=9800000001", 400, "Bad request"},
        {"a header over the limit", header + "X-Padding: " + std::string(9000, 'a') + "\r\nContent-Length: 0\r\n\r\n", 431,
         "The request header is too large"},
        {"a body over the limit, declared", header + "Content-Length: 70000\r\n\r\n" + std::string(70000, 'a'), 413,
         "The request is too large"},
        {"a chunked body over the limit", header + "Transfer-Encoding: chunked\r\n\r\n11170\r\n" + std::string(70000, 'a') + "\r\n0\r\n\r\n",
         413, "The request is too large"},
    };
    for (const auto& c : cases) {
        RawClient client(port);
        ASSERT_TRUE(client.connected);
        // The result is ignored, because the server may refuse and close before the last of 70000
        // bytes is written.
        client.Send(c.request);
        HttpReply reply = client.Read();
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_EQ(reply.json.value("status", ""), "error") << c.what;
        EXPECT_EQ(reply.json.value("message", ""), c.message) << c.what;
        EXPECT_NE(client.lastHeaders.find("Connection: close"), std::string::npos) << c.what;
        // After a refusal nobody can tell where the next request would start, so the connection
        // must not be reused.
        EXPECT_TRUE(client.ClosedByServer()) << c.what << ": the connection cannot be read further";
    }
    // A request that got through would have stored a code.
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM otp_codes"), "0") << "no refused request reached its endpoint";
}

TEST_F(Transport, AHugeDeclaredLengthIsRefusedBeforeTheBodyIsSent)
{
    RawClient client(port);
    // Only six body bytes follow, so the 413 has to come from the declared length alone.
    client.Send("POST /Auth/send_otp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000000000000\r\n\r\nphone=");
    HttpReply reply = client.Read();
    EXPECT_EQ(reply.status, 413);
    EXPECT_EQ(reply.json.value("message", ""), "The request is too large");

    // The upload endpoint takes more than the ordinary limit, not more than its own.
    RawClient upload(port);
    // Seven MiB is over the upload limit too, and again only the header is sent.
    upload.Send("POST /Wallet/deposit HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(7 * 1024 * 1024)
                + "\r\n\r\n");
    EXPECT_EQ(upload.Read().status, 413);
    RawClient screenshot(port);
    // About 200 KiB, well past the 70000 bytes refused elsewhere. The one-digit phone then draws
    // the deposit's own message, which shows that the body was taken in and parsed.
    std::string body = "phone=1&img=" + std::string(200 * 1024, 'a');
    screenshot.Send(FormPost("Wallet/deposit", body));
    HttpReply deposit = screenshot.Read();
    // Past the ordinary limit, the deposit's own checks answer.
    EXPECT_EQ(deposit.status, 200) << deposit.body;
    EXPECT_EQ(deposit.json.value("message", ""), "Enter a 10-digit phone number");
}

TEST_F(Transport, RequestsAreReadWhateverPiecesTheyArriveIn)
{
    // Pipelined: three requests in one write, answered in order on one connection.
    {
        RawClient client(port);
        // Three different answers are expected, so a swapped or skipped reply would be noticed.
        client.Send(FormPost("Auth/send_otp", "phone=9800000001") + kHealth + FormPost("Auth/send_otp", "phone=abc"));
        HttpReply first = client.Read();
        HttpReply second = client.Read();
        HttpReply third = client.Read();
        EXPECT_EQ(first.json.value("status", ""), "success") << first.body;
        EXPECT_EQ(first.json.value("phone", ""), "9800000001");
        EXPECT_EQ(second.body, "ok");
        EXPECT_EQ(third.json.value("message", ""), "Enter a 10-digit phone number");
    }
    // Split into single bytes.
    {
        RawClient client(port);
        // Every line end and the blank line after the headers are split across writes too.
        for (char c : FormPost("Auth/send_otp", "phone=9800000002"))
            ASSERT_TRUE(client.Send(std::string(1, c)));
        HttpReply reply = client.Read();
        EXPECT_EQ(reply.json.value("phone", ""), "9800000002") << reply.body;
    }
    // A chunked body, in two chunks with an extension and a trailer.
    {
        RawClient client(port);
        // Sizes are hex: 6 for "phone=" and a, which is 10, for the number. The chunk of size 0
        // ends the data, and the trailer after it must be read past.
        client.Send("POST /Auth/send_otp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                    "Transfer-Encoding: chunked\r\n\r\n6;note=x\r\nphone=\r\na\r\n9800000003\r\n0\r\nX-Trailer: 1\r\n\r\n");
        HttpReply reply = client.Read();
        EXPECT_EQ(reply.json.value("phone", ""), "9800000003") << reply.body;
    }
    // A POST without a length has no body: its fields are missing, and the
    // connection goes on.
    {
        RawClient client(port);
        // The health request follows directly. If it were taken for the body, the second read
        // would not give "ok".
        client.Send("POST /Auth/send_otp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + kHealth);
        HttpReply reply = client.Read();
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.json.value("message", ""), "Missing field: phone");
        EXPECT_EQ(client.Read().body, "ok");
    }
    // A client that waits for "100 Continue" before its body.
    {
        RawClient client(port);
        std::string request = FormPost("Auth/send_otp", "phone=9800000004", "Expect: 100-continue\r\n");
        // The 4 keeps the blank line with the header, so the first write holds no body byte.
        auto split = request.find("\r\n\r\n") + 4;
        client.Send(request.substr(0, split));
        // The body is sent only after this interim reply, as a waiting client would do.
        HttpReply interim = client.Read();
        EXPECT_EQ(interim.status, 100);
        client.Send(request.substr(split));
        EXPECT_EQ(client.Read().json.value("phone", ""), "9800000004");
    }
}

TEST_F(Transport, PostFieldsComeFromTheBodyOnly)
{
    // The field is in the address only and the body is empty, so it must count as missing.
    HttpReply reply = SendRaw(port, "POST /Auth/send_otp?phone=9800000001 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(reply.json.value("message", ""), "Missing field: phone");
    // With both present the body wins; "abc" from the address would be refused as a phone number.
    HttpReply both = SendRaw(port, FormPost("Auth/send_otp?phone=abc", "phone=9800000002"));
    EXPECT_EQ(both.json.value("phone", ""), "9800000002");
}

TEST_F(Transport, SlowHeadersDoNotHoldUpOtherClients)
{
    Restart([](gameserver::ServerConfig& c) { c.headerTimeoutSeconds = 2; });
    // Several clients that started a header and trickle the rest.
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 24; ++i) {
        slow.push_back(std::make_unique<RawClient>(port));
        // The header line never ends, so the server cannot start on the request.
        slow.back()->Send("POST /Auth/send_otp HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    }
    for (int round = 0; round < 3; ++round) {
        for (auto& client : slow)
            client->Send("a");
        HttpReply health = Get("health");
        EXPECT_EQ(health.body, "ok") << "round " << round;
        // A new number each round, 9800000010 to 9800000012, keeps the requests independent of one
        // another.
        HttpReply code = Post("Auth/send_otp", {{"phone", "980000001" + std::to_string(round)}});
        EXPECT_EQ(code.json.value("status", ""), "success") << code.body;
    }
    // Their header time runs out: each is closed unanswered.
    for (auto& client : slow) {
        // Status 0 means that no response arrived, not even an error; the next check makes sure it
        // was a close and not a timeout of the client.
        EXPECT_EQ(client->Read().status, 0);
        EXPECT_TRUE(client->ClosedByServer());
    }
}

TEST_F(Transport, IdleAndSilentConnectionsDoNotHoldUpOtherClients)
{
    Restart([](gameserver::ServerConfig& c) { c.keepAliveTimeoutSeconds = 1; });
    // More idle keep-alive connections than there are workers, and more that
    // never send a byte.
    std::vector<std::unique_ptr<RawClient>> idle, silent;
    // Makes 80 open connections. Reading each reply first ensures that the idle ones really are
    // between two requests.
    for (int i = 0; i < 40; ++i) {
        idle.push_back(std::make_unique<RawClient>(port));
        idle.back()->Send(kHealth);
        ASSERT_EQ(idle.back()->Read().body, "ok");
        silent.push_back(std::make_unique<RawClient>(port));
    }
    EXPECT_EQ(Get("health").body, "ok");
    EXPECT_EQ(Post("Auth/send_otp", {{"phone", "9800000001"}}).json.value("status", ""), "success");
    // An idle connection is closed when its keep-alive time runs out.
    EXPECT_TRUE(idle.front()->ClosedByServer());
    // The last one is checked as well, so closing only the oldest would not pass.
    EXPECT_TRUE(idle.back()->ClosedByServer());
}

TEST_F(Transport, StalledAndTricklingBodiesAreClosed)
{
    // Two separate rules: one second without data, and a minimum average rate. The first client
    // breaks the one, the second client the other.
    Restart([](gameserver::ServerConfig& c) {
        c.readTimeoutSeconds = 1;
        c.bodyMinBytesPerSecond = 1000;
    });
    RawClient stalled(port);
    // Sends 8 of the 40 declared bytes and then nothing.
    stalled.Send("POST /Auth/send_otp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 40\r\n\r\nphone=98");
    EXPECT_EQ(stalled.Read().status, 0);
    EXPECT_TRUE(stalled.ClosedByServer());

    // A body that keeps coming, far below the minimum rate, is cut off long
    // before its declared length could arrive.
    RawClient trickle(port);
    // One byte every 100 ms is about 10 a second against the required 1000. The pauses stay below
    // the one-second read limit, so only the rate rule can end it.
    trickle.Send("POST /Auth/send_otp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 60000\r\n\r\n");
    bool cutOff = false;
    // Gives up after about 10 seconds; the full 60000 bytes would take well over an hour.
    for (int i = 0; i < 100 && !cutOff; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The close may show up as a failed send or on the receiving side, so both are tried.
        cutOff = !trickle.Send("a") || trickle.ClosedWithoutWaiting();
    }
    EXPECT_TRUE(cutOff);
    EXPECT_EQ(QueryText("SELECT COUNT(*) FROM otp_codes"), "0");
}

TEST_F(Transport, ConnectionLimitsCloseTheLongestIdleFirstThenRefuseWithRetryAfter)
{
    // All the clients share the loopback address, so the limit per address is raised to the same
    // 20; a lower one would act first.
    auto limits = [](gameserver::ServerConfig& c) {
        c.maxConnections = 20;
        c.maxConnectionsPerAddress = 20;
        c.retryAfterSeconds = 7;
    };
    Restart(limits);
    // Idle connections up to the limit: each new one pushes out the longest idle.
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 20; ++i) {
        idle.push_back(std::make_unique<RawClient>(port));
        idle.back()->Send(kHealth);
        // Waiting for each reply makes the connections idle in a known order, with the first one
        // idle longest.
        ASSERT_EQ(idle.back()->Read().body, "ok") << i;
    }
    // This is the 21st connection, and it must be served rather than refused.
    EXPECT_EQ(Get("health").body, "ok") << "room is made for a new client";
    EXPECT_TRUE(idle.front()->ClosedByServer()) << "the longest-idle connection went first";
    idle.clear();

    // Busy connections (in the middle of a header) are never pushed out: once
    // they fill the limit, a new client is told to come back later.
    Restart(limits);
    std::vector<std::unique_ptr<RawClient>> busy;
    for (int i = 0; i < 20; ++i) {
        busy.push_back(std::make_unique<RawClient>(port));
        // A request line with no end of header keeps the connection busy, not idle.
        busy.back()->Send("POST /health HTTP/1.1\r\n");
    }
    HttpReply refused = Get("health");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.json.value("message", ""), "The server is busy, please try again");
    // A second attempt with the raw client, because HttpReply does not keep the headers and
    // Retry-After must be seen.
    RawClient probe(port);
    probe.Send(kHealth);
    EXPECT_EQ(probe.Read().status, 503);
    EXPECT_NE(probe.lastHeaders.find("Retry-After: 7"), std::string::npos) << probe.lastHeaders;

    // Completing the header gets a normal answer although the limit is still reached: it applies
    // to new connections only.
    busy.front()->Send("Host: x\r\n\r\n");
    EXPECT_EQ(busy.front()->Read().body, "ok") << "a connection that was let in is served";
}

TEST_F(Transport, ConnectionsPerAddressAreLimited)
{
    Restart([](gameserver::ServerConfig& c) { c.maxConnectionsPerAddress = 3; });
    // An address at its limit gives up its longest-idle connection...
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawClient>(port));
        held.back()->Send(kHealth);
        ASSERT_EQ(held.back()->Read().body, "ok");
    }
    // The fourth connection from this address; the total limit is not touched here, so the limit
    // per address is what acts.
    EXPECT_EQ(Get("health").body, "ok");
    EXPECT_TRUE(held.front()->ClosedByServer());
    held.clear();

    // ...and with none idle, its next connection is refused.
    Restart([](gameserver::ServerConfig& c) { c.maxConnectionsPerAddress = 3; });
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawClient>(port));
        // Unfinished headers again, so that none of the three can be given up.
        held.back()->Send("GET /health HTTP/1.1\r\n");
    }
    RawClient extra(port);
    extra.Send(kHealth);
    EXPECT_EQ(extra.Read().status, 503);
    held.clear();
    HttpReply later;
    // The server may need a moment to notice the closed sockets, so the request is repeated up to
    // 50 times until it succeeds.
    for (int attempt = 0; attempt < 50 && later.status != 200; ++attempt)
        later = Get("health");
    EXPECT_EQ(later.body, "ok") << "closed connections give their place back";
}

TEST_F(Transport, AWebSocketUpgradeGoesToTheRoomService)
{
    // The room service holds the upgrade path (see RoomSocketTests); with an
    // unknown session token it says so and closes.
    HttpReply reply = SendRaw(port, "GET /socket HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                                    "Authorization: Bearer not-a-token\r\n"
                                    "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
    EXPECT_EQ(reply.status, 101);
    EXPECT_NE(reply.body.find("not authenticated"), std::string::npos);
}

}  // namespace
}  // namespace servertest
