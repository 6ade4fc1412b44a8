/*
 * Changes the password in two steps: Submit checks the fields and builds the form, then Send posts
 * it and applies the reply. Without a readable reply, Send ends quietly and leaves the fields as
 * typed.
 */
#include "account/PasswordChange.h"

#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/ui/InputField.h"
#include "shell/SoundManager.h"
#include "shell/ToastManager.h"

void PasswordChange::Submit() {
    if (SoundManager::instance) SoundManager::instance->PlayClickSound();
    if (sending_) return;
    std::string current = currentPassword ? currentPassword->GetText() : std::string();
    std::string next = newPassword ? newPassword->GetText() : std::string();
    if (current.empty() || next.empty()) {
        ToastManager::Error("Enter the current and the new password");
        return;
    }
    Form form;
    form.AddField("phone", GameAPIs::GetUserPhone());
    form.AddField("old_password", std::move(current));
    form.AddField("password", next);
    // The form goes away with the request, so the new password also travels on its own for Send to
    // store on success.
    StartTask(Send(this, std::move(form), std::move(next)));
}

platform::Task<> PasswordChange::Send(PasswordChange* self, Form form, std::string password) {
    // Submit returns early while this is set, so a second press during the request sends nothing.
    self->sending_ = true;
    std::string url = GameAPIs::baseUrl + kPath;
    auto body = co_await ServerRequest::Post(*self, std::move(url), std::move(form));
    self->sending_ = false;
    if (!body) co_return;
    auto reply = platform::FromJson<Reply>(*body);
    if (!reply) co_return;
    if (reply->status != "success") {
        ToastManager::Error(reply->message);
        co_return;
    }
    // An empty stored password means none is kept, and then the new one is not stored either.
    if (!GameAPIs::GetUserPassword().empty()) GameAPIs::SetUserPassword(password);
    for (auto* field : {&self->currentPassword, &self->newPassword})
        if (*field) (*field)->SetText("");
    ToastManager::Error(reply->message, true);
    self->changed.Invoke();
}
