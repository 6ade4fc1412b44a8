#include "service/HttpListener.h"

#include <sys/resource.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http/FormBody.h"
#include "http/WebSocketHandler.h"

namespace gameserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Executor = asio::any_io_executor;

namespace {

// Asynchronous calls given this token return their error code as the first tuple element instead
// of throwing, so every co_await here has a failure to look at.
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
// What an idle connection reads into while it waits for its next request.
constexpr std::size_t kFirstRead = 1024;
// A refused connection is drained this long (and this much) after its
// answer, so that closing does not reset the answer away.
constexpr auto kLinger = std::chrono::seconds(1);
constexpr std::size_t kLingerBytes = 256 * 1024;

// Cleared when the listener stops: answers and timers arriving after that
// are dropped instead of reaching an I/O context that no thread runs.
struct Liveness {
    // Code that may run on foreign threads holds this across both the check of `running` and the
    // post that follows. Stop therefore cannot slip in between, and a Peer or Responder kept after
    // the listener is gone still finds a valid flag, since each shares ownership of it.
    std::mutex mutex;
    bool running = true;
};

struct Connection {
    Connection(tcp::socket socket, std::string address) : stream(std::move(socket)), address(std::move(address)) {}

    beast::tcp_stream stream;
    std::string address;
    // Guarded by the registry's mutex. A connection chosen for closing stops
    // counting at once, so its place is free before it has wound down.
    bool counted = true;
    bool idle = false;
    // Valid only while `idle` is true; the entry has been erased from the list otherwise.
    std::list<std::weak_ptr<Connection>>::iterator idleAt;
};

// Counts connections in all and per address, and keeps the idle ones in the
// order they became idle, so the longest-idle go first under pressure.
class Registry {
public:
    // The evicted connections are already uncounted but still open, so the caller has to close
    // them. The list can be filled even when `admitted` is false: room was made overall, yet the
    // address itself was at its limit.
    struct Admission {
        bool admitted = false;
        std::vector<std::shared_ptr<Connection>> evicted;
    };

    Registry(std::size_t limit, std::size_t perAddressLimit) : limit(limit), perAddressLimit(perAddressLimit)
    {
        // Closing starts a little before the limit, so new clients still
        // find room while the closed ones wind down.
        highWater = limit - std::max<std::size_t>(1, limit / 20);
    }

    Admission Admit(const std::string& address)
    {
        Admission admission;
        std::lock_guard lock(mutex);
        if (total >= highWater) {
            // Enough are evicted to land just under the high-water mark. With a limit of 1000 the
            // mark is 950, so a newcomer at a total of 960 asks for 11 evictions and leaves 949,
            // if that many connections are idle.
            std::size_t surplus = total - highWater + 1;
            while (surplus-- > 0 && !idle.empty()) {
                if (auto connection = idle.front().lock()) {
                    connection->idle = false;
                    UncountLocked(*connection);
                    admission.evicted.push_back(std::move(connection));
                }
                idle.pop_front();
            }
        }
        std::size_t& mine = perAddress[address];
        if (mine >= perAddressLimit) {
            // An address at its limit gives up its own longest-idle connection.
            for (auto entry = idle.begin(); entry != idle.end(); ++entry) {
                auto connection = entry->lock();
                if (connection && connection->address == address) {
                    connection->idle = false;
                    idle.erase(entry);
                    UncountLocked(*connection);
                    admission.evicted.push_back(std::move(connection));
                    break;
                }
            }
        }
        // Checked after the evictions, because there may have been too few idle connections.
        // Between the high-water mark and the limit a newcomer still gets in when nothing could be
        // evicted.
        if (total >= limit || mine >= perAddressLimit) {
            // The lookup above creates an entry for an unknown address; a refusal must not leave
            // an empty one behind, or the map would grow with every refused address.
            if (mine == 0)
                perAddress.erase(address);
            return admission;
        }
        ++mine;
        ++total;
        admission.admitted = true;
        return admission;
    }

    // Runs once for each served connection, including evicted ones. For those the uncounting has
    // already happened and the `counted` flag keeps it from happening twice.
    void Leave(Connection& connection)
    {
        std::lock_guard lock(mutex);
        MarkBusyLocked(connection);
        UncountLocked(connection);
    }

