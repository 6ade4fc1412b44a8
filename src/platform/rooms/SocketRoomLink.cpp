/*
 * Carries text messages between a polling caller and a WebSocket served by a separate io thread.
 * Open starts that thread, which resolves, connects and shakes hands with blocking calls, then
 * runs the io_context for asynchronous reads and writes. Send posts its text to the context, so
 * the outbox and its flags need no lock. Receive drains the inbox under the mutex and reports
 * whether the connection has ended. The destructor stops the context, joins the thread and runs
 * the leftover handlers.
 */
#include "platform/rooms/SocketRoomLink.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

// The connection's thread: connects, reads into the inbox and writes the
// outbox in order. The link owns it; the thread holds it while it runs.
struct SocketRoomLink::Connection : std::enable_shared_from_this<Connection> {
    // Declared before ws, which is built on it and so has to be destroyed first.
    asio::io_context context;
    websocket::stream<beast::tcp_stream> ws{context};
    beast::flat_buffer buffer;
    std::deque<std::string> outbox;  // io thread only
    bool writing = false;
    // True from the handshake until a read or write fails; a posted text that runs while it is
    // false is dropped.
    bool open = false;

    std::mutex mutex;
    std::deque<std::string> inbox;
    bool closed = false;  // the connection ended (or never opened)
    std::thread thread;

    void Arrived(std::string text) {
        std::lock_guard lock(mutex);
        inbox.push_back(std::move(text));
    }
    void Ended() {
        std::lock_guard lock(mutex);
        closed = true;
    }

    void Start(const Address& address, const std::string& token) {
        auto self = shared_from_this();
        // The address and token are copied in, because the thread can outlive the references
        // passed to Start.
        thread = std::thread([self, address, token] {
            beast::error_code ec;
            asio::ip::tcp::resolver resolver(self->context);
            auto endpoints = resolver.resolve(address.host, std::to_string(address.port), ec);
            if (!ec) {
                beast::get_lowest_layer(self->ws).expires_after(std::chrono::seconds(10));
                beast::get_lowest_layer(self->ws).connect(endpoints, ec);
            }
            if (!ec) {
                self->ws.set_option(websocket::stream_base::decorator([token](websocket::request_type& request) {
                    request.set(beast::http::field::authorization, "Bearer " + token);
                }));
                self->ws.handshake(address.host, address.path, ec);
            }
            if (ec) {
                self->Ended();
                return;
            }
            beast::get_lowest_layer(self->ws).expires_never();
            self->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
            self->open = true;
            // The first read is queued before run(), which returns once it has no work left. Texts
            // sent while connecting were posted earlier and run only now, after open is set, so
            // they go out instead of being dropped.
            self->Read();
            self->context.run();
            // Set after run() has returned, so the inbox already holds the last texts and the
            // Receive that reports the end hands them over too.
            self->Ended();
        });
    }
    void Read() {
        auto self = shared_from_this();
        ws.async_read(buffer, [self](beast::error_code ec, std::size_t) {
            if (ec) {
                self->open = false;
                return;
            }
            self->Arrived(beast::buffers_to_string(self->buffer.data()));
            // async_read appends to the buffer; without this the next text would start with the
            // previous one.
            self->buffer.consume(self->buffer.size());
            self->Read();
        });
    }
    void Post(std::string text) {
        auto self = shared_from_this();
        asio::post(context, [self, text = std::move(text)]() mutable {
            if (!self->open) return;
            self->outbox.push_back(std::move(text));
            // The stream allows one async_write at a time. While one is in flight the text just
            // waits in the outbox, and the completion handler calls Write again for it.
            if (!self->writing) self->Write();
        });
    }
    void Write() {
        if (outbox.empty() || !open) {
            writing = false;
            return;
        }
        writing = true;
        auto self = shared_from_this();
        // The asio buffer only points at the front text, so that text stays in the deque until the
        // handler pops it. Pushing to the back of a deque does not move its elements.
        ws.async_write(asio::buffer(outbox.front()), [self](beast::error_code ec, std::size_t) {
            self->outbox.pop_front();
            if (ec) {
                self->open = false;
                self->writing = false;
                return;
            }
            self->Write();
        });
    }
    void Stop() {
        auto self = shared_from_this();
        // Posted rather than called directly, since the stream may be touched only from the thread
        // that runs the context.
        asio::post(context, [self] {
            beast::error_code ignored;
            beast::get_lowest_layer(self->ws).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            beast::get_lowest_layer(self->ws).close();
            self->context.stop();
        });
        if (thread.joinable()) thread.join();
        // The aborted reads and writes still hold the link: let them finish.
        context.restart();
        // The io thread has been joined, so these handlers run on the calling thread; without the
        // restart, run() would return at once on the stopped context.
        context.run();
    }
};

SocketRoomLink::SocketRoomLink(Address address) : address_(std::move(address)) {}

SocketRoomLink::~SocketRoomLink() {
    if (connection_) connection_->Stop();
}

RoomLinkFactory SocketRoomLink::To(Address address) {
    return [address] { return std::make_unique<SocketRoomLink>(address); };
}

void SocketRoomLink::Open(const std::string& token) {
    // A link connects once: later calls do nothing, even after the connection has ended.
    if (connection_) return;
    connection_ = std::make_shared<Connection>();
    connection_->Start(address_, token);
}

void SocketRoomLink::Send(std::string text) {
    if (connection_) connection_->Post(std::move(text));
}

bool SocketRoomLink::Receive(std::deque<std::string>& arrived) {
    // A link that was never opened reports itself as ended.
    if (!connection_) return true;
    std::lock_guard lock(connection_->mutex);
    for (std::string& text : connection_->inbox) arrived.push_back(std::move(text));
    connection_->inbox.clear();
    return connection_->closed;
}

} // namespace platform
