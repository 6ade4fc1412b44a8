/*
 * Runs the HTTP listener on a real local port with a small service behind it, and checks replies
 * that are given later, from other threads or after a delay. The service wraps each responder in a
 * HeldReply; the host supplies the timers, through the listener, and a worker that owns the
 * database. Clients block on their own threads, so a test can wait until requests are held, answer
 * them in its own order and then collect what each client received. The last test takes the
 * WebSocket route, where an upgrade leads to a handler instead of the service.
 */
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ServerHarness.h"
#include "db/Database.h"
#include "db/Statement.h"
#include "http/HeldReply.h"
#include "http/Reply.h"
#include "http/WebSocketHandler.h"
#include "service/HttpListener.h"
#include "service/WorkerPool.h"

namespace servertest {
namespace {

using namespace std::chrono_literals;
using gameserver::HeldReply;
using gameserver::HttpAnswer;
using gameserver::HttpRequest;
using gameserver::Reply;
using gameserver::Responder;

// The server side of held replies: the listener's timers and one worker
// with its own database.
class Host : public gameserver::HeldReplyHost {
public:
    explicit Host(const std::filesystem::path& file)
    {
        std::string error;
        // A failed open shows only as a null database, which SetUp asserts on.
        database = gameserver::Database::Open(file.string(), error);
    }

    void RunAfter(std::chrono::milliseconds delay, std::function<void()> work) override
    {
        // Without a listener there is no timer to run on, so the work is dropped.
        if (listener)
            listener->RunAfter(delay, std::move(work));
    }
    void RunOnWorker(std::function<void(gameserver::Database&)> work) override
    {
        // The pool has a single worker, so the jobs posted here use the database one at a time.
        workers.Post([this, work = std::move(work)] { work(*database); });
    }

    // Not owned. The fixture sets it once the listener exists, and a test that destroys the
    // listener early has to null it.
    gameserver::HttpListener* listener = nullptr;
    std::unique_ptr<gameserver::Database> database;
    // Declared after the database and so destroyed before it, which keeps the connection alive for
    // as long as the pool exists.
    gameserver::WorkerPool workers{1};
};

// "hold" keeps the reply for the test to answer, "timer" answers from the
// database after a delay, "drop" lets go of it unanswered, anything else
// answers "plain" at once.
class Service : public gameserver::HttpService {
public:
    explicit Service(std::shared_ptr<Host> host) : host(std::move(host)) {}

    std::size_t BodyLimit(std::string_view) const override { return 1024; }
    HttpAnswer Refusal(int status) const override { return HttpAnswer::Of(Reply::Refusal("refused", status)); }
    void Handle(HttpRequest request, Responder respond) override
    {
        // Copies of a HeldReply refer to the same pending answer. On the "drop" path this local is
        // the only one, and its end without an answer is what the client gets to see.
        HeldReply reply(std::move(respond), host);
        if (request.path == "hold") {
            std::lock_guard lock(mutex);
            held.push_back(reply);
            tags.push_back(request.query);
            changed.notify_all();
        } else if (request.path == "timer") {
            // The query is the delay in milliseconds, so "timer?50" answers after 50 ms. The
            // function runs on the host's worker with the database, not on the I/O thread.
            reply.AnswerAfter(std::chrono::milliseconds(std::stoi(request.query)), [](gameserver::Database& database) {
                gameserver::Statement product = database.Prepare("SELECT 6 * 7");
                product.Step();
                return Reply::Success("from the timer").With("value", product.Int(0));
            });
            // The reply is also kept, so that a test can answer it before the timer does.
            std::lock_guard lock(mutex);
            held.push_back(reply);
            tags.push_back(request.query);
            changed.notify_all();
        } else if (request.path != "drop") {
            reply.Answer(Reply::Success("plain"));
        }
    }

    // Waits (bounded) until `count` replies are held; false when they never came.
    bool WaitForHeld(std::size_t count)
    {
        // The predicate is checked under the lock before sleeping, so a request that arrived
        // earlier is not missed.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return held.size() >= count; });
    }

    std::shared_ptr<Host> host;
    // Guards held and tags, which the I/O thread fills while the test thread reads them. The two
    // vectors grow together, so equal indexes belong to the same request.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<HeldReply> held;
    std::vector<std::string> tags;  // the query of each held request
};

// Records opened and closed connections for the test and echoes messages; the text "bye" makes the
// server side start the close.
class TestSockets : public gameserver::WebSocketHandler {
public:
    void OnOpen(const std::shared_ptr<gameserver::WebSocketPeer>& peer, const HttpRequest& upgrade) override
    {
        std::lock_guard lock(mutex);
        peers.push_back(peer);
        queries.push_back(upgrade.query);
        changed.notify_all();
    }
    void OnMessage(const std::shared_ptr<gameserver::WebSocketPeer>& peer, std::string text) override
    {
        if (text == "bye")
            peer->Close();
        else
            peer->Send("echo:" + text);
    }
    void OnClose(const std::shared_ptr<gameserver::WebSocketPeer>&) override
    {
        std::lock_guard lock(mutex);
        ++closed;
        changed.notify_all();
    }

