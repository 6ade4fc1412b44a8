#pragma once
// HttpResponse: how one exchange ended. The outcome says which of four things
// happened; error is a readable description for anything but success (the
// request channel shows it after "Error: "). The body is kept for HTTP error
// statuses too, so a caller can read a server's JSON complaint.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/HttpRequest.h"

namespace platform {

enum class HttpOutcome {
    Success,
    ConnectionError,     // no usable exchange: refused, timed out, TLS failed, ...
    ProtocolError,       // the server answered with an HTTP error status (>= 400)
    DataProcessingError, // the reply could not be taken in: too large, bad encoding
};

const char* ToString(HttpOutcome outcome);

class HttpResponse {
public:
    HttpResponse() = default;
    // A 2xx reply with this body.
    static HttpResponse Success(std::string body, int statusCode = 200);
    // An HTTP error status; the body is kept.
    static HttpResponse HttpError(int statusCode, std::string body = {});
    static HttpResponse Failure(HttpOutcome outcome, std::string error);

    bool Ok() const { return outcome == HttpOutcome::Success; }
    std::span<const uint8_t> Bytes() const {
        return {reinterpret_cast<const uint8_t*>(body.data()), body.size()};
    }
    // First header of that name (case-insensitive), or nullptr.
    const std::string* FindHeader(std::string_view name) const;

    HttpOutcome outcome = HttpOutcome::ConnectionError;
    int statusCode = 0;  // 0 for file:// and for failures before a reply
    std::string body;
    std::string error;
    std::vector<HttpHeader> headers;  // of the final reply, after redirects
};

} // namespace platform
