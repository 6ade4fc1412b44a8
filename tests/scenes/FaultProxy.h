#pragma once
// FaultProxy: a loopback TCP proxy between the client and a server, in the
// test process, that spoils chosen exchanges. It reads each HTTP request
// whole (headers and Content-Length body), notes its path and
// Idempotency-Key, and either relays it to the server (over a connection of
// its own that the server closes after its reply; the client's connection
// stays open for more, so the client may reuse it) or, when
// the path is armed, applies that fault to this one exchange. Faults that
// come after the request reached the server relay it first, so the server
// acts while the client hears nothing usable.
//
// Refusing is a matter of the port: while refusing, nothing listens on it.
// Every connection runs on a thread of its own, so a stalled or dripping
// exchange holds up nobody else; Stop (or the destructor) ends them all.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace scenetest {

enum class Fault {
    Refused,          // nothing listens on the port (and kept-alive connections are closed)
    ResetBeforeReply, // relayed, then the client's connection is reset with no byte of the reply
    ResetMidBody,     // relayed, the head and half the body, then a reset
    Stall,            // relayed, then silence until the client gives up
    TruncatedBody,    // relayed, the head and half the body, then an orderly close
    NotJson,          // 200 with a plain-text body
    HtmlErrorPage,    // 200 with an HTML page, as a captive portal answers
    Http500,          // 500 whose body claims success
    Http502,
    Http503,
    SlowDrip,         // relayed, the reply one byte per 100 ms
    DoubleSize,       // relayed, the body twice over (and its length to match)
};
inline constexpr int kFaultCount = 12;
const char* ToString(Fault fault);
inline void PrintTo(Fault fault, std::ostream* out) { *out << ToString(fault); }

class FaultProxy {
public:
    struct Seen {
        std::string path;           // after the leading "/"
        std::string idempotencyKey; // empty when the request had none
        bool faulted = false;
    };

    explicit FaultProxy(uint16_t upstreamPort);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    uint16_t Port() const { return port_; }
    std::string BaseAddress() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    // The next request for `path` gets `fault`: once, or every one of them
    // until Disarm (for a path the client also polls on its own). Refused
    // is Refuse.
    void Arm(const std::string& path, Fault fault, bool everyRequest = false);
    void Disarm();
    // Whether the armed fault has been applied.
    bool Fired() const { return fired_; }
    // Spoilt exchanges that are over (the proxy has sent all it meant to,
    // or the client hung up).
    int FaultsEnded() const { return faultsEnded_; }
    void Refuse();
    void Listen();

    std::vector<Seen> SeenRequests() const;
    void ClearSeen();
    void Stop();

private:
    void AcceptLoop();
    void Serve(int client);
    // One request and its reply; true when the connection may carry another.
    bool Exchange(int client);
    bool OpenListener();

    uint16_t upstream_;
    uint16_t port_ = 0;
    std::atomic<int> listener_{-1};
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers_;
    std::vector<int> openSockets_;
    std::vector<Seen> seen_;
    std::string armedPath_;
    std::optional<Fault> armed_;
    bool everyRequest_ = false;
    std::atomic<bool> fired_{false};
    std::atomic<int> faultsEnded_{0};
    int generation_ = 0;  // of the latest Arm
};

} // namespace scenetest
