// The real transport against loopback servers inside the test. These are the
// only tests that sleep: each wait is a bounded loop of Poll and a short
// sleep, and no assertion is about time.

#include "platform/http/CurlTransport.h"
#include "platform/http/UrlEncode.h"
#include "platform/http/LoopbackServer.h"
#include "platform/http/TestCertificate.h"
#include "platform/prefs/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>

using namespace platform;
using testing_support::LoopbackServer;
using testing_support::MakeTestCertificate;
using testing_support::TempFolder;

namespace {

// Counting the calls lets a test tell no callback, exactly one, and a repeated one apart; the
// response alone could not.
struct Result {
    int calls = 0;
    HttpResponse response;
};

// The callback holds a reference, so the Result must outlive the request or the transport that
// holds it.
HttpCallback Record(Result& result) {
    return [&result](HttpResponse response) {
        ++result.calls;
        result.response = std::move(response);
    };
}

// About ten seconds at most.
bool PollUntil(HttpTransport& transport, const std::function<bool()>& done, int bound = 2000) {
    for (int i = 0; i < bound; ++i) {
        // Callbacks run inside Poll, on this thread, so done can read a Result without a lock.
        // Polling comes before the check so that a reply delivered in this round ends the wait at
        // once.
        transport.Poll();
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Sends one request and polls until its callback has run. The transport must have nothing else in
// flight, because the count is expected to be zero afterwards. The checks are EXPECT and not
// ASSERT, as ASSERT cannot be used in a function that returns a value.
HttpResponse Exchange(HttpTransport& transport, HttpRequest request) {
    Result result;
    transport.Start(std::move(request), Record(result));
    EXPECT_TRUE(PollUntil(transport, [&] { return result.calls > 0; })) << "no reply within the bound";
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(transport.InFlight(), 0u);
    return result.response;
}

// A gate a server handler waits at until the test opens it (or a bound runs
// out, so a broken test cannot hang the server thread).
class Gate {
public:
    void Arrive() {
        std::lock_guard lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
    }
    // Returns at once instead of waiting. The test asks from inside PollUntil, and a blocking wait
    // would stop the polling that gets the request to the server in the first place.
    bool Arrived() {
        std::lock_guard lock(mutex_);
        return arrived_;
    }
    // The gate never closes again, so handlers that reach it later pass straight through.
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Returns false if five seconds pass first. The predicate covers an Open that came before the
    // wait, as well as spurious wake-ups.
    bool WaitOpen() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return open_; });
    }

private:
    // Guards both flags, which the server's handler thread and the test thread share.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool arrived_ = false;
    bool open_ = false;
};

TEST(CurlTransport, FormFieldsArriveEncodedAsSent) {
    // The handler runs on a server thread, so what it records is written and read under this
    // mutex. These variables are declared before the server and so are destroyed after it.
    std::mutex mutex;
    std::string body, contentType, authorization;
    std::vector<std::pair<std::string, std::string>> params;
    LoopbackServer server;
    server.Routes().Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        body = req.body;
        contentType = req.get_header_value("Content-Type");
        authorization = req.get_header_value("Authorization");
        for (const auto& [key, value] : req.params) {
            params.emplace_back(key, value);
        }
        res.set_header("X-Reply", "yes");
        res.set_content(R"({"status":"success"})", "application/json");
    });
    ASSERT_TRUE(server.Run());

    CurlTransport transport;
    HttpRequest request = HttpRequest::Post(server.Url("/form"));
    request.AddHeader("Authorization", "Bearer t0k.en");
    // The values hold the characters that separate or encode form data, including a literal %20
    // that must arrive as three characters and not as a space. The empty field must arrive too.
    request.AddField("userid", "42")
        .AddField("note", "a&b=c+d e%20")
        .AddField("name", "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 \xC3\xBC")
        .AddField("empty", "");
    HttpResponse response = Exchange(transport, request);

    ASSERT_EQ(response.outcome, HttpOutcome::Success) << response.error;
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, R"({"status":"success"})");
    // Sent as X-Reply and looked up in lower case: the case of a header name must not matter.
    ASSERT_NE(response.FindHeader("x-reply"), nullptr);
    EXPECT_EQ(*response.FindHeader("x-reply"), "yes");
    std::lock_guard lock(mutex);
    // Compares the raw bytes with the request's own encoding, while the sorted comparison below
    // checks that the server decodes them back to the original fields.
    EXPECT_EQ(body, request.EncodedFields());
    EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(authorization, "Bearer t0k.en");
    std::vector<std::pair<std::string, std::string>> expected;
    for (const HttpFormField& field : request.fields) {
        expected.emplace_back(field.name, field.value);
    }
    // Both sides are sorted because the server's parameter map does not keep the order in which
    // fields were sent.
    std::sort(expected.begin(), expected.end());
    std::sort(params.begin(), params.end());
    EXPECT_EQ(params, expected);
}