    // The predicate runs with the mutex held, so it may read peers, queries and closed directly
    // but must not lock again.
    template <class Predicate>
    bool WaitFor(Predicate predicate)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, predicate);
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<gameserver::WebSocketPeer>> peers;
    std::vector<std::string> queries;
    int closed = 0;
};

class Listener : public ::testing::Test {
public:
    void SetUp() override
    {
        std::random_device seed;
        // A random number in the name keeps test processes running side by side off each other's
        // database.
        file = std::filesystem::temp_directory_path() / ("listener-test-" + std::to_string(seed()) + ".db");
        host = std::make_shared<Host>(file);
        ASSERT_TRUE(host->database);
        service = std::make_unique<Service>(host);
        sockets = std::make_shared<TestSockets>();
        gameserver::HttpListenerSettings settings;
        settings.ioThreads = 1;  // one thread for every connection: nothing may wait on it
        // Short request deadlines, which a held reply may outlast.
        settings.headerTimeout = std::chrono::seconds(1);
        settings.readTimeout = std::chrono::seconds(1);
        settings.webSocketPath = "socket";
        settings.webSockets = sockets;
        std::string error;
        // The listener takes the service by reference, so the service must outlive it.
        listener = gameserver::HttpListener::Open(settings, *service, error);
        ASSERT_TRUE(listener) << error;
        // Set before Run, because a request may arrive as soon as the listener runs and a timed
        // one needs the host's timer.
        host->listener = listener.get();
        listener->Run();
        // The settings name no port, so the listener is asked which one it got.
        port = listener->Port();
    }

    void TearDown() override
    {
        // The order matters: first the listener, so no new requests come in, then the worker, so
        // no job is still running, and only then the service they used.
        listener.reset();
        host->workers.Stop();
        service.reset();
        std::filesystem::remove(file);
    }

    std::filesystem::path file;
    std::shared_ptr<Host> host;
    std::unique_ptr<Service> service;
    std::shared_ptr<TestSockets> sockets;
    std::unique_ptr<gameserver::HttpListener> listener;
    std::uint16_t port = 0;
};

// The target is given without its leading slash, the same form in which the service compares
// paths.
std::string Request(const std::string& target) { return "GET /" + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

// A blocking client on its own thread for one request.
struct PendingRequest {
    // The thread captures this, so the object must not move; the tests keep it as a local or
    // behind a unique_ptr.
    PendingRequest(std::uint16_t port, const std::string& target)
        : thread([this, port, target] { reply = SendRaw(port, Request(target)); })
    {
    }
    // Call exactly once: a second join throws, and destroying the object with its thread unjoined
    // ends the process. The join also makes reading the reply free of races.
    HttpReply Get()
    {
        thread.join();
        return reply;
    }
    HttpReply reply;
    // Declared after reply, so the reply is constructed before the thread can write to it.
    std::thread thread;
};

TEST_F(Listener, HeldRepliesWaitWithoutHoldingAThreadAndTheFirstAnswerCounts)
{
    std::vector<std::unique_ptr<PendingRequest>> waiting;
    for (int i = 0; i < 5; ++i)
        waiting.push_back(std::make_unique<PendingRequest>(port, "hold?" + std::to_string(i)));
    // The clients race each other, so the order of arrival is not the order of i. The tags tell
    // which held reply belongs to which request.
    ASSERT_TRUE(service->WaitForHeld(5));

    HttpReply plain = SendRaw(port, Request("other"));
    EXPECT_EQ(plain.json.value("message", ""), "plain") << "the only I/O thread still serves others";

    std::vector<HeldReply> held;
    std::vector<std::string> tags;
    {
        // Copies the handles under the lock and answers them outside it; the copies still reach
        // the original clients.
        std::lock_guard lock(service->mutex);
        held = service->held;
        tags = service->tags;
    }
    // Answered from another thread, last first.
    std::thread answerer([&] {
        // Counts down with an unsigned index: the test sees i before the decrement, so the body
        // runs for 4, 3, 2, 1, 0 and stops without wrapping.
        for (std::size_t i = held.size(); i-- > 0;)
            held[i].Answer(Reply::Success("held " + tags[i]));
    });
    answerer.join();
    for (auto& reply : held) {
        EXPECT_TRUE(reply.Answered());
        // A second answer has to be ignored, which the clients confirm below by receiving the
        // "held" message.
        reply.Answer(Reply::Refusal("too late"));
    }
    for (int i = 0; i < 5; ++i) {
        HttpReply reply = waiting[static_cast<std::size_t>(i)]->Get();
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.json.value("message", ""), "held " + std::to_string(i)) << "each client gets its own, once";
    }
}

TEST_F(Listener, ATimerAnswersFromAWorkerUnlessTheReplyWasGivenFirst)
{
    PendingRequest timed(port, "timer?50");
    HttpReply fromTimer = timed.Get();
    EXPECT_EQ(fromTimer.json.value("message", ""), "from the timer");
    EXPECT_EQ(fromTimer.json.value("value", 0), 42);

    // 1500 ms is longer than the one-second header and read timeouts set in SetUp, so those
    // deadlines must not cut off a reply that is still pending.
    PendingRequest late(port, "timer?1500");
    EXPECT_EQ(late.Get().json.value("value", 0), 42) << "a reply may come after the request's own deadlines";

    PendingRequest early(port, "timer?600000");
    // Timed replies stay in the list even after they are answered, so the third entry is this
    // request and back() refers to it.
    ASSERT_TRUE(service->WaitForHeld(3));
    {
        std::lock_guard lock(service->mutex);
        // The timer is set to ten minutes, so an answer that arrives now can only be this one.
        service->held.back().Answer(Reply::Success("before the timer"));
    }
    EXPECT_EQ(early.Get().json.value("message", ""), "before the timer");
}

TEST_F(Listener, AReplyLetGoUnansweredTellsTheClientToRetry)
{
    HttpReply reply = SendRaw(port, Request("drop"));
    // Nobody answered, yet the client is not left hanging: letting go of the last handle sends a
    // 503.
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.json.value("message", ""), "The server is busy, please try again");
}

