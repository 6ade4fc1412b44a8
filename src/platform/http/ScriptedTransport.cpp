/*
 * Plays a server from a script, with Poll as its clock. Start takes a reply out of the scripts, if
 * one fits, and stores it with the callback in pending_; Poll counts the stored replies down and
 * delivers those that are due. Complete supplies or replaces a reply while the request is still
 * pending. A request leaves pending_ on delivery or Cancel, while its record in sent_ stays and
 * gets the matching flag.
 */
#include "platform/http/ScriptedTransport.h"

#include <algorithm>

namespace platform {

void ScriptedTransport::QueueReply(HttpResponse response, int onPoll) {
    ordered_.push_back({{}, std::move(response), std::max(onPoll, 1)});
}

void ScriptedTransport::QueueReplyFor(std::string url, HttpResponse response, int onPoll) {
    byUrl_.push_back({std::move(url), std::move(response), std::max(onPoll, 1)});
}

bool ScriptedTransport::Complete(RequestId id, HttpResponse response) {
    for (Pending& pending : pending_) {
        if (pending.id == id) {
            pending.reply = std::move(response);
            pending.pollsLeft = 1;
            return true;
        }
    }
    return false;
}

RequestId ScriptedTransport::Start(HttpRequest request, HttpCallback onComplete) {
    RequestId id = ++lastId_;
    Pending pending;
    pending.id = id;
    pending.callback = std::move(onComplete);
    auto match = std::find_if(byUrl_.begin(), byUrl_.end(),
                              [&](const Scripted& scripted) { return scripted.url == request.url; });
    if (match != byUrl_.end()) {
        pending.reply = std::move(match->response);
        pending.pollsLeft = match->onPoll;
        byUrl_.erase(match);
    } else if (!ordered_.empty()) {
        pending.reply = std::move(ordered_.front().response);
        pending.pollsLeft = ordered_.front().onPoll;
        ordered_.pop_front();
    }
    pending_.push_back(std::move(pending));
    sent_.push_back({id, std::move(request)});
    return id;
}

void ScriptedTransport::Cancel(RequestId id) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.id == id; });
    if (it == pending_.end()) {
        return;
    }
    pending_.erase(it);
    if (Sent* sent = FindSent(id)) {
        sent->cancelled = true;
    }
}

void ScriptedTransport::Poll() {
    // A Poll from inside a callback does nothing and is not counted; it would otherwise clear due_
    // while the loop below walks it.
    if (polling_) {
        return;
    }
    polling_ = true;
    ++polls_;
    // Decide what is due before calling anyone, so requests started by a
    // callback wait for a later Poll.
    due_.clear();
    for (Pending& pending : pending_) {
        // Only requests with a reply count down, so an unanswered one waits without using up
        // polls. With onPoll 3 the count goes 2, 1, 0 and the third Poll delivers.
        if (pending.reply && --pending.pollsLeft <= 0) {
            due_.push_back(pending.id);
        }
    }
    for (RequestId id : due_) {
        auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.id == id; });
        if (it == pending_.end()) {
            continue;  // cancelled by an earlier callback of this Poll
        }
        // Both are moved out and the entry erased before the call, because the callback may start
        // or cancel requests, which changes pending_ and could leave the iterator dangling.
        HttpCallback callback = std::move(it->callback);
        HttpResponse response = std::move(*it->reply);
        pending_.erase(it);
        if (Sent* sent = FindSent(id)) {
            sent->delivered = true;
        }
        if (callback) {
            callback(std::move(response));
        }
    }
    polling_ = false;
}

// The pointer leads into sent_, so a later Start may invalidate it.
const ScriptedTransport::Sent* ScriptedTransport::Find(RequestId id) const {
    for (const Sent& sent : sent_) {
        if (sent.id == id) {
            return &sent;
        }
    }
    return nullptr;
}

ScriptedTransport::Sent* ScriptedTransport::FindSent(RequestId id) {
    return const_cast<Sent*>(static_cast<const ScriptedTransport*>(this)->Find(id));
}

std::vector<RequestId> ScriptedTransport::Waiting() const {
    std::vector<RequestId> waiting;
    for (const Pending& pending : pending_) {
        if (!pending.reply) {
            waiting.push_back(pending.id);
        }
    }
    return waiting;
}

} // namespace platform