TEST(CurlTransport, MultipartFilePartArrivesWithNameTypeAndExactBytes) {
    // 2 MiB and 17 bytes, so the body needs many reads and does not end on a round block size.
    std::vector<uint8_t> picture(2 * 1024 * 1024 + 17);
    for (size_t i = 0; i < picture.size(); ++i) {
        // i * 131 alone repeats every 256 bytes. The shifted term changes every 512, so a lost or
        // swapped block shows: byte 0 is 0, while byte 512 is 0 ^ 1 = 1.
        picture[i] = static_cast<uint8_t>((i * 131) ^ (i >> 9));
    }
    std::mutex mutex;
    // sawExpect starts true so that its check cannot pass unless the handler ran. libcurl by
    // default adds an Expect header to large uploads and then waits for an interim reply, which
    // this transport must avoid.
    bool multipart = false, sawExpect = true;
    httplib::MultipartFormData file, amount, userid;
    LoopbackServer server;
    server.Routes().Post("/Wallet/deposit", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        multipart = req.is_multipart_form_data();
        sawExpect = req.has_header("Expect");
        file = req.get_file_value("img");
        amount = req.get_file_value("amount");
        userid = req.get_file_value("userid");
        res.set_content("done", "text/plain");
    });
    ASSERT_TRUE(server.Run());

    CurlTransport transport;
    HttpRequest request = HttpRequest::Post(server.Url("/Wallet/deposit"));
    // Multipart values travel as they are, without percent-encoding, so the & and the spaces must
    // come through unchanged.
    request.AddField("userid", "42").AddField("amount", "500 & more");
    request.AddFilePart("img", "image.png", "image/png", picture);
    HttpResponse response = Exchange(transport, request);

    ASSERT_EQ(response.outcome, HttpOutcome::Success) << response.error;
    EXPECT_EQ(response.body, "done");
    std::lock_guard lock(mutex);
    EXPECT_TRUE(multipart);
    EXPECT_FALSE(sawExpect);
    EXPECT_EQ(file.filename, "image.png");
    EXPECT_EQ(file.content_type, "image/png");
    ASSERT_EQ(file.content.size(), picture.size());
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), reinterpret_cast<const uint8_t*>(file.content.data())));
    EXPECT_EQ(userid.content, "42");
    EXPECT_EQ(amount.content, "500 & more");
    // A plain field carries no file name; that is what sets it apart from the file part.
    EXPECT_EQ(amount.filename, "");
}

TEST(CurlTransport, ErrorStatusIsProtocolErrorWithReadableBody) {
    LoopbackServer server;
    server.Routes().Post("/fail", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content(R"({"status":"error","message":"database down"})", "application/json");
    });
    ASSERT_TRUE(server.Run());

    CurlTransport transport;
    HttpResponse response = Exchange(transport, HttpRequest::Post(server.Url("/fail")));
    // An error status is still a reply from the server: the status and body stay readable, unlike
    // a ConnectionError, where the status is 0.
    EXPECT_EQ(response.outcome, HttpOutcome::ProtocolError);
    EXPECT_EQ(response.statusCode, 500);
    EXPECT_EQ(response.body, R"({"status":"error","message":"database down"})");
    EXPECT_NE(response.error.find("500"), std::string::npos) << response.error;
}

