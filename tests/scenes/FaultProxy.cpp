/*
 * Spoils chosen HTTP exchanges on a loopback port, so that tests can see how a client copes. One
 * thread accepts connections and gives each to a worker, which repeats Exchange until it returns
 * false and then closes the socket. Exchange reads a request, picks a fault, and then sends a
 * canned reply or relays upstream and damages what came back. The test's thread steers this
 * through Arm, Refuse and Listen; mutex_ guards the armed state, the request log and the lists of
 * workers and sockets.
 */
#include "FaultProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace scenetest {

namespace {

constexpr int kReadLimitSeconds = 10;

// Indexed by the value of Fault, so the order must follow the enum: Stall is 3 and gives the
// fourth name.
const char* const kFaultNames[] = {"refused connection", "reset before the reply", "reset mid-body",
                                   "stall past the timeout", "truncated body", "body not JSON",
                                   "HTML error page", "HTTP 500", "HTTP 502", "HTTP 503",
                                   "slow drip", "reply twice the size"};

void SetTimeouts(int fd) {
    timeval limit{kReadLimitSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL makes a write to a closed peer fail here instead of raising SIGPIPE, which
        // would end the whole test process.
        ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A close that the peer sees as a reset.
void Reset(int fd) {
    // This only sets an option. With lingering on and a time of zero, the worker's later close
    // drops unsent data and sends RST, so callers return false straight after.
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

// Whether the client has hung up, looking without waiting.
bool ClientGone(int fd) {
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, 0) <= 0) return false;
    if (waiting.revents & (POLLERR | POLLHUP)) return true;
    char byte;
    // Readable can mean data or end of stream; a peek tells them apart, as 0 marks the end, and
    // consumes nothing.
    return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The value of a header in a head ("Name: value\r\n" lines), or empty.
std::string HeaderValue(const std::string& head, const std::string& name) {
    std::string lower = Lower(head);
    // The leading line break ties the match to the start of a line, so "Length" cannot match
    // inside "Content-Length". Lowercasing keeps the length, so positions found in lower also hold
    // in head.
    std::string needle = "\r\n" + Lower(name) + ":";
    size_t at = lower.find(needle);
    if (at == std::string::npos) return {};
    at += needle.size();
    size_t end = head.find("\r\n", at);
    std::string value = head.substr(at, end - at);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
}

// The head without the named headers.
std::string WithoutHeaders(const std::string& head, std::initializer_list<const char*> names) {
    std::string out;
    size_t start = 0;
    while (start < head.size()) {
        size_t end = head.find("\r\n", start);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(start, end - start);
        bool drop = false;
        if (start > 0)
            for (const char* name : names)
                if (Lower(line).rfind(Lower(name) + ":", 0) == 0) drop = true;
        if (!drop) out += line + "\r\n";
        start = end + 2;
    }
    return out;
}

// Reads one request (head and Content-Length body); false when it did not come.
bool ReadRequest(int fd, std::string& head, std::string& body) {
    std::string raw;
    char buffer[8192];
    size_t headEnd;
    while ((headEnd = raw.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0 || raw.size() > (1u << 20)) return false;
        raw.append(buffer, static_cast<size_t>(n));
    }
    // The +2 keeps the last header's line break and the +4 skips the blank line. Part of the body
    // may have come with the head: with a Content-Length of 5 and 2 bytes already here, the loop
    // below waits for 3 more.
    head = raw.substr(0, headEnd + 2);
    body = raw.substr(headEnd + 4);
    std::string length = HeaderValue(head, "Content-Length");
    size_t want = length.empty() ? 0 : std::stoul(length);
    while (body.size() < want) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        body.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

std::string Reply(int status, const char* reason, const char* type, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The canned replies of faults that never reach the server.
std::optional<std::string> CannedReply(Fault fault) {
    // Exchange asks here before it opens an upstream connection; nullopt means that the fault
    // needs the server's real reply.
    switch (fault) {
    case Fault::NotJson:
        return Reply(200, "OK", "text/plain", "upstream said: all fine, probably");
    case Fault::HtmlErrorPage:
        return Reply(200, "OK", "text/html",
                     "<!DOCTYPE html><html><head><title>Sign in to the network</title></head>"
                     "<body><h1>Please sign in</h1><p>This network needs you to log in.</p></body></html>");
    case Fault::Http500:
        // A body that would pass for success, were it read.
        return Reply(500, "Internal Server Error", "application/json",
                     R"({"status":"success","message":"done","wallet":"999999","data":[]})");
    case Fault::Http502:
        return Reply(502, "Bad Gateway", "text/html", "<html><body><h1>502 Bad Gateway</h1></body></html>");
    case Fault::Http503:
        return Reply(503, "Service Unavailable", "application/json",
                     R"({"status":"error","message":"The server is busy"})");
    default:
        return std::nullopt;
    }
}

} // namespace

const char* ToString(Fault fault) { return kFaultNames[static_cast<int>(fault)]; }

FaultProxy::FaultProxy(uint16_t upstreamPort) : upstream_(upstreamPort) {
    OpenListener();
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

FaultProxy::~FaultProxy() { Stop(); }

bool FaultProxy::OpenListener() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // port_ is 0 the first time, which lets the system choose a free port, and getsockname then
    // stores the choice. Listen therefore binds the same number again, and the address the client
    // holds stays valid.
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0) {
        close(fd);
        return false;
    }
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    listener_ = fd;
    return true;
}

void FaultProxy::Arm(const std::string& path, Fault fault, bool everyRequest) {
    std::lock_guard lock(mutex_);
    armedPath_ = path;
    armed_ = fault;
    everyRequest_ = everyRequest;
    fired_ = false;
    // An exchange still running from an earlier Arm carries the old number, so its end is not
    // added to the count reset here.
    ++generation_;
    faultsEnded_ = 0;
}

void FaultProxy::Disarm() {
    std::lock_guard lock(mutex_);
    armed_.reset();
}

void FaultProxy::Refuse() {
    std::lock_guard lock(mutex_);
    // The mutex keeps the descriptor from being closed between the acceptor's check and its
    // accept4, and the swap to -1 leaves it with one closer.
    int fd = listener_.exchange(-1);
    if (fd >= 0) close(fd);
    // Kept-alive connections go too, so that no request gets through.
    for (int socket : openSockets_) shutdown(socket, SHUT_RDWR);
}

void FaultProxy::Listen() {
    std::lock_guard lock(mutex_);
    if (listener_ < 0 && !stopping_) OpenListener();
}

std::vector<FaultProxy::Seen> FaultProxy::SeenRequests() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

void FaultProxy::ClearSeen() {
    std::lock_guard lock(mutex_);
    seen_.clear();
}

void FaultProxy::Stop() {
    if (stopping_.exchange(true)) return;
    // The acceptor goes first, so that no worker can be added after the list is taken below.
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        int fd = listener_.exchange(-1);
        if (fd >= 0) close(fd);
        for (int socket : openSockets_) shutdown(socket, SHUT_RDWR);
        workers.swap(workers_);
    }
    // Joined without the mutex, because a worker needs it to remove its socket before it can
    // finish.
    for (Worker& worker : workers) worker.thread.join();
}

void FaultProxy::AcceptLoop() {
    while (!stopping_) {
        int fd = listener_;
        pollfd waiting{fd, POLLIN, 0};
        if (fd < 0 || poll(&waiting, 1, 20) <= 0) {
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        std::lock_guard lock(mutex_);
        if (listener_ != fd) continue;  // refused meanwhile
        int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::erase_if(workers_, [](Worker& worker) {
            // A worker sets done as its last act, after its final use of the mutex, so this join
            // under the lock cannot wait for a thread that wants the lock.
            if (!*worker.done) return false;
            worker.thread.join();
            return true;
        });
        // Listed under the same lock as the listener check, so a Refuse either comes before the
        // accept or finds this socket in the list.
        openSockets_.push_back(client);
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back({std::thread([this, client, done] {
                                Serve(client);
                                {
                                    std::lock_guard lock(mutex_);
                                    // Removed before the close: a closed number may be given to
                                    // another socket, which Refuse or Stop would then shut down.
                                    std::erase(openSockets_, client);
                                }
                                close(client);
                                *done = true;
                            }),
                            done});
    }
}

void FaultProxy::Serve(int client) {
    SetTimeouts(client);
    while (!stopping_ && Exchange(client)) {
    }
}

bool FaultProxy::Exchange(int client) {
    std::string head, body;
    if (!ReadRequest(client, head, body)) return false;
    size_t space = head.find(' ');
    size_t space2 = head.find(' ', space + 1);
    std::string target = head.substr(space + 1, space2 - space - 1);
    // For "GET /api/list?page=2 HTTP/1.1" the target is "/api/list?page=2" and the path becomes
    // "api/list", the form to pass to Arm.
    std::string path = target.substr(target.rfind('/', 0) == 0 ? 1 : 0);
    path = path.substr(0, path.find('?'));

    std::optional<Fault> fault;
    int generation = 0;
    {
        // Choosing and disarming under one lock gives a single-use fault to just one of several
        // requests that arrive together.
        std::lock_guard lock(mutex_);
        if (armed_ && path == armedPath_) {
            fault = armed_;
            if (!everyRequest_) armed_.reset();
            generation = generation_;
            fired_ = true;
        }
        seen_.push_back({path, HeaderValue(head, "Idempotency-Key"), fault.has_value()});
    }
    // Counted for the Arm it belongs to only.
    struct Ended {
        FaultProxy* proxy;
        int generation;
        // Runs on each later return from Exchange, before the worker closes the socket. Without a
        // fault the number is -1, which never matches, as generation_ starts at 0 and counts up.
        ~Ended() {
            std::lock_guard lock(proxy->mutex_);
            if (generation == proxy->generation_) ++proxy->faultsEnded_;
        }
    } ended{this, fault ? generation : -1};
    if (fault) {
        if (auto canned = CannedReply(*fault)) {
            SendAll(client, *canned);
            return false;
        }
    }

    // Relay: one exchange per upstream connection, and plain bodies, so the
    // faults can cut them where they like.
    int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0) return false;
    SetTimeouts(server);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(upstream_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    // "Connection: close" asks the server to hang up after its reply, so the recv loop stops at
    // end of stream and not at the timeout. A failed connect or send leaves reply empty, which
    // becomes a reset below.
    if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        SendAll(server, WithoutHeaders(head, {"Connection", "Accept-Encoding", "Keep-Alive"}) +
                            "Connection: close\r\n\r\n" + body)) {
        char buffer[16384];
        ssize_t n;
        while ((n = recv(server, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<size_t>(n));
    }
    close(server);
    size_t headEnd = reply.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        Reset(client);
        return false;
    }
    std::string replyHead = reply.substr(0, headEnd + 2);
    std::string replyBody = reply.substr(headEnd + 4);
    // A length stated in the head is left as it was: for a 10-byte body, 5 bytes follow a
    // Content-Length of 10, so the client can tell that the body is short.
    std::string half = replyHead + "\r\n" + replyBody.substr(0, replyBody.size() / 2);

    if (!fault) {
        // The client may keep its connection for another exchange, as with
        // any server, when the reply's length is given.
        if (HeaderValue(replyHead, "Content-Length").empty()) {
            SendAll(client, reply);
            return false;
        }
        // The server's Connection header speaks of the relay's own connection; passed on, it would
        // tell the client not to reuse this one.
        return SendAll(client, WithoutHeaders(replyHead, {"Connection"}) + "\r\n" + replyBody);
    }
    switch (*fault) {
    case Fault::ResetBeforeReply:
        Reset(client);
        return false;
    case Fault::ResetMidBody:
        SendAll(client, half);
        // A reset can throw away bytes the client has not read yet, so the pause gives it time to
        // take the half body.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Reset(client);
        return false;
    case Fault::TruncatedBody:
        SendAll(client, half);
        shutdown(client, SHUT_WR);
        return false;
    // The socket timeouts play no part, as nothing here blocks. The silence lasts until the client
    // closes, Refuse shuts the socket down or Stop is called.
    case Fault::Stall:
        while (!stopping_ && !ClientGone(client)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return false;
    case Fault::SlowDrip:
        for (char byte : reply) {
            if (stopping_ || ClientGone(client) || !SendAll(client, std::string_view(&byte, 1))) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    case Fault::DoubleSize: {
        // The new length keeps the reply well formed: a 300-byte body goes out as 600 bytes with a
        // Content-Length of 600.
        std::string doubled = WithoutHeaders(replyHead, {"Content-Length"}) +
                              "Content-Length: " + std::to_string(replyBody.size() * 2) + "\r\n\r\n" + replyBody +
                              replyBody;
        SendAll(client, doubled);
        return false;
    }
    default:
        return false;
    }
}

} // namespace scenetest