    // Appending at the end keeps the list sorted by the time of becoming idle, so Admit can evict
    // from the front without comparing times.
    void MarkIdle(const std::shared_ptr<Connection>& connection)
    {
        std::lock_guard lock(mutex);
        if (connection->idle)
            return;
        connection->idle = true;
        connection->idleAt = idle.insert(idle.end(), connection);
    }

    void MarkBusy(Connection& connection)
    {
        std::lock_guard lock(mutex);
        MarkBusyLocked(connection);
    }

    std::size_t Total()
    {
        std::lock_guard lock(mutex);
        return total;
    }

private:
    // The caller holds the mutex, as with MarkBusyLocked. The address entry goes when its count
    // reaches zero, so the map holds just the addresses that have counted connections.
    void UncountLocked(Connection& connection)
    {
        if (!connection.counted)
            return;
        connection.counted = false;
        --total;
        auto found = perAddress.find(connection.address);
        if (found != perAddress.end() && --found->second == 0)
            perAddress.erase(found);
    }

    void MarkBusyLocked(Connection& connection)
    {
        if (!connection.idle)
            return;
        connection.idle = false;
        idle.erase(connection.idleAt);
    }

    std::mutex mutex;
    std::size_t limit, perAddressLimit, highWater;
    std::size_t total = 0;
    std::unordered_map<std::string, std::size_t> perAddress;
    std::list<std::weak_ptr<Connection>> idle;
};

// Where a connection's coroutine waits for the service's answer. The
// Responder may outlive the coroutine; `open` tells it whether anyone waits.
struct AnswerSlot {
    std::mutex mutex;
    bool open = true;
    std::optional<HttpAnswer> answer;
    // Points at a timer inside the Ask coroutine's frame. It is cleared under the mutex before
    // that timer is destroyed, so a late wake-up finds null rather than a dead timer.
    asio::steady_timer* wake = nullptr;
};

// Changes ASCII letters only, whatever the locale, which is enough for header names.
std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The answer status of a failed read, or 0 to close without one (a stream
// whose deadline passed is already closed).
int StatusForReadError(const beast::error_code& failure)
{
    if (failure == http::error::header_limit)
        return 431;
    if (failure == http::error::body_limit)
        return 413;
    if (failure == http::error::end_of_stream || failure == http::error::partial_message
        || failure == asio::error::eof || failure == asio::error::connection_reset
        || failure == asio::error::operation_aborted || failure == asio::error::broken_pipe
        || failure == asio::error::bad_descriptor)
        return 0;
    // Other errors from the HTTP parser mean a malformed request and get 400. Errors of any other
    // category, a timeout among them, close the connection without an answer.
    return failure.category() == http::make_error_code(http::error::bad_method).category() ? 400 : 0;
}

// Adds one second per full `bytesPerSecond` to the base: 10 s plus 5000 bytes at 2000 per second
// gives 12 s, as the division rounds down. A rate of zero is treated as 1 to avoid dividing by
// zero.
std::chrono::steady_clock::duration Allowance(std::chrono::seconds base, std::size_t bytes, std::size_t bytesPerSecond)
{
    return base + std::chrono::seconds(bytes / std::max<std::size_t>(1, bytesPerSecond));
}

class WebSocketSession;

// The handle a WebSocketHandler receives. It refers to the session weakly, so keeping a Peer does
// not keep the socket open, and sending or closing after the session has gone does nothing. The
// address is its own copy and stays readable.
class Peer : public WebSocketPeer {
public:
    Peer(std::weak_ptr<WebSocketSession> session, std::shared_ptr<Liveness> liveness, Executor executor,
         std::string address)
        : session(std::move(session)), liveness(std::move(liveness)), executor(executor), address(std::move(address))
    {
    }

    void Send(std::string text) override;
    void Close() override;
    const std::string& Address() const override { return address; }

private:
    template <class Work>
    void OnSession(Work work);

    std::weak_ptr<WebSocketSession> session;
    std::shared_ptr<Liveness> liveness;
    Executor executor;
    std::string address;
};

class WebSocketSession : public std::enable_shared_from_this<WebSocketSession> {
public:
    explicit WebSocketSession(beast::tcp_stream stream) : socket(std::move(stream)) {}

    // Must run on the session's own thread, which is why Peer posts to it; `outbox`, `writing` and
    // `closing` have no lock. The stream allows one write at a time, so a message only starts
    // Drain when none is running and otherwise waits its turn in the outbox.
    void Queue(std::string text)
    {
        if (closing)
            return;
        outbox.push_back(std::move(text));
        if (!writing) {
            writing = true;
            asio::co_spawn(socket.get_executor(), Drain(shared_from_this()), asio::detached);
        }
    }

    // What was queued before goes out first (the reason of an error, say).
    void Close()
    {
        if (closing)
            return;
        closing = true;
        if (!writing)
            asio::co_spawn(socket.get_executor(), CloseNow(shared_from_this()), asio::detached);
    }

    websocket::stream<beast::tcp_stream> socket;
    bool closing = false;

private:
    static asio::awaitable<void> Drain(std::shared_ptr<WebSocketSession> self)
    {
        while (!self->outbox.empty()) {
            std::string text = std::move(self->outbox.front());
            self->outbox.pop_front();
            self->socket.text(true);
            auto [failure, written] = co_await self->socket.async_write(asio::buffer(text), kTuple);
            if (failure)
                break;
        }
        self->outbox.clear();
        self->writing = false;
        if (self->closing)
            co_await CloseNow(self);
    }

    static asio::awaitable<void> CloseNow(std::shared_ptr<WebSocketSession> self)
    {
        auto [failure] = co_await self->socket.async_close(websocket::close_code::normal, kTuple);
        (void)failure;
    }

    std::deque<std::string> outbox;
    bool writing = false;
};

// Defers the work to the session's thread, so callers on any thread need no lock of their own. The
// weak pointer is resolved there, at the moment of running, not when the work is posted.
template <class Work>
void Peer::OnSession(Work work)
{
    std::lock_guard lock(liveness->mutex);
    if (!liveness->running)
        return;
    asio::post(executor, [weak = session, work = std::move(work)]() mutable {
        if (auto live = weak.lock())
            work(*live);
    });
}

void Peer::Send(std::string text)
{
    OnSession([text = std::move(text)](WebSocketSession& live) mutable { live.Queue(std::move(text)); });
}

void Peer::Close()
{
    OnSession([](WebSocketSession& live) { live.Close(); });
}

}  // namespace

struct HttpListener::Impl {
    Impl(const HttpListenerSettings& settings, HttpService& service)
        : settings(settings), service(service), registry(settings.maxConnections, settings.maxConnectionsPerAddress)
    {
    }
    ~Impl();