TEST(CurlTransport, RefusedConnectionIsConnectionError) {
    // A bound socket that never listens: its port refuses connections.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // The port stays zero, so bind picks a free one, which getsockname reads back for the url.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/auth/login";

    CurlTransport transport;
    HttpResponse response = Exchange(transport, HttpRequest::Post(url).AddField("phone", "1"));
    // Closed only after the exchange: while the socket is bound, no other program can take the
    // port and answer.
    close(fd);
    EXPECT_EQ(response.outcome, HttpOutcome::ConnectionError);
    EXPECT_EQ(response.statusCode, 0);
    EXPECT_FALSE(response.error.empty());
}

TEST(CurlTransport, SelfSignedServerNeedsItsCaFile) {
    TempFolder folder;
    auto a = MakeTestCertificate(folder / "a", 1);
    auto b = MakeTestCertificate(folder / "b", 2);
    ASSERT_TRUE(a.ok && b.ok);
    // Each server has its own certificate, so a case can show that trusting one does not extend to
    // the other.
    LoopbackServer serverA(a.certFile, a.keyFile);
    LoopbackServer serverB(b.certFile, b.keyFile);
    for (LoopbackServer* server : {&serverA, &serverB}) {
        server->Routes().Get("/wallet", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("secure", "text/plain");
        });
        ASSERT_TRUE(server->Run());
    }

    struct Case {
        const char* name;
        HttpSettings settings;
        bool trustsA;
        bool trustsB;
    };
    // In the settings the first string is the extra CA file and the last the base bundle. The
    // extra file adds to the base, so only the case that names both certificates reaches both
    // servers.
    const Case cases[] = {
        {"system store only", {}, false, false},
        {"extra CA file", {a.certFile, "", ""}, true, false},
        // B stands in for the system store: the extra CA joins it.
        {"extra CA on top of the base bundle", {a.certFile, "", b.certFile}, true, true},
        {"base bundle alone", {"", "", b.certFile}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurlTransport transport(c.settings);
        EXPECT_EQ(transport.SetupError(), "");
        HttpResponse fromA = Exchange(transport, HttpRequest::Get(serverA.Url("/wallet")));
        HttpResponse fromB = Exchange(transport, HttpRequest::Get(serverB.Url("/wallet")));
        EXPECT_EQ(fromA.outcome, c.trustsA ? HttpOutcome::Success : HttpOutcome::ConnectionError) << fromA.error;
        EXPECT_EQ(fromB.outcome, c.trustsB ? HttpOutcome::Success : HttpOutcome::ConnectionError) << fromB.error;
        if (c.trustsA) {
            EXPECT_EQ(fromA.body, "secure");
        } else {
            EXPECT_EQ(fromA.body, "");
            // The text shows that the certificate check failed, and not something else that also
            // ends as a ConnectionError, such as a refused port.
            EXPECT_NE(fromA.error.find("certificate"), std::string::npos) << fromA.error;
        }
    }

    // A CA file that cannot be read does not stop construction. SetupError reports it, and a
    // request made anyway fails through its callback.
    CurlTransport unreadable(HttpSettings{folder / "missing.crt", "", ""});
    EXPECT_NE(unreadable.SetupError(), "");
    EXPECT_EQ(Exchange(unreadable, HttpRequest::Get(serverA.Url("/wallet"))).outcome, HttpOutcome::ConnectionError);
}

