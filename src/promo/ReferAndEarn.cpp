/*
 * Sends each bonus request over its own channel and turns the replies into label texts, list rows
 * or a toast. The reply callbacks hold a handle to the screen and check it first, so a reply that
 * arrives after the screen is gone is dropped. The toggle handlers meet in LoadList, which passes
 * its List value on to OnListResponse; ContentOf and TemplateOf map that value to a container and
 * a row template. Start has to run before OnEnable does anything, because it saves the scene texts
 * that OnEnable puts back.
 */
#include "promo/ReferAndEarn.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequestHelper.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "promo/GenericDataHolder.h"
#include "shell/ToastManager.h"

namespace {

// Searching backwards from position 0 can match only at the very start: "Error: timeout" is a
// failure, while a reply with "Error:" further in is not.
bool IsTransportFailure(const std::string& response) { return response.rfind("Error:", 0) == 0; }

} // namespace

void ReferAndEarn::Start() {
    started = true;
    // The texts are saved before the first request goes out, since OnSummaryResponse overwrites
    // these labels. A label that is not set saves an empty string.
    sceneTotal = total ? total->text : "";
    sceneCurrent = current ? current->text : "";
    sceneYesterday = yesterday ? yesterday->text : "";
    if (!popups.empty() && popups[0]) popups[0]->SetActive(true);
    BounsRequest();
}

void ReferAndEarn::OnEnable() {
    // Before Start has run there are no saved texts to restore, and Start sends the first request
    // itself. For an unchanged player the figures and lists stay as they are.
    if (!started || loadedFor == GameAPIs::GetUserID()) return;
    for (List list : {List::Team, List::Rank, List::AllRecords, List::OwnRecords})
        if (platform::Node* container = ContentOf(list))
            for (int i = 0; i < container->ChildCount(); ++i) engine().Destroy(container->GetChild(i));
    if (total) total->text = sceneTotal;
    if (current) current->text = sceneCurrent;
    if (yesterday) yesterday->text = sceneYesterday;
    OpenPopup(0);
    playerChanged.Invoke();
    BounsRequest();
}

// Shows the panel at this index and hides the others. An id outside the list, such as -1, matches
// no panel and hides them all.
void ReferAndEarn::OpenPopup(int id) {
    for (size_t i = 0; i < popups.size(); ++i)
        if (popups[i]) popups[i]->SetActive(static_cast<int>(i) == id);
}

void ReferAndEarn::BounsRequest() {
    // The player is recorded when the request is sent, not when it is answered, so showing the
    // screen again for the same player sends no second request, even after a failed one.
    loadedFor = GameAPIs::GetUserID();
    auto channel = ServerRequestHelper::Create();
    platform::Handle<ReferAndEarn> self(this);
    channel->OnRequestComplete.Subscribe([self](std::string response, ServerRequestHelper::Tag) {
        if (self) self->OnSummaryResponse(response);
    });
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    channel->SendRequestToServer(std::move(form), GameAPIs::firstBounsAPi, this);
}

void ReferAndEarn::OnSummaryResponse(const std::string& response) {
    if (IsTransportFailure(response)) return;
    auto reply = platform::FromJson<Data>(response);
    // An unreadable or refused reply leaves the labels with the texts they had.
    if (!reply || reply->status != "success") return;
    if (total) total->text = reply->total;
    if (current) current->text = reply->current;
    if (yesterday) yesterday->text = reply->yesterday;
}

void ReferAndEarn::RefreeRequest(const platform::Toggle& toggle) {
    LoadList(toggle, List::Team, GameAPIs::referEarnRefreeAPi, "");
}
void ReferAndEarn::RankRequest(const platform::Toggle& toggle) {
    LoadList(toggle, List::Rank, GameAPIs::referEarnRankAPi, "");
}
void ReferAndEarn::AllRecordRequest(const platform::Toggle& toggle) {
    LoadList(toggle, List::AllRecords, GameAPIs::bounRecordAllAPi, "");
}
// This and the last-month request use the same address and the same list; only the duration value
// differs.
void ReferAndEarn::SpecificRecordRequest(const platform::Toggle& toggle) {
    LoadList(toggle, List::OwnRecords, GameAPIs::sepecificRecordBounsAPi, "last_7_days");
}
void ReferAndEarn::SpecificRecordRequestForLastMonth(const platform::Toggle& toggle) {
    LoadList(toggle, List::OwnRecords, GameAPIs::sepecificRecordBounsAPi, "last_month");
}

