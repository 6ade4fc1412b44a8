#pragma once
// HttpClient: the engine's HTTP service. It owns the transport (libcurl in the
// program, a script in tests), and the engine polls it once per frame, so
// completions arrive on the main thread between frames. Awaiters for tasks
// are built on Start and Cancel; see HttpTransport for the guarantees.

#include "platform/http/HttpTransport.h"

#include <memory>

namespace platform {

class HttpClient {
public:
    explicit HttpClient(std::unique_ptr<HttpTransport> transport);

    RequestId Start(HttpRequest request, HttpCallback onComplete) {
        return transport_->Start(std::move(request), std::move(onComplete));
    }
    void Cancel(RequestId id) { transport_->Cancel(id); }
    void Poll() { transport_->Poll(); }
    size_t InFlight() const { return transport_->InFlight(); }

    HttpTransport& Transport() const { return *transport_; }

private:
    std::unique_ptr<HttpTransport> transport_;
};

} // namespace platform
