/*
 * Opens the withdrawal popup, or the phone-binding panel if no phone is bound, and sends the typed
 * amount to the server. OpenPopup chooses the panel, WithDrawAmount starts the request, and
 * WithDrawTask shows the answer and resets the form.
 */
#include "wallet/WithDrawManager.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Node.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/InputField.h"
#include "shell/SoundManager.h"
#include "shell/ToastManager.h"

void WithDrawManager::Awake() {
    if (amounttxt) amounttxt->contentType = platform::InputField::ContentType::IntegerNumber;
}

void WithDrawManager::OpenPopup() {
    if (SoundManager::instance) SoundManager::instance->PlayClickSound();
    if (amounttxt) amounttxt->SetText("");
    platform::PreferenceStore* store = GameAPIs::Store();
    // Without a store the phone counts as unbound. A value other than 0 or 1 opens neither panel.
    int64_t bound = store ? store->GetInt(GameAPIs::phoneBinding_Done) : 0;
    if (bound == 0 && phoneBindPanel) phoneBindPanel->SetActive(true);
    if (bound == 1 && withDrawPanel) withDrawPanel->SetActive(true);
}

void WithDrawManager::WithDrawAmount() {
    std::string amount = amounttxt ? amounttxt->GetText() : std::string();
    // An empty field sends no request and shows no message.
    if (amount.empty()) return;
    StartTask(WithDrawTask(this, std::move(amount)));
}

platform::Task<> WithDrawManager::WithDrawTask(WithDrawManager* self, std::string amount) {
    Form form;
    form.AddField("phone", GameAPIs::GetUserPhone());
    form.AddField("amount", amount);
    auto body = co_await ServerRequest::Post(*self, GameAPIs::withDrawAPi, std::move(form));
    // With no body or an unreadable one, the popup stays open and keeps the typed amount.
    if (!body) co_return;
    auto reply = platform::FromJson<UserData>(*body);
    if (!reply) co_return;
    ToastManager::Error(reply->message, reply->status == "success");
    // Any readable reply closes the popup, a refusal included; the toast alone tells the two
    // apart.
    if (self->withDrawPanel) self->withDrawPanel->SetActive(false);
    if (self->amounttxt) self->amounttxt->SetText("");
}