TEST_F(Listener, StoppingWithHeldRepliesClosesTheirConnections)
{
    PendingRequest first(port, "hold");
    PendingRequest timed(port, "timer?600000");
    ASSERT_TRUE(service->WaitForHeld(2));
    // Destroys the listener while two replies are pending, one of them with its timer still armed.
    listener.reset();
    // From here on the host drops new timers instead of calling the destroyed listener.
    host->listener = nullptr;
    // A status of 0 means the connection ended without any HTTP response.
    EXPECT_EQ(first.Get().status, 0);
    EXPECT_EQ(timed.Get().status, 0);
    // Answers and timers after the listener is gone go nowhere.
    std::lock_guard lock(service->mutex);
    for (auto& reply : service->held) {
        reply.Answer(Reply::Success("nobody listens"));
        reply.AnswerAfter(1ms, [](gameserver::Database&) { return Reply::Success("nor here"); });
    }
}

TEST_F(Listener, WebSocketUpgradesGoToTheHandler)
{
    namespace asio = boost::asio;
    namespace websocket = boost::beast::websocket;
    // The client uses only blocking calls, so this context never has to be run.
    asio::io_context context;
    asio::ip::tcp::socket socket(context);
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    websocket::stream<asio::ip::tcp::socket> client(std::move(socket));
    client.handshake("127.0.0.1", "/socket?room=7");
    // The handshake may return on the client before the handler has recorded the peer, so the test
    // waits for OnOpen.
    ASSERT_TRUE(sockets->WaitFor([&] { return sockets->peers.size() == 1; }));
    // The query of the upgrade request reaches the handler without the question mark.
    EXPECT_EQ(sockets->queries.front(), "room=7");
    EXPECT_EQ(sockets->peers.front()->Address(), "127.0.0.1");

    boost::beast::flat_buffer buffer;
    auto next = [&] {
        // A read appends to the buffer, so without clearing it the second message would come back
        // joined to the first.
        buffer.clear();
        client.read(buffer);
        return boost::beast::buffers_to_string(buffer.data());
    };
    client.write(asio::buffer(std::string("hello")));
    EXPECT_EQ(next(), "echo:hello");
    // The handler may push from any thread.
    std::thread([peer = sockets->peers.front()] { peer->Send("pushed"); }).join();
    EXPECT_EQ(next(), "pushed");

    // Plain requests to the same path still reach the service.
    EXPECT_EQ(SendRaw(port, Request("socket")).json.value("message", ""), "plain");

    // The handler answers "bye" by closing. The client's next read then ends with the closed
    // error, taken as a code here so that it does not throw.
    client.write(asio::buffer(std::string("bye")));
    boost::beast::error_code closed;
    client.read(buffer, closed);
    EXPECT_EQ(closed, websocket::error::closed);
    // OnClose runs on the server's side in its own time, so this is waited for too; the count must
    // be exactly one.
    EXPECT_TRUE(sockets->WaitFor([&] { return sockets->closed == 1; }));
    sockets->peers.front()->Send("after the close");  // ignored
}

}  // namespace
}  // namespace servertest
