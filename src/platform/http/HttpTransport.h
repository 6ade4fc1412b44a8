#pragma once
// HttpTransport: the seam between the HTTP client and whatever moves the bytes
// (libcurl in the program, a script in unit tests). It is polled once per
// frame and never blocks. The contract every implementation keeps:
// - Start never calls back; completions are delivered only from Poll, on the
//   thread that polls, one callback per request.
// - After Cancel(id) returns, the callback of id is never called, even if
//   its reply already arrived in the same Poll. Cancelling an unknown or
//   finished id does nothing.
// - Request ids are never 0 and never reused.
// - Callbacks may start and cancel requests; a request started from a
//   callback is sent from the next Poll on.

#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

using RequestId = uint64_t;
using HttpCallback = std::function<void(HttpResponse response)>;

class HttpTransport {
public:
    virtual ~HttpTransport() = default;

    virtual RequestId Start(HttpRequest request, HttpCallback onComplete) = 0;
    virtual void Cancel(RequestId id) = 0;
    // Advances every request a little and delivers the finished ones.
    virtual void Poll() = 0;
    // Requests started and neither delivered nor cancelled.
    virtual size_t InFlight() const = 0;
};

} // namespace platform
