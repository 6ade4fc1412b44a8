/*
 * Loads a player's bonus calendar from the server and turns each day of the reply into a button
 * that can claim it. Start creates the request channel and sends the first request; OnEnable
 * reloads only if the user id differs from the one last asked for. Replies come back through
 * OnRequestComplete, where a self handle guards against a manager that has gone. A claim goes out
 * on its own channel, and its reply marks the button it was sent for.
 */
#include "promo/DailyBounsManager.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/ToastManager.h"

namespace {

// Only a prefix counts: "Error:" further inside a reply does not make it a failure.
bool IsTransportFailure(const std::string& response) { return response.rfind("Error:", 0) == 0; }

// Finds the label by child index, so it relies on the order in which the button factory adds
// children.
platform::Text* LabelOf(platform::Node& button, int child) {
    platform::Node* holder = button.GetChild(child);
    if (!holder) return nullptr;
    if (auto* text = holder->GetComponent<platform::Text>()) return text;
    return holder->GetComponentInChildren<platform::Text>(true);
}

void ShowClaimed(platform::Node& button, const platform::PictureRef& claimed) {
    if (auto* image = button.GetComponent<platform::Image>()) image->sprite = claimed;
    // Child 3 is the claimed mark, which the factory leaves hidden.
    if (platform::Node* mark = button.GetChild(3)) mark->SetActive(true);
}

} // namespace

void DailyBounsManager::Start() {
    requestHandler = ServerRequestHelper::Create();
    platform::Handle<DailyBounsManager> self(this);
    requestHandler->OnRequestComplete.Subscribe([self](std::string response, ServerRequestHelper::Tag) {
        if (self) self->OnCalendarResponse(response);
    });
    MakeServerRequest();
}

void DailyBounsManager::OnEnable() {
    // Before Start has run there is no channel, and Start sends the first request itself.
    if (!requestHandler || loadedFor == GameAPIs::GetUserID()) return;
    if (content)
        for (int i = 0; i < content->ChildCount(); ++i) engine().Destroy(content->GetChild(i));
    MakeServerRequest();
}

void DailyBounsManager::MakeServerRequest() {
    if (!requestHandler) return;
    // Noted when sending, not when the reply arrives, so reopening for the same player sends
    // nothing more.
    loadedFor = GameAPIs::GetUserID();
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    requestHandler->SendRequestToServer(std::move(form), GameAPIs::dailyBounsAPi, this);
}

void DailyBounsManager::OnCalendarResponse(const std::string& response) {
    if (IsTransportFailure(response)) return;
    auto reply = platform::FromJson<BounsData>(response);
    if (!reply || reply->status != "success") return;
    for (const Data& day : reply->data) AddDay(day);
}

void DailyBounsManager::AddDay(const Data& day) {
    if (!content || !dayButton) return;
    // The factory adds nodes, so it runs inside Build.
    platform::Node* button = engine().Build([&] { return dayButton(*content); });
    if (!button) return;
    if (auto* label = LabelOf(*button, 1)) label->text = "Day " + day.day;
    if (auto* label = LabelOf(*button, 2)) label->text = "Bouns " + day.amount;
    auto* pressable = button->GetComponent<platform::Button>();
    // Status "0" gets the green picture, "1" the claimed look, and "2" cannot be pressed. Other
    // values leave the button as built.
    if (day.status == "0") {
        if (auto* image = button->GetComponent<platform::Image>()) image->sprite = greenSprite;
    } else if (day.status == "1") {
        ShowClaimed(*button, greenclaimSprite);
    } else if (day.status == "2") {
        if (pressable) pressable->interactable = false;
    }
    if (!pressable) return;
    platform::Handle<DailyBounsManager> self(this);
    platform::Handle<platform::Node> buttonH(button);
    pressable->onClick.Subscribe([self, buttonH, id = day.id] {
        if (self && buttonH) self->BounsClaim(id, buttonH.Get());
    });
}

// The button travels with the request as its tag, so each reply finds its own button even if
// several claims overlap.
void DailyBounsManager::BounsClaim(std::string BounsId, platform::Node* btn) {
    auto channel = ServerRequestHelper::Create();
    platform::Handle<DailyBounsManager> self(this);
    channel->OnRequestComplete.Subscribe([self](std::string response, ServerRequestHelper::Tag tag) {
        if (self) self->OnClaimResponse(response, tag);
    });
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    form.AddField("bonus_id", std::move(BounsId));
    channel->SendRequestToServer(std::move(form), GameAPIs::bounsClaimAPi, this, btn);
}

void DailyBounsManager::OnClaimResponse(const std::string& response, const ServerRequestHelper::Tag& btn) {
    if (IsTransportFailure(response)) return;
    auto reply = platform::FromJson<BounsData>(response);
    if (!reply) return;
    if (reply->status != "success") {
        // The flag passed with the message tells failure from success; a refused claim leaves the
        // button unchanged.
        ToastManager::Error(reply->message, false);
        return;
    }
    ToastManager::Error(reply->message, true);
    if (btn) ShowClaimed(*btn, greenclaimSprite);
}