TEST(CurlTransport, OversizedReplyFailsInsteadOfBeingCut) {
    LoopbackServer server;
    // This reply announces its length up front. The chunked one below does not, so there the cap
    // can only be applied while the data arrives.
    server.Routes().Get("/sized", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(1000, 'x'), "text/plain");
    });
    server.Routes().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            // Pieces of 500 bytes are written at offsets 0 to 3500, eight in all, and the call at
            // offset 4000 ends the reply.
            if (offset >= 4000) {
                sink.done();
                return true;
            }
            std::string piece(500, 'y');
            return sink.write(piece.data(), piece.size());
        });
    });
    ASSERT_TRUE(server.Run());

    struct Case {
        const char* path;
        size_t cap;
        HttpOutcome outcome;
        size_t bodySize;
    };
    // The cap is inclusive: 1000 bytes pass a cap of 1000 and fail one of 999. A reply that is too
    // large leaves an empty body, so a caller cannot take a cut-off one for complete.
    const Case cases[] = {
        {"/sized", 999, HttpOutcome::DataProcessingError, 0},
        {"/sized", 1000, HttpOutcome::Success, 1000},
        {"/chunked", 3999, HttpOutcome::DataProcessingError, 0},
        {"/chunked", 4000, HttpOutcome::Success, 4000},
    };
    // One transport serves all the cases, so a transfer given up at the cap must not disturb the
    // next.
    CurlTransport transport;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " cap " + std::to_string(c.cap));
        HttpRequest request = HttpRequest::Get(server.Url(c.path));
        request.maxReplyBytes = c.cap;
        HttpResponse response = Exchange(transport, request);
        EXPECT_EQ(response.outcome, c.outcome) << response.error;
        EXPECT_EQ(response.body.size(), c.bodySize);
        if (c.outcome != HttpOutcome::Success) {
            EXPECT_FALSE(response.error.empty());
        }
    }
}

