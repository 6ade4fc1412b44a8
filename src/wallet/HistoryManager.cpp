/*
 * Fills one row container from two server lists, deposits through a ServerRequestHelper callback
 * and withdrawals through a coroutine. Both routes empty the container, draw a new number from
 * latestLoad_ and carry it with the toggle until the reply arrives. IsCurrent then decides whether
 * that reply may still touch the rows, and AddRow turns each accepted record into a row.
 */
#include "wallet/HistoryManager.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "net/ServerRequestHelper.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Toggle.h"
#include "wallet/HistoryObject.h"

// Deposits are tested first, so they win if both toggles are on; with neither on, the rows stay as
// they were.
void HistoryManager::OnEnable() {
    if (depositToggle && depositToggle->IsOn()) ShowDepositeHistory(*depositToggle);
    else if (withdrawToggle && withdrawToggle->IsOn()) ShowWithDrawHistory(*withdrawToggle);
}

void HistoryManager::ClearRows() {
    if (!content) return;
    for (int i = content->ChildCount() - 1; i >= 0; --i) {
        platform::Node* row = content->GetChild(i);
        // A row destroyed earlier this frame is still listed until the frame ends.
        if (!row->IsDestroyed()) engine().Destroy(row);
    }
}

// The toggle alone is not enough. Switching deposits, withdrawals, deposits gives loads 1, 2 and
// 3: when reply 1 comes late its toggle is on again, but 1 no longer equals latestLoad_.
bool HistoryManager::IsCurrent(uint64_t load, const platform::Handle<platform::Toggle>& toggle) const {
    return load == latestLoad_ && toggle && toggle->IsOn();
}

// The caller advances the number before the call, so a row that could not be built leaves a gap in
// the numbering.
void HistoryManager::AddRow(int number, const std::string& amount, const std::string& id, const std::string& date,
                            const std::string& state) {
    if (!content || !rowTemplate) return;
    platform::Node* row = engine().Build([&] { return rowTemplate(*content); });
    if (!row) return;
    if (auto* object = row->GetComponent<HistoryObject>()) object->Setvalues(std::to_string(number), amount, id, date, state);
}

void HistoryManager::ShowDepositeHistory(platform::Toggle& toggle) {
    if (!toggle.IsOn()) return;
    ClearRows();
    uint64_t load = ++latestLoad_;
    auto channel = ServerRequestHelper::Create();
    platform::Handle<HistoryManager> self(this);
    platform::Handle<platform::Toggle> toggleH(&toggle);
    // The callback holds handles, not raw pointers, because the manager or the toggle may be gone
    // when the reply comes.
    channel->OnRequestComplete.Subscribe([self, load, toggleH](std::string response, ServerRequestHelper::Tag) {
        if (self) self->OnDeposits(load, toggleH, response);
    });
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    channel->SendRequestToServer(std::move(form), GameAPIs::depositeHistoryAPi, this);
}

void HistoryManager::OnDeposits(uint64_t load, platform::Handle<platform::Toggle> toggle, const std::string& response) {
    // rfind with position 0 matches only at the very start, so "Error:" later in a reply does not
    // count.
    if (response.rfind("Error:", 0) == 0) return;
    if (!IsCurrent(load, toggle)) return;
    auto reply = platform::FromJson<HistoryData>(response);
    if (!reply) return;
    ClearRows();
    if (reply->status != "success") return;
    int number = 1;
    for (const Data& record : reply->data) AddRow(number++, record.amount, record.tid, record.date, record.status);
}

void HistoryManager::ShowWithDrawHistory(platform::Toggle& toggle) {
    if (!toggle.IsOn()) return;
    ClearRows();
    uint64_t load = ++latestLoad_;
    StartTask(LoadWithdrawals(this, load, platform::Handle<platform::Toggle>(&toggle)));
}

platform::Task<> HistoryManager::LoadWithdrawals(HistoryManager* self, uint64_t load,
                                                 platform::Handle<platform::Toggle> toggle) {
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    auto body = co_await ServerRequest::Post(*self, GameAPIs::widDrawHistoryAPi, std::move(form));
    if (!body) co_return;
    if (!self->IsCurrent(load, toggle)) co_return;
    auto reply = platform::FromJson<withdrawData>(*body);
    if (!reply) co_return;
    self->ClearRows();
    if (reply->status != "success") co_return;
    int number = 1;
    // Withdrawal records name their id and state id and staus, where deposit records use tid and
    // status.
    for (const DataDr& record : reply->data) self->AddRow(number++, record.amount, record.id, record.date, record.staus);
}
