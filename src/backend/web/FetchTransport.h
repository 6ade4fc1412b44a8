#pragma once
// FetchTransport: the browser's Fetch API as the HTTP client's transport.
// Each request becomes one fetch() with its own time limit (AbortController);
// replies arrive from the browser between frames and wait in a queue until
// Poll delivers them, so the transport contract holds (no callback from
// Start, none after Cancel). Forms go URL-encoded or as multipart bodies
// built here; a reply larger than the request's cap fails. file:// and any
// address other than http(s) are refused, as in the browser they would be.
// While requests get no answer the page says that the server cannot be
// reached (and that nothing is lost), until one is answered again.

#include "platform/http/HttpTransport.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace web {

class FetchTransport final : public platform::HttpTransport {
public:
    FetchTransport();
    ~FetchTransport() override;

    platform::RequestId Start(platform::HttpRequest request, platform::HttpCallback onComplete) override;
    void Cancel(platform::RequestId id) override;
    void Poll() override;
    size_t InFlight() const override { return pending_.size(); }

    // Called by the page when a fetch ends (status 0: no reply, with a reason).
    void Finished(platform::RequestId id, int status, std::string body, std::string error, std::string headers);

    // The multipart body of a form with parts, and its boundary.
    static std::string MultipartBody(const platform::HttpRequest& request, const std::string& boundary);

private:
    struct Pending {
        platform::HttpCallback callback;
        size_t maxReplyBytes = 0;
    };
    std::map<platform::RequestId, Pending> pending_;
    std::vector<std::pair<platform::RequestId, platform::HttpResponse>> done_;
    platform::RequestId next_ = 1;
};

} // namespace web