TEST(CurlTransport, CancelledRequestNeverCallsBack) {
    Gate gate;
    LoopbackServer server;
    server.Routes().Post("/slow", [&](const httplib::Request&, httplib::Response& res) {
        gate.Arrive();
        gate.WaitOpen();
        res.set_content("late", "text/plain");
    });
    ASSERT_TRUE(server.Run());

    CurlTransport transport;
    Result cancelled;
    RequestId id = transport.Start(HttpRequest::Post(server.Url("/slow")), Record(cancelled));
    // Waits until the handler holds the request, so that the cancel meets an exchange in progress
    // and not one still connecting.
    ASSERT_TRUE(PollUntil(transport, [&] { return gate.Arrived(); }));
    transport.Cancel(id);
    // The count drops within Cancel itself, before any further Poll.
    EXPECT_EQ(transport.InFlight(), 0u);
    gate.Open();
    // About 200 ms of polling after the server is released, time for a late reply to reach the
    // callback if it were still registered.
    for (int i = 0; i < 40; ++i) {
        transport.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(cancelled.calls, 0);
    transport.Cancel(id);  // a second cancel does nothing

    // The transport still works, and dropping it with a request in flight
    // calls nothing either.
    EXPECT_EQ(Exchange(transport, HttpRequest::Post(server.Url("/slow"))).body, "late");
    Result dropped;
    {
        CurlTransport doomed;
        doomed.Start(HttpRequest::Post(server.Url("/slow")), Record(dropped));
        // One Poll sets the request going before the transport is destroyed at the end of this
        // scope. The Result lives outside the scope, so it can be checked afterwards.
        doomed.Poll();
    }
    EXPECT_EQ(dropped.calls, 0);
}

TEST(CurlTransport, PollReturnsWhileTheServerIsStillWorking) {
    Gate gate;
    LoopbackServer server;
    server.Routes().Get("/clock", [&](const httplib::Request&, httplib::Response& res) {
        gate.Arrive();
        // The body records how the wait ended: "released" if the test opened the gate, "gave up"
        // after five seconds. The last check uses it to tell whether Poll had blocked.
        res.set_content(gate.WaitOpen() ? "released" : "gave up", "text/plain");
    });
    ASSERT_TRUE(server.Run());

    CurlTransport transport;
    Result result;
    transport.Start(HttpRequest::Get(server.Url("/clock")), Record(result));
    // The server answers only after the test opens the gate; a Poll that
    // waited for the answer would not return before the server gave up.
    ASSERT_TRUE(PollUntil(transport, [&] { return gate.Arrived(); }));
    for (int i = 0; i < 10; ++i) {
        transport.Poll();
    }
    // The gate is still shut, so the ten polls must have returned without a reply and with the
    // request still counted.
    EXPECT_EQ(result.calls, 0);
    EXPECT_EQ(transport.InFlight(), 1u);
    gate.Open();
    ASSERT_TRUE(PollUntil(transport, [&] { return result.calls > 0; }));
    EXPECT_EQ(result.response.body, "released");
}

TEST(CurlTransport, FileAddressesOnlyForPictures) {
    TempFolder folder;
    std::string path = folder / "icon.png";
    {
        // Binary mode and the explicit length keep each byte as written, for the exact comparison
        // below.
        std::ofstream out(path, std::ios::binary);
        out << std::string("\x89PNG\r\n\x1a\n", 8) << "rest";
    }
    LoopbackServer server;
    server.Routes().Get("/to-file", [&](const httplib::Request&, httplib::Response& res) {
        // Picture requests do follow redirects, so this checks that an HTTP reply cannot lead one
        // on to a local file.
        res.set_redirect("file://" + path);
    });
    ASSERT_TRUE(server.Run());

    struct Case {
        const char* name;
        HttpRequest request;
        HttpOutcome outcome;
    };
    // The same existing file is asked for in three ways, and only the picture request may read it.
    // A path with no file behind it fails the same way as a forbidden one, as a ConnectionError.
    const Case cases[] = {
        {"picture from a file", HttpRequest::Picture("file://" + path), HttpOutcome::Success},
        {"plain GET of a file", HttpRequest::Get("file://" + path), HttpOutcome::ConnectionError},
        {"POST to a file", HttpRequest::Post("file://" + path), HttpOutcome::ConnectionError},
        {"missing picture file", HttpRequest::Picture("file://" + (folder / "none.png")), HttpOutcome::ConnectionError},
        {"redirect to a file", HttpRequest::Picture(server.Url("/to-file")), HttpOutcome::ConnectionError},
    };
    CurlTransport transport;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpResponse response = Exchange(transport, c.request);
        EXPECT_EQ(response.outcome, c.outcome) << response.error;
        if (c.outcome == HttpOutcome::Success) {
            // A file has no HTTP status, so success comes with 0 here; callers must judge by the
            // outcome and not by the status code.
            EXPECT_EQ(response.statusCode, 0);
            EXPECT_EQ(response.body, std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
        } else {
            EXPECT_EQ(response.body, "");
            EXPECT_FALSE(response.error.empty());
        }
    }
}

TEST(CurlTransport, ReusesConnectionsAndEncodesQueries) {
    std::mutex mutex;
    std::vector<int> ports;
    std::vector<std::string> queries;
    LoopbackServer server;
    server.Routes().Get("/Funtarget/show_result", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // The client's port identifies its connection: the same port on both requests means that
        // the connection was reused.
        ports.push_back(req.remote_port);
        // The server hands the value back decoded, so it must equal the text as it was before
        // UrlEncode.
        queries.push_back(req.get_param_value("q"));
        res.set_content(R"({"status":"success","number":"7"})", "application/json");
    });
    ASSERT_TRUE(server.Run());

    CurlTransport transport;
    // The first text holds characters with a meaning of their own in a query, the second a
    // multi-byte UTF-8 character.
    const std::string texts[] = {"a b&c=d+e/f?", "\xE2\x82\xB9 100"};
    for (const std::string& text : texts) {
        HttpResponse response = Exchange(transport, HttpRequest::Get(server.Url("/Funtarget/show_result?q=" + UrlEncode(text))));
        EXPECT_EQ(response.outcome, HttpOutcome::Success) << response.error;
    }
    std::lock_guard lock(mutex);
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0], ports[1]) << "the second request opened a new connection";
    EXPECT_EQ(queries, std::vector<std::string>(std::begin(texts), std::end(texts)));
}