platform::Node* ReferAndEarn::ContentOf(List list) const {
    switch (list) {
    case List::Team: return refContent.Get();
    case List::Rank: return rankContent.Get();
    case List::AllRecords: return allRecContent.Get();
    case List::OwnRecords: return specificContent.Get();
    }
    return nullptr;
}

// Returns a reference to the member, so the template is not copied. OwnRecords leaves the switch
// and takes the final return, which gives every path a template to refer to.
const ReferAndEarn::RowTemplate& ReferAndEarn::TemplateOf(List list) const {
    switch (list) {
    case List::Team: return refTemplate;
    case List::Rank: return rankTemplate;
    case List::AllRecords: return allRecTemplate;
    case List::OwnRecords: break;
    }
    return specificTemplate;
}

void ReferAndEarn::LoadList(const platform::Toggle& toggle, List list, const std::string& url, std::string duration) {
    // An off event must stop before the emptying below: the two own-record toggles share a
    // container, and switching one off would otherwise clear the rows of the other.
    if (!toggle.IsOn()) return;
    if (platform::Node* container = ContentOf(list))
        for (int i = 0; i < container->ChildCount(); ++i) engine().Destroy(container->GetChild(i));

    auto channel = ServerRequestHelper::Create();
    platform::Handle<ReferAndEarn> self(this);
    channel->OnRequestComplete.Subscribe([self, list](std::string response, ServerRequestHelper::Tag) {
        if (self) self->OnListResponse(response, list);
    });
    Form form;
    // The ranking is everyone's: it goes out with an empty form.
    if (list != List::Rank) form.AddField("userid", GameAPIs::GetUserID());
    // Only the own-record requests pass a duration; for the other lists it is empty and the field
    // is left out.
    if (!duration.empty()) form.AddField("duration", std::move(duration));
    channel->SendRequestToServer(std::move(form), url, this);
}

void ReferAndEarn::OnListResponse(const std::string& response, List list) {
    if (IsTransportFailure(response)) return;
    auto reply = platform::FromJson<ReferEarn>(response);
    if (!reply) return;
    for (const Data& record : reply->data) {
        platform::Node* container = ContentOf(list);
        const RowTemplate& row = TemplateOf(list);
        // Without a container or a template no record of this list can be shown, so the loop ends
        // here.
        if (!container || !row) return;
        platform::Node* copy = engine().Build([&] { return row(*container); });
        auto* holder = copy ? copy->GetComponent<GenericDataHolder>() : nullptr;
        // A record whose row has no holder is passed over, and the remaining records are still
        // shown.
        if (!holder) continue;
        switch (list) {
        case List::Team: holder->SetValues(record.userid, record.name, record.todays_bonus, record.total_bonus); break;
        case List::Rank: holder->SetRankValues(record.rank, record.gameid, record.prize); break;
        case List::AllRecords:
            holder->SetValuesForAllRecords(record.from_user, record.date, record.amount, record.type);
            break;
        case List::OwnRecords: holder->SetValueForWeeklyorMonthly(record.id, record.amount, record.date); break;
        }
    }
}

void ReferAndEarn::ClaimBouns() {
    auto channel = ServerRequestHelper::Create();
    platform::Handle<ReferAndEarn> self(this);
    channel->OnRequestComplete.Subscribe([self](std::string response, ServerRequestHelper::Tag) {
        if (self) self->OnClaimResponse(response);
    });
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    channel->SendRequestToServer(std::move(form), GameAPIs::referEarnClaimBounsAPi, this);
}

// Both outcomes use the same toast call; the flag is true only when the status is "success".
void ReferAndEarn::OnClaimResponse(const std::string& response) {
    if (IsTransportFailure(response)) return;
    auto reply = platform::FromJson<ReferEarn>(response);
    if (!reply) return;
    ToastManager::Error(reply->message, reply->status == "success");
}
