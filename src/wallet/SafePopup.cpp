/*
 * Posts the typed amount to one of two endpoints, chosen by safeOrFreez at the moment of sending.
 * The reply returns through OnSafeResponse, which reports it and hides the popup's node; showing
 * the node again runs ResetPopup.
 */
#include "wallet/SafePopup.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequestHelper.h"
#include "platform/Node.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "shell/ToastManager.h"

namespace {
// An empty text counts as blank, since the loop never runs.
bool IsBlank(const std::string& text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f') return false;
    return true;
}
}

// The label, arrows and safeOrFreez are set together so they agree; SetValue later changes only
// the number.
void SafePopup::ResetPopup() {
    if (saveText) saveText->text = "Save";
    if (safearrow) safearrow->SetActive(true);
    if (outarrow) outarrow->SetActive(false);
    safeOrFreez = 0;
    if (amount) {
        amount->SetText("");
        amount->contentType = platform::InputField::ContentType::IntegerNumber;
    }
    // Raised last, so subscribers see the popup already reset.
    enableCallback.Invoke();
}

void SafePopup::SetValue(int value) { safeOrFreez = value; }

void SafePopup::FreeOrUnfreezChips() {
    // An unset input field is treated like a blank one.
    std::string typed = amount ? amount->GetText() : std::string();
    if (IsBlank(typed)) {
        ToastManager::Error("Enter Correct Amount ", false);
        return;
    }
    auto channel = ServerRequestHelper::Create();
    platform::Handle<SafePopup> self(this);
    channel->OnRequestComplete.Subscribe([self](std::string response, ServerRequestHelper::Tag) {
        if (self) self->OnSafeResponse(response);
    });
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    form.AddField("amount", typed);
    channel->SendRequestToServer(std::move(form),
                                 safeOrFreez == 0 ? GameAPIs::walletToFreezAPi : GameAPIs::freezToWalletAPi, this);
}

void SafePopup::OnSafeResponse(const std::string& response) {
    // Returning here, or on an unreadable reply, keeps the popup open with the typed amount.
    if (response.rfind("Error:", 0) == 0) return;
    auto reply = platform::FromJson<SafeData>(response);
    if (!reply) return;
    ToastManager::Error(reply->message, reply->status == "success");
    node().SetActive(false);
}