TEST(CurlTransport, MalformedRequestFailsFromPollWithoutSending) {
    int hits = 0;
    LoopbackServer server;
    server.Routes().Post("/x", [&](const httplib::Request&, httplib::Response&) { ++hits; });
    ASSERT_TRUE(server.Run());

    CurlTransport transport;
    Result result;
    HttpRequest request = HttpRequest::Post(server.Url("/x"));
    // A line break inside a value would end the header and begin another, so the request must be
    // refused as a whole before anything is sent.
    request.AddHeader("Authorization", "Bearer a\r\nX-Injected: 1");
    transport.Start(request, Record(result));
    EXPECT_EQ(result.calls, 0);  // never from inside Start
    // A request that has already failed still counts as in flight until Poll delivers the failure,
    // so callers see the same order of events as for one that was sent.
    EXPECT_EQ(transport.InFlight(), 1u);
    transport.Poll();
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.response.outcome, HttpOutcome::ConnectionError);
    EXPECT_FALSE(result.response.error.empty());
    // The server is stopped before hits is read, because the handler would change it on a server
    // thread without a lock.
    server.Stop();
    EXPECT_EQ(hits, 0);
}

} // namespace

namespace {

// A keep-alive server over raw sockets that answers every request; it counts
// the connections it accepts and the POSTs that reach it.
class KeepAliveServer {
public:
    // The port is left at zero for the system to choose and read back with getsockname. Listening
    // starts before the thread does, so clients can connect as soon as the constructor returns.
    KeepAliveServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] {
            for (;;) {
                int client = ::accept(listener_, nullptr, nullptr);
                // accept fails once the destructor has shut the listener down, and that ends this
                // thread.
                if (client < 0) return;
                // Held while the worker is added, since the test thread reads the connection count
                // and the worker itself takes the lock to count a POST.
                std::lock_guard lock(mutex_);
                ++connections_;
                workers_.emplace_back([this, client] { Serve(client); });
            }
        });
    }
    ~KeepAliveServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        // Joined before the workers, because until this thread has ended it may still add to the
        // list.
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (auto& worker : workers_) worker.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int Posts() {
        std::lock_guard lock(mutex_);
        return posts_;
    }
    int Connections() {
        std::lock_guard lock(mutex_);
        return connections_;
    }

private:
    // Serves one connection, one request per pass. raw gathers bytes over several reads until the
    // blank line that ends the headers, then the body is read and removed, and the loop waits for
    // the next request on the same connection.
    void Serve(int client) {
        // A connection that stays silent for five seconds makes recv fail, which ends the worker.
        timeval limit{5, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::string raw;
        char buffer[4096];
        for (;;) {
            auto end = raw.find("\r\n\r\n");
            if (end == std::string::npos) {
                auto n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                raw.append(buffer, static_cast<size_t>(n));
                continue;
            }
            bool post = raw.rfind("POST ", 0) == 0;
            size_t bodyLength = 0;
            // The value starts 16 characters on, the length of "Content-Length: ", and stoul stops
            // at the line end. The match must lie before the blank line, so text in a body is not
            // taken for a header. A body of amount=100 gives 10, so the request is complete at end
            // + 4 + 10 bytes.
            if (auto at = raw.find("Content-Length: "); at != std::string::npos && at < end)
                bodyLength = std::stoul(raw.substr(at + 16));
            while (raw.size() < end + 4 + bodyLength) {
                auto n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                raw.append(buffer, static_cast<size_t>(n));
            }
            // Removes this request alone; bytes of a following one that came in the same read stay
            // for the next pass.
            raw.erase(0, std::min(raw.size(), end + 4 + bodyLength));
            if (post) {
                // Counted before the reply goes out, so once the client has its answer, Posts
                // already includes the request.
                std::lock_guard lock(mutex_);
                ++posts_;
            }
            // The stated length tells the client where the reply ends, so the connection can stay
            // open for another request. MSG_NOSIGNAL keeps a client that has gone away from ending
            // the test process with SIGPIPE.
            std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: text/plain\r\n\r\nok";
            ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        ::close(client);
    }

    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread acceptor_;
    // Guards workers_, posts_ and connections_, which the acceptor, the workers and the test
    // thread share.
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    int posts_ = 0;
    int connections_ = 0;
};

} // namespace

