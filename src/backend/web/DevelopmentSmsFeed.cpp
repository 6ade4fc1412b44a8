/*
 * Polls the server for messages and posts the new ones to the shared inbox. Poll starts at most
 * one request at a time, and its callback updates the state that the next Poll checks. An error
 * status or an unreadable reply sets stopped_ for good, while other failures leave the feed
 * running.
 */
#include "backend/web/DevelopmentSmsFeed.h"

#include "platform/Engine.h"
#include "platform/http/HttpClient.h"
#include "platform/json/JsonRecord.h"
#include "shell/SmsBanner.h"

#include <vector>

namespace web {

namespace {

struct Entry {
    int64_t seq = 0;
    std::string text;
    JSON_FIELDS(Entry, seq, text)
};

struct Reply {
    std::string status;
    std::vector<Entry> messages;
    JSON_FIELDS(Reply, status, messages)
};

} // namespace

DevelopmentSmsFeed::DevelopmentSmsFeed(platform::Engine& engine, platform::HttpClient& http, std::string baseUrl,
                                       std::shared_ptr<SmsInbox> inbox)
    : engine_(engine), http_(http), url_(std::move(baseUrl) + "dev/sms"), inbox_(std::move(inbox)) {}

DevelopmentSmsFeed::~DevelopmentSmsFeed() {
    // The callback holds this, so it must not run once the feed is gone.
    if (request_) http_.Cancel(request_);
}

// Appends to out without clearing it, and leaves it untouched on a refusal.
bool DevelopmentSmsFeed::Read(const std::string& body, std::vector<Message>& out) {
    auto reply = platform::FromJson<Reply>(body);
    if (!reply || reply->status != "success") return false;
    for (auto& e : reply->messages) out.push_back({e.seq, std::move(e.text)});
    return true;
}

void DevelopmentSmsFeed::Poll() {
    double now = engine_.Time().unscaledTime;
    if (stopped_ || request_ || now < next_) return;
    // Counted from the start of the request, so a failed one is also followed by a pause.
    next_ = now + kPeriodSeconds;
    auto request = platform::HttpRequest::Post(url_);
    request.AddField("after", std::to_string(last_));
    request_ = http_.Start(std::move(request), [this](platform::HttpResponse response) {
        request_ = 0;
        if (!response.Ok()) {
            // A server without the feed says so with an error status; a
            // missing connection is tried again later.
            if (response.outcome == platform::HttpOutcome::ProtocolError) stopped_ = true;
            return;
        }
        std::vector<Message> messages;
        if (!Read(response.body, messages)) {
            stopped_ = true;
            return;
        }
        // Built once, on the first good reply, even if that reply holds no messages.
        if (!banner_) {
            SmsBanner::Build(engine_, inbox_);
            banner_ = true;
        }
        for (auto& m : messages) {
            // Drops repeats and relies on ascending numbers: after 5, a 4 would be skipped.
            if (m.seq <= last_) continue;
            last_ = m.seq;
            inbox_->Post(std::move(m.text));
        }
    });
}

} // namespace web
