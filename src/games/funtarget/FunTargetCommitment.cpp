/*
 * Asks the server for the current round and its hash, and prints them in a label. Refresh sends
 * the request on each round start, and OnReply checks the answer, reports it to CommitmentStore
 * and writes the text. One request object is created on first use and kept, and its listener is
 * removed on destruction.
 */
#include "games/funtarget/FunTargetCommitment.h"

#include "games/funtarget/FunTTimeManager.h"
#include "net/CommitmentStore.h"
#include "net/GameAPIs.h"
#include "net/ServerRequestHelper.h"
#include "platform/Node.h"
#include "platform/ui/Text.h"

void FunTargetCommitment::Awake() { text = node().GetComponent<platform::Text>(); }

// The screen's first round start usually comes first and has asked already.
void FunTargetCommitment::Start() {
    // A request object exists once Refresh has run, so this avoids asking twice.
    if (!request_) Refresh();
}

void FunTargetCommitment::OnEnable() {
    roundStart_ = FunTTimeManager::onTimeStart.Subscribe([self = platform::Handle<FunTargetCommitment>(this)] {
        if (self) self->Refresh();
    });
}

void FunTargetCommitment::OnDisable() {
    FunTTimeManager::onTimeStart.Unsubscribe(roundStart_);
    roundStart_ = 0;
}

void FunTargetCommitment::OnDestroy() {
    if (request_) request_->RemoveAllListeners();
}

void FunTargetCommitment::Refresh() {
    // Subscribing only on creation keeps one listener, so each reply is handled once.
    if (!request_) {
        request_ = ServerRequestHelper::Create();
        request_->OnRequestComplete.Subscribe(
            [self = platform::Handle<FunTargetCommitment>(this)](const std::string& reply, ServerRequestHelper::Tag) {
                if (self) self->OnReply(reply);
            });
    }
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    request_->SendRequestToServer(std::move(form), GameAPIs::funTargetTotalBetApi, this);
}

void FunTargetCommitment::OnReply(const std::string& reply) {
    if (reply.rfind("Error:", 0) == 0) return;
    auto record = platform::FromJson<RoundReply>(reply);
    // An unusable reply leaves the previous text standing.
    if (!record || record->status != "success" || record->hash.empty()) return;
    // The store receives the whole hash, while the label cuts it to 16 characters and an ellipsis.
    CommitmentStore::Shown("fun_target", record->round_id, record->hash);
    if (text)
        text->text = "Round " + std::to_string(record->round_id) + "  hash " +
                     (record->hash.size() > 16 ? record->hash.substr(0, 16) + "\u2026" : record->hash);
}
