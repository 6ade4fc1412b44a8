/*
 * Takes over the transport that later calls forward to, asserting that it is not null.
 */
#include "platform/http/HttpClient.h"

#include <cassert>

namespace platform {

HttpClient::HttpClient(std::unique_ptr<HttpTransport> transport) : transport_(std::move(transport)) {
    assert(transport_ && "give the HTTP client a transport (CurlTransport, or ScriptedTransport in tests)");
}

} // namespace platform
