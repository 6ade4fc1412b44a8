#pragma once
// ScriptedTransport: an HTTP transport for unit tests. It records every
// request it is given, so a test can assert the address, headers and form
// fields that went out, and answers from a script: replies queued in order,
// replies for a given address, or a reply given by hand for a request that
// is waiting. A reply is delivered on a chosen Poll after its request starts
// (the first by default), never inside Start, exactly as the real transport.

#include "platform/http/HttpTransport.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ScriptedTransport final : public HttpTransport {
public:
    struct Sent {
        RequestId id = 0;
        HttpRequest request;
        bool cancelled = false;
        bool delivered = false;
    };

    // Answers the next request that has no reply for its address, in order.
    // onPoll counts the Polls after Start: 1 is the first Poll.
    void QueueReply(HttpResponse response, int onPoll = 1);
    // Answers the next request to exactly this address; these are used
    // before the ordered replies.
    void QueueReplyFor(std::string url, HttpResponse response, int onPoll = 1);
    // Answers a started request at the next Poll, in place of any scripted
    // reply. False when the request was delivered, cancelled or never started.
    bool Complete(RequestId id, HttpResponse response);

    RequestId Start(HttpRequest request, HttpCallback onComplete) override;
    void Cancel(RequestId id) override;
    void Poll() override;
    size_t InFlight() const override { return pending_.size(); }

    // Every request started, in order, with what became of it.
    const std::vector<Sent>& Requests() const { return sent_; }
    const Sent* Find(RequestId id) const;
    // Requests waiting without a reply (for Complete).
    std::vector<RequestId> Waiting() const;
    size_t PollCount() const { return polls_; }
    size_t QueuedReplies() const { return ordered_.size() + byUrl_.size(); }

private:
    struct Scripted {
        std::string url;
        HttpResponse response;
        int onPoll = 1;
    };
    struct Pending {
        RequestId id = 0;
        HttpCallback callback;
        std::optional<HttpResponse> reply;
        int pollsLeft = 0;
    };

    Sent* FindSent(RequestId id);

    std::deque<Scripted> ordered_;
    std::deque<Scripted> byUrl_;
    std::vector<Pending> pending_;
    std::vector<Sent> sent_;
    std::vector<RequestId> due_;
    RequestId lastId_ = 0;
    size_t polls_ = 0;
    bool polling_ = false;
};

} // namespace platform