    asio::awaitable<void> Accept();
    asio::awaitable<void> Serve(std::shared_ptr<Connection> connection);
    asio::awaitable<void> Refuse(tcp::socket socket);
    asio::awaitable<void> ServeWebSocket(std::shared_ptr<Connection> connection, http::request<http::string_body> upgrade,
                                         HttpRequest request);
    asio::awaitable<HttpAnswer> Ask(Connection& connection, HttpRequest request);
    asio::awaitable<bool> Write(beast::tcp_stream& stream, HttpAnswer answer, unsigned version, bool keepAlive,
                                bool headOnly);
    asio::awaitable<void> Linger(beast::tcp_stream& stream);

    HttpListenerSettings settings;
    // Held by reference, so the service has to outlive the listener.
    HttpService& service;
    Registry registry;
    std::shared_ptr<Liveness> liveness = std::make_shared<Liveness>();
    // One context per I/O thread. A connection stays on the context it was accepted for, so its
    // coroutine needs no strand. The matching guards keep run() from returning while a context has
    // nothing to do.
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    std::optional<tcp::acceptor> acceptor;
    std::vector<std::thread> threads;
    std::atomic<std::size_t> nextContext{0};
    std::uint16_t port = 0;
    // A plain flag, as is the thread list beside it, so Run and Stop must not be called at the
    // same time from different threads.
    bool stopped = false;
};

// The acceptor and the guards refer to the contexts and have to go first. Clearing the contexts
// here, while the registry still exists, matters because each destroyed Serve frame calls Leave on
// it.
HttpListener::Impl::~Impl()
{
    acceptor.reset();
    guards.clear();
    // Destroying a context destroys the coroutines still waiting on it.
    contexts.clear();
}

asio::awaitable<void> HttpListener::Impl::Accept()
{
    for (;;) {
        // The acceptor runs on the first context, but each new socket is created for the next
        // context in turn, which spreads connections over the threads.
        asio::io_context& context = *contexts[nextContext++ % contexts.size()];
        auto [failure, socket] = co_await acceptor->async_accept(context, kTuple);
        if (failure == asio::error::operation_aborted || !acceptor->is_open())
            co_return;
        if (failure) {
            // Out of descriptors or memory: wait for some connections to close.
            asio::steady_timer pause(acceptor->get_executor(), std::chrono::milliseconds(50));
            co_await pause.async_wait(kTuple);
            continue;
        }
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto remote = socket.remote_endpoint(ignored);
        // An IPv4 client arriving on an IPv6 socket shows up as a mapped address. Reducing it to
        // the plain IPv4 form makes it count against the same per-address limit either way.
        std::string address = remote.address().is_v6() && remote.address().to_v6().is_v4_mapped()
                                ? remote.address().to_v6().to_v4().to_string()
                                : remote.address().to_string();
        Registry::Admission admission = registry.Admit(address);
        for (auto& evicted : admission.evicted) {
            // The evicted stream may belong to another thread, so the close is posted to its own
            // executor. It makes the pending read in Serve fail, which ends that coroutine; the
            // captured pointer keeps the connection alive until then.
            asio::post(evicted->stream.get_executor(), [evicted] {
                beast::error_code ignored;
                evicted->stream.socket().close(ignored);
            });
        }
        if (!admission.admitted) {
            asio::co_spawn(context, Refuse(std::move(socket)), asio::detached);
            continue;
        }
        auto connection = std::make_shared<Connection>(std::move(socket), std::move(address));
        asio::co_spawn(context, Serve(std::move(connection)), asio::detached);
    }
}

// Answers without reading any request, and the connection never enters the registry, so it takes
// no place from others.
asio::awaitable<void> HttpListener::Impl::Refuse(tcp::socket socket)
{
    beast::tcp_stream stream(std::move(socket));
    HttpAnswer answer = service.Refusal(503);
    answer.headers.emplace_back("Retry-After", std::to_string(settings.retryAfterSeconds));
    if (co_await Write(stream, std::move(answer), 11, false, false))
        co_await Linger(stream);
}

asio::awaitable<bool> HttpListener::Impl::Write(beast::tcp_stream& stream, HttpAnswer answer, unsigned version,
                                                bool keepAlive, bool headOnly)
{
    http::response<http::string_body> response{static_cast<http::status>(answer.status), version};
    if (!answer.contentType.empty())
        response.set(http::field::content_type, answer.contentType);
    for (auto& [name, value] : answer.headers)
        response.set(name, value);
    response.keep_alive(keepAlive);
    std::size_t length = answer.body.size();
    // A HEAD answer states the length the body would have had but carries none of it.
    if (headOnly) {
        response.content_length(length);
    } else {
        response.body() = std::move(answer.body);
        response.prepare_payload();
    }
    stream.expires_after(Allowance(settings.readTimeout, length, settings.bodyMinBytesPerSecond));
    auto [failure, written] = co_await http::async_write(stream, response, kTuple);
    co_return !failure;
}

// Ends the sending side, then discards input until the client closes, the time runs out or the
// byte cap is reached. The deadline is set once and covers the whole loop, so a client that keeps
// sending cannot prolong it.
asio::awaitable<void> HttpListener::Impl::Linger(beast::tcp_stream& stream)
{
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream.expires_after(kLinger);
    std::size_t drained = 0;
    std::vector<char> sink(16 * 1024);
    while (drained < kLingerBytes) {
        auto [failure, n] = co_await stream.async_read_some(asio::buffer(sink), kTuple);
        if (failure)
            break;
        drained += n;
    }
}

// Suspends on a timer that never expires by itself; the Responder stores the answer and cancels
// the timer to wake it. An answer given before Handle returns is found on the first pass, without
// waiting. Later answers cannot be missed, because the cancel is posted to the thread this
// coroutine runs on and so cannot fall between the check and the wait.
asio::awaitable<HttpAnswer> HttpListener::Impl::Ask(Connection& connection, HttpRequest request)
{
    asio::steady_timer wake(connection.stream.get_executor(), asio::steady_timer::time_point::max());
    auto slot = std::make_shared<AnswerSlot>();
    slot->wake = &wake;
    // Declared after the timer so that it is destroyed first, even when the whole frame is torn
    // down during a wait.
    struct Closer {
        AnswerSlot& slot;
        ~Closer()
        {
            std::lock_guard lock(slot.mutex);
            slot.open = false;
            slot.wake = nullptr;
        }
    } closer{*slot};

    Responder respond = [slot, liveness = liveness, executor = connection.stream.get_executor()](HttpAnswer answer) {
        std::lock_guard alive(liveness->mutex);
        if (!liveness->running)
            return;
        {
            std::lock_guard lock(slot->mutex);
            // Only the first answer counts; repeats, and answers nobody waits for any more, are
            // dropped.
            if (!slot->open || slot->answer)
                return;
            slot->answer = std::move(answer);
        }
        asio::post(executor, [slot] {
            std::lock_guard lock(slot->mutex);
            if (slot->wake)
                slot->wake->cancel();
        });
    };
    // Runs on the I/O thread, so a service that blocks here holds up every other connection of the
    // same context.
    service.Handle(std::move(request), std::move(respond));
    for (;;) {
        {
            std::lock_guard lock(slot->mutex);
            if (slot->answer)
                co_return std::move(*slot->answer);
        }
        co_await wake.async_wait(kTuple);
    }
}

asio::awaitable<void> HttpListener::Impl::Serve(std::shared_ptr<Connection> connection)
{
    // Gives the registry place back on every way out, including destruction of a suspended frame.
    // It owns its own reference because `connection` is moved away for a WebSocket.
    struct Leaver {
        Registry& registry;
        std::shared_ptr<Connection> connection;
        ~Leaver() { registry.Leave(*connection); }
    } leaver{registry, connection};

    beast::tcp_stream& stream = connection->stream;
    beast::flat_buffer buffer;
    std::size_t served = 0;
    // The first request's header is due within the header time of the
    // connection's start; later ones within that of their first byte.
    stream.expires_after(settings.headerTimeout);
    for (;;) {
        // Bytes left over from the previous read belong to a pipelined request. In that case the
        // connection is not idle and parsing starts at once.
        if (buffer.size() == 0) {
            // Between requests a connection is idle, the first to go when
            // connections run short; a new one has its header time instead.
            if (served > 0) {
                buffer.shrink_to_fit();
                stream.expires_after(settings.keepAliveTimeout);
                registry.MarkIdle(connection);
            }
            auto [failure, n] = co_await stream.async_read_some(buffer.prepare(kFirstRead), kTuple);
            registry.MarkBusy(*connection);
            if (failure)
                co_return;
            buffer.commit(n);
        }
        if (served > 0)
            stream.expires_after(settings.headerTimeout);

        http::request_parser<http::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(std::min<std::size_t>(settings.maxHeaderBytes, UINT32_MAX)));
        parser.body_limit(settings.maxBodyBytes);
        auto [headerFailure, headerBytes] = co_await http::async_read_header(stream, buffer, parser, kTuple);
        if (headerFailure) {
            int status = StatusForReadError(headerFailure);
            if (status != 0 && co_await Write(stream, service.Refusal(status), 11, false, false))
                co_await Linger(stream);
            co_return;
        }

        auto& header = parser.get();
        unsigned version = header.version();
        // Framing that two parties could read two ways is refused.
        std::size_t lengths = header.count(http::field::content_length);
        bool hasTransferEncoding = header.count(http::field::transfer_encoding) > 0;
        if (lengths > 1 || (lengths == 1 && hasTransferEncoding) || (hasTransferEncoding && !parser.chunked())) {
            if (co_await Write(stream, service.Refusal(400), version, false, false))
                co_await Linger(stream);
            co_return;
        }

        std::string_view target = header.target();
        // The query is cut off before decoding, so a question mark that decoding produces remains
        // part of the path. "/shop/list?x=1" gives the path "shop/list" and the query "x=1", which
        // is left undecoded.
        std::string_view pathPart = target.substr(0, target.find('?'));
        if (!pathPart.empty() && pathPart.front() == '/')
            pathPart.remove_prefix(1);
        HttpRequest request;
        FormBody::PercentDecode(pathPart, false, request.path);
        if (pathPart.size() < target.size() && target.find('?') != std::string_view::npos)
            request.query = std::string(target.substr(target.find('?') + 1));

        // An endpoint can only lower the general limit, never raise it. A declared length above
        // the result is refused before the rest of the body is read; a chunked body has no
        // declared length and meets the limit while it is being read.
        std::size_t limit = std::min(settings.maxBodyBytes, service.BodyLimit(request.path));
        if (parser.content_length() && *parser.content_length() > limit) {
            if (co_await Write(stream, service.Refusal(413), version, false, false))
                co_await Linger(stream);
            co_return;
        }
        parser.body_limit(limit);

        if (!parser.is_done()) {
            auto expect = header.find(http::field::expect);
            // Such a client holds its body back until it sees this interim answer, so it has to go
            // out before the read loop.
            if (expect != header.end() && beast::iequals(expect->value(), "100-continue")) {
                static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
                stream.expires_after(settings.readTimeout);
                auto [failure, n] = co_await asio::async_write(stream, asio::buffer(kContinue), kTuple);
                if (failure)
                    co_return;
            }
            // The body must keep up a minimum rate after a grace time: by
            // each moment it must have come that far.
            auto bodyStart = std::chrono::steady_clock::now();
            std::size_t received = 0;
            while (!parser.is_done()) {
                // Counted from the start of the body, not from the last read. With 10 s of grace
                // and 1000 bytes per second, the deadline is 10 s at first and 15 s once 5000
                // bytes have come; trickling single bytes does not extend it.
                stream.expires_at(bodyStart + Allowance(settings.readTimeout, received, settings.bodyMinBytesPerSecond));
                auto [bodyFailure, bodyBytes] = co_await http::async_read_some(stream, buffer, parser, kTuple);
                if (bodyFailure) {
                    int status = StatusForReadError(bodyFailure);
                    if (status != 0 && co_await Write(stream, service.Refusal(status), version, false, false))
                        co_await Linger(stream);
                    co_return;
                }
                received += bodyBytes;
            }
        }

        request.method = std::string(header.method_string());
        request.peer = connection->address;
        for (const auto& field : header)
            request.headers.emplace(Lower(field.name_string()), std::string(field.value()));

        // `header` refers into the parser, so nothing may use it after release(). The connection
        // remains counted for as long as the WebSocket lives, because `leaver` is destroyed only
        // after this call.
        if (settings.webSockets && request.path == settings.webSocketPath && websocket::is_upgrade(header)) {
            co_await ServeWebSocket(std::move(connection), parser.release(), std::move(request));
            co_return;
        }

        request.body = std::move(header.body());
        // With a maximum of 100, the hundredth request makes `served` 100, fails the comparison
        // and is answered with the connection marked to close.
        bool keepAlive = header.keep_alive() && ++served < settings.keepAliveMaxCount;
        bool headOnly = header.method() == http::verb::head;
        HttpAnswer answer = co_await Ask(*connection, std::move(request));
        if (!co_await Write(stream, std::move(answer), version, keepAlive, headOnly) || !keepAlive)
            break;
    }
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

asio::awaitable<void> HttpListener::Impl::ServeWebSocket(std::shared_ptr<Connection> connection,
                                                         http::request<http::string_body> upgrade, HttpRequest request)
{
    auto session = std::make_shared<WebSocketSession>(std::move(connection->stream));
    // The WebSocket layer has its own timeouts, set below. A deadline left over from the HTTP
    // phase would cut the session off in the middle.
    beast::get_lowest_layer(session->socket).expires_never();
    websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeouts.handshake_timeout = settings.headerTimeout;
    timeouts.idle_timeout = settings.keepAliveTimeout;
    // Pings go out on a quiet connection, so a client that still responds stays connected and one
    // that has vanished runs into the idle timeout.
    timeouts.keep_alive_pings = true;
    session->socket.set_option(timeouts);
    session->socket.read_message_max(settings.maxBodyBytes);
    auto [failure] = co_await session->socket.async_accept(upgrade, kTuple);
    if (failure)
        co_return;

    auto executor = session->socket.get_executor();
    auto peer = std::make_shared<Peer>(session, liveness, executor, connection->address);
    std::shared_ptr<WebSocketHandler> handler = settings.webSockets;
    // Called only after a successful handshake. The handler's calls for one session all come from
    // this coroutine, in order, so a slow handler delays the other connections on the thread too.
    handler->OnOpen(peer, request);
    beast::flat_buffer incoming;
    for (;;) {
        auto [readFailure, n] = co_await session->socket.async_read(incoming, kTuple);
        if (readFailure)
            break;
        handler->OnMessage(peer, beast::buffers_to_string(incoming.data()));
        // Reads append to the buffer; without this the next message would begin with the previous
        // one.
        incoming.consume(incoming.size());
    }
    // From here Queue and Close do nothing, so a handler that still sends from OnClose starts no
    // write on the dead stream.
    session->closing = true;
    handler->OnClose(peer);
}

HttpListener::HttpListener(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

HttpListener::~HttpListener() { Stop(); }

// Returns null with `error` set on failure. On success the port is already listening, so clients
// can queue up, but nothing is accepted before Run.
std::unique_ptr<HttpListener> HttpListener::Open(const HttpListenerSettings& settings, HttpService& service,
                                                  std::string& error)
{
    if (settings.ioThreads < 1 || settings.maxConnections < 1 || settings.maxConnectionsPerAddress < 1) {
        error = "invalid settings: io threads and connection limits must be at least 1";
        return nullptr;
    }
    // Every connection is a descriptor; the soft limit is often far below
    // what the system allows.
    rlimit files{};
    // Affects the whole process. If raising the limit fails, the listener carries on with the old
    // one.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    auto impl = std::make_unique<Impl>(settings, service);
    for (int i = 0; i < settings.ioThreads; ++i) {
        impl->contexts.push_back(std::make_unique<asio::io_context>(1));
        impl->guards.push_back(asio::make_work_guard(*impl->contexts.back()));
    }
    beast::error_code failure;
    auto address = asio::ip::make_address(settings.host, failure);
    if (failure) {
        error = "cannot listen on " + settings.host + ": not an address";
        return nullptr;
    }
    tcp::endpoint endpoint(address, settings.port);
    impl->acceptor.emplace(*impl->contexts.front());
    impl->acceptor->open(endpoint.protocol(), failure);
    if (!failure)
        impl->acceptor->set_option(asio::socket_base::reuse_address(true), failure);
    if (!failure)
        impl->acceptor->bind(endpoint, failure);
    if (!failure)
        impl->acceptor->listen(asio::socket_base::max_listen_connections, failure);
    if (failure) {
        error = "cannot listen on " + settings.host + ":" + std::to_string(settings.port) + ": " + failure.message();
        return nullptr;
    }
    // Read back from the socket because a configured port of 0 lets the system choose one.
    impl->port = impl->acceptor->local_endpoint().port();
    return std::unique_ptr<HttpListener>(new HttpListener(std::move(impl)));
}

// Returns at once, leaving the work to the new threads. A second call, or one after Stop, does
// nothing.
void HttpListener::Run()
{
    if (!impl->threads.empty() || impl->stopped)
        return;
    asio::co_spawn(*impl->contexts.front(), impl->Accept(), asio::detached);
    for (auto& context : impl->contexts)
        impl->threads.emplace_back([&context = *context] { context.run(); });
}

std::uint16_t HttpListener::Port() const { return impl->port; }

// Leaves out evicted connections that are still winding down and refused ones being answered.
std::size_t HttpListener::OpenConnections() const { return impl->registry.Total(); }

// May be called from any thread. The work runs on the first I/O thread, which also accepts
// connections, so it should be short; work still pending at Stop never runs.
void HttpListener::RunAfter(std::chrono::milliseconds delay, std::function<void()> work)
{
    std::unique_lock alive(impl->liveness->mutex);
    if (!impl->liveness->running) {
        alive.unlock();
        return;  // `work` is destroyed outside the lock
    }
    asio::io_context& context = *impl->contexts.front();
    asio::post(context, [&context, delay, work = std::move(work)]() mutable {
        // Created on the context's own thread, since a timer must not be used from two threads.
        // The handler's copy of the pointer keeps it alive until it fires.
        auto timer = std::make_shared<asio::steady_timer>(context, delay);
        timer->async_wait([timer, work = std::move(work)](const beast::error_code& failure) mutable {
            if (!failure)
                work();
        });
    });
}

// Must not be called from an I/O thread, such as from RunAfter work, because it joins those
// threads. Clearing `running` first shuts out new posts, and the acceptor is closed only after the
// join, when no thread can be using it. Suspended coroutines stay as they are until Impl is
// destroyed.
void HttpListener::Stop()
{
    if (!impl || impl->stopped)
        return;
    impl->stopped = true;
    {
        std::lock_guard alive(impl->liveness->mutex);
        impl->liveness->running = false;
    }
    for (auto& context : impl->contexts)
        context->stop();
    for (auto& thread : impl->threads)
        thread.join();
    beast::error_code ignored;
    impl->acceptor->close(ignored);
}

}  // namespace gameserver
