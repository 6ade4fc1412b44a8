#pragma once
// CurlTransport: the real HTTP transport, on libcurl's multi interface. One
// multi handle lives as long as the transport, so connections (and the
// parsed certificate store) are reused from request to request, except that
// a POST always opens its own connection and follows no redirect: nothing is
// ever sent twice or to another host on the transport's own account. Poll runs a
// few non-blocking perform steps within a small time budget, enough to move a
// large multipart upload in a handful of frames, and returns at once when
// nothing moves; DNS runs on curl's resolver threads, so no step waits on the
// network.
//
// Certificates are validated against the system store. An extra CA file from
// the config is trusted on top of it, not instead of it: at construction the
// system bundle and the extra file are joined into one private temporary
// bundle (removed with the transport), because curl's CA file option replaces
// the bundle rather than adding to it.

#include "platform/http/HttpTransport.h"

#include <memory>
#include <string>

namespace platform {

struct HttpSettings {
    // PEM file of a CA to trust besides the system store (a loopback or test
    // server). Empty: the system store alone.
    std::string extraCaFile;
    // Sent as User-Agent when not empty.
    std::string userAgent;
    // The bundle the extra CA is added to; empty means curl's own default,
    // the system store. Tests point it elsewhere.
    std::string baseCaFile;
    // Time Poll may spend moving data while transfers make progress; a
    // single perform may overrun it, so it is kept well under a millisecond
    // to leave the frame its time.
    int pollBudgetMicros = 500;
    int maxHostConnections = 6;
    // A connection is reused only while younger than this and idle for less
    // than this. It stays below the game server's keep-alive (30 s), so that
    // a request does not go out on a connection the server is closing;
    // libcurl's own defaults (118 s idle, no age limit) do not.
    int maxConnectionAgeSeconds = 25;
    // When above 0, the longest any request may take, whatever its own
    // limits say (tests of stalled servers keep their runs short with it).
    int requestTimeoutCapMs = 0;
};

class CurlTransport final : public HttpTransport {
public:
    explicit CurlTransport(HttpSettings settings = {});
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    RequestId Start(HttpRequest request, HttpCallback onComplete) override;
    void Cancel(RequestId id) override;
    void Poll() override;
    size_t InFlight() const override;

    // What went wrong while setting up (an unreadable extra CA file); empty
    // when all is well. Requests still run, trusting the system store only.
    const std::string& SetupError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
