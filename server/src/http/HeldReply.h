#pragma once

/*
 * HeldReply: the answer to a request that an endpoint gives later, holding no
 * thread while it waits.
 *
 * A held endpoint takes a HeldReply instead of returning a Reply. It may keep
 * copies (say, in the list of players waiting for a round's end) and answer
 * from any thread with Answer, or let a timer answer with AnswerAfter, whose
 * work runs on a worker with a database connection. The first answer counts;
 * later ones are ignored. When the last copy goes unanswered the client gets
 * the server-trouble envelope (503), so no request waits forever on a lost
 * reply.
 */

#include <chrono>
#include <functional>
#include <memory>

#include "http/Exchange.h"

namespace gameserver {

class Database;

// What a held reply needs from the server: a timer and the workers.
class HeldReplyHost {
public:
    virtual ~HeldReplyHost() = default;
    // Runs `work` on the I/O side after `delay`; `work` must not block. Dropped
    // (destroyed without running) when the server stops first.
    virtual void RunAfter(std::chrono::milliseconds delay, std::function<void()> work) = 0;
    // Runs `work` on a worker thread with that worker's database connection.
    virtual void RunOnWorker(std::function<void(Database&)> work) = 0;
};

class HeldReply {
public:
    HeldReply(Responder respond, std::weak_ptr<HeldReplyHost> host);

    // Answers the request now, from any thread.
    void Answer(const Reply& reply) const;
    // After `delay`, unless answered before, answers what `then` returns; it
    // runs on a worker with its database connection.
    void AnswerAfter(std::chrono::milliseconds delay, std::function<Reply(Database&)> then) const;
    bool Answered() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

}  // namespace gameserver
