/*
 * Fetches one server total and writes it into a label. Refresh picks the endpoint from the flags
 * and sends the user id; the reply returns through OnReply, where TextFor picks the field from the
 * flags.
 */
#include "games/funtarget/FunTargetCounter.h"

#include "net/GameAPIs.h"
#include "net/ServerRequestHelper.h"
#include "platform/Node.h"
#include "platform/ui/Text.h"

void FunTargetCounter::Awake() { text = node().GetComponent<platform::Text>(); }

void FunTargetCounter::Start() { Refresh(); }

void FunTargetCounter::OnDestroy() {
    if (request_) request_->RemoveAllListeners();
}

void FunTargetCounter::GetResultTotalBet() {
    const std::string* api = nullptr;
    if (showtotalBet || showtotalBetANdAMount) api = &GameAPIs::funTargetTotalBetApi;
    else if (showWinningBet) api = &GameAPIs::funTargetWinBetApi;
    // With no flag set there is nothing to ask for.
    if (!api) return;
    if (!request_) {
        request_ = ServerRequestHelper::Create();
        // One helper serves every refresh, and the handle drops a reply that arrives after the
        // label is gone.
        request_->OnRequestComplete.Subscribe(
            [self = platform::Handle<FunTargetCounter>(this)](const std::string& reply, ServerRequestHelper::Tag) {
                if (self) self->OnReply(reply);
            });
    }
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    request_->SendRequestToServer(std::move(form), *api, this);
}

std::string FunTargetCounter::TextFor(const DBStatus& reply) const {
    if (showtotalBet) return reply.total_bet_amount;
    if (showWinningBet) return reply.win_bets;
    return "Bet " + reply.total_bet_count + " (" + reply.total_bet_amount + ")";
}

void FunTargetCounter::OnReply(const std::string& reply) {
    // A failed request keeps the old text.
    if (reply.rfind("Error:", 0) == 0) return;
    auto record = platform::FromJson<DBStatus>(reply);
    if (!record || !text) return;
    if (showtotalBet || showWinningBet || showtotalBetANdAMount) text->text = TextFor(*record);
}
