#pragma once
// HttpAwait: awaits one HTTP exchange inside a task.
//
//     HttpResponse reply = co_await HttpAwait(client, std::move(request));
//
// The request starts when the task suspends on it. If the task is destroyed
// first (its owner was deactivated), the awaiter's destructor cancels the
// transfer, and the transport guarantees the completion is never delivered.

#include "platform/TaskScheduler.h"
#include "platform/http/HttpClient.h"

#include <optional>
#include <utility>

namespace platform {

class HttpAwait : public ExternalAwaiter<HttpAwait> {
public:
    HttpAwait(HttpClient& client, HttpRequest request) : client_(&client), request_(std::move(request)) {}
    HttpAwait(HttpAwait&& other) noexcept
        : client_(other.client_), request_(std::move(other.request_)), id_(std::exchange(other.id_, 0)) {}
    HttpAwait(const HttpAwait&) = delete;
    HttpAwait& operator=(const HttpAwait&) = delete;
    HttpAwait& operator=(HttpAwait&&) = delete;
    ~HttpAwait() {
        if (id_ != 0 && !response_) client_->Cancel(id_);
    }

    bool Ready() const { return false; }
    void Begin(ParkToken token) {
        id_ = client_->Start(std::move(request_), [this, token](HttpResponse response) {
            response_ = std::move(response);
            token.scheduler->Wake(token);
        });
    }
    HttpResponse await_resume() { return response_ ? std::move(*response_) : HttpResponse{}; }

private:
    HttpClient* client_;
    HttpRequest request_;
    RequestId id_ = 0;
    std::optional<HttpResponse> response_;
};

} // namespace platform
