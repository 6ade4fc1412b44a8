#include "http/HeldReply.h"

#include <atomic>
#include <mutex>

#include "http/Reply.h"

namespace gameserver {

struct HeldReply::State {
    State(Responder respond, std::weak_ptr<HeldReplyHost> host) : respond(std::move(respond)), host(std::move(host)) {}
    ~State()
    {
        if (!answered.exchange(true))
            respond(HttpAnswer::Of(Reply::ServerTrouble()));
    }

    void Deliver(const Reply& reply)
    {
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
    std::weak_ptr<HeldReplyHost> weakHost = host;
    // The timer keeps the reply open; the worker reads the database.
    host->RunAfter(delay, [state = state, weakHost, then = std::move(then)]() mutable {
        if (state->answered)
            return;
        auto host = weakHost.lock();
        if (!host)
            return;
        host->RunOnWorker([state = std::move(state), then = std::move(then)](Database& database) {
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

namespace {

using StepFunction = std::function<HeldReply::Step(Database&)>;

}  // namespace

void HeldReply::AnswerWhen(std::chrono::milliseconds delay, std::function<Step(Database&)> step) const
{
    Arm(state, state->host, delay, std::make_shared<StepFunction>(std::move(step)));
}

void HeldReply::Arm(std::shared_ptr<State> state, std::weak_ptr<HeldReplyHost> weakHost, std::chrono::milliseconds delay,
                    std::shared_ptr<std::function<Step(Database&)>> step)
{
    auto host = weakHost.lock();
    if (!host)
        return;  // the server stopped; the last copy answers 503
    host->RunAfter(delay, [state = std::move(state), weakHost, step = std::move(step)]() mutable {
        if (state->answered)
            return;
        auto host = weakHost.lock();
        if (!host)
            return;
        host->RunOnWorker([state = std::move(state), weakHost, step = std::move(step)](Database& database) mutable {
            if (state->answered)
                return;
            try {
                Step next = (*step)(database);
                if (auto* reply = std::get_if<Reply>(&next))
                    state->Deliver(*reply);
                else
                    Arm(std::move(state), weakHost, std::get<std::chrono::milliseconds>(next), std::move(step));
            } catch (...) {
                state->Deliver(Reply::Refusal("Internal server error", 500));
            }
        });
    });
}

bool HeldReply::Answered() const { return state->answered; }

}  // namespace gameserver
