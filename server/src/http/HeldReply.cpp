/*
 * Lets a request be answered later, exactly once, from whichever thread gets there first. Copies
 * of a HeldReply share one State; Answer, the delayed work and the State's destructor all compete
 * for its `answered` flag, and only the winner calls the responder.
 */
#include "http/HeldReply.h"

#include <atomic>
#include <mutex>

#include "http/Reply.h"

namespace gameserver {

struct HeldReply::State {
    State(Responder respond, std::weak_ptr<HeldReplyHost> host) : respond(std::move(respond)), host(std::move(host)) {}
    ~State()
    {
        // Runs once no copy and no pending timer or worker task holds the state.
        if (!answered.exchange(true))
            respond(HttpAnswer::Of(Reply::ServerTrouble()));
    }

    void Deliver(const Reply& reply)
    {
        // The exchange sets the flag and reads its old value in one step, so two threads cannot
        // both see false.
        if (!answered.exchange(true))
            respond(HttpAnswer::Of(reply));
    }

    Responder respond;
    std::weak_ptr<HeldReplyHost> host;
    std::atomic<bool> answered{false};
};

HeldReply::HeldReply(Responder respond, std::weak_ptr<HeldReplyHost> host)
    : state(std::make_shared<State>(std::move(respond), std::move(host)))
{
}

void HeldReply::Answer(const Reply& reply) const { state->Deliver(reply); }

void HeldReply::AnswerAfter(std::chrono::milliseconds delay, std::function<Reply(Database&)> then) const
{
    auto host = state->host.lock();
    if (!host)
        return;  // the server stopped; the last copy answers 503
    // Held weakly so that work waiting in the host's timer does not itself keep the host alive.
    std::weak_ptr<HeldReplyHost> weakHost = host;
    // The timer keeps the reply open; the worker reads the database.
    host->RunAfter(delay, [state = state, weakHost, then = std::move(then)]() mutable {
        if (state->answered)
            return;
        auto host = weakHost.lock();
        if (!host)
            return;
        host->RunOnWorker([state = std::move(state), then = std::move(then)](Database& database) {
            // An answer may arrive while the work is queued; checking again spares the database
            // call.
            if (state->answered)
                return;
            try {
                state->Deliver(then(database));
            } catch (...) {
                state->Deliver(Reply::Refusal("Internal server error", 500));
            }
        });
    });
}

bool HeldReply::Answered() const { return state->answered; }

}  // namespace gameserver