TEST(CurlTransport, PostsRideKeptAliveConnectionsOnlyWhileTheyAreYoung) {
    // Declared before the transport and so destroyed after it: the transport's open connections
    // are closed by then, which lets the workers' recv return.
    KeepAliveServer server;
    HttpSettings settings;
    settings.maxConnectionAgeSeconds = 1;
    CurlTransport transport(settings);
    auto post = [&] {
        HttpRequest transfer = HttpRequest::Post(server.Url("/Wallet/wallet_to_freeze"));
        transfer.AddField("amount", "100");
        return Exchange(transport, std::move(transfer)).outcome;
    };
    // The GET opens the connection that the two POSTs then use, so three requests make one
    // connection.
    EXPECT_EQ(Exchange(transport, HttpRequest::Get(server.Url("/health"))).outcome, HttpOutcome::Success);
    EXPECT_EQ(post(), HttpOutcome::Success);
    EXPECT_EQ(post(), HttpOutcome::Success);
    EXPECT_EQ(server.Connections(), 1) << "the POSTs took the kept-alive connection";
    // Older than the limit (kept below the server's keep-alive), a connection
    // is left for a new one.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(post(), HttpOutcome::Success);
    // The pause of 2.1 s exceeds the limit of one second, so the third POST opens a second
    // connection even though the server has kept the first one open.
    EXPECT_EQ(server.Connections(), 2);
    // Two POSTs before the pause and one after; the GET is not counted. A POST silently sent again
    // would make it four.
    EXPECT_EQ(server.Posts(), 3) << "each POST reached the server once";
}

TEST(CurlTransport, APostFollowsNoRedirect) {
    std::mutex mutex;
    int elsewhere = 0;
    // Declared first because the other server's handlers ask it for its address, so it has to
    // outlive them.
    LoopbackServer other;
    other.Routes().Post("/steal", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        ++elsewhere;
        res.set_content("{}", "application/json");
    });
    ASSERT_TRUE(other.Run());
    LoopbackServer server;
    server.Routes().Post("/auth/login", [&](const httplib::Request&, httplib::Response& res) {
        // 307 tells a client to repeat the same method and body at the new address, so following
        // it would send the form fields, password included, to the other server.
        res.status = 307;
        res.set_header("Location", other.Url("/steal"));
    });
    server.Routes().Get("/picture", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", other.Url("/moved"));
    });
    other.Routes().Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_content("png", "image/png"); });
    ASSERT_TRUE(server.Run());

    CurlTransport transport;
    HttpRequest login = HttpRequest::Post(server.Url("/auth/login"));
    login.AddField("password", "demo1234");
    HttpResponse response = Exchange(transport, std::move(login));
    EXPECT_EQ(response.outcome, HttpOutcome::ProtocolError);
    // The redirect is handed to the caller as it came, as a ProtocolError with its own status.
    EXPECT_EQ(response.statusCode, 307);
    // Still held during the picture request below; that works because neither of the two handlers
    // it passes through takes this mutex.
    std::lock_guard lock(mutex);
    EXPECT_EQ(elsewhere, 0) << "the password went to the redirect's host";
    EXPECT_EQ(Exchange(transport, HttpRequest::Picture(server.Url("/picture"))).body, "png") << "pictures still follow";
}
