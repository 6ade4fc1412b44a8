/*
 * Lets the player choose a break, confirm it and send it to the server, and shows the current
 * break status. One request serves both purposes: without a period it only asks for the status,
 * with one it starts the break.
 */
#include "protection/BreakScreen.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Node.h"
#include "platform/json/JsonRecord.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "protection/ProtectionApi.h"
#include "shell/ToastManager.h"

namespace protection {

namespace {

// ends_at decides whether a break is running; ends_at_text is only displayed.
struct BreakReply {
    std::string status, message;
    int64_t ends_at = 0;
    std::string ends_at_text;
    JSON_FIELDS(BreakReply, status, message, ends_at, ends_at_text)
};

// Drops the last character as the unit and always speaks of days, so "7d" becomes "7 days".
// Callers pass a non-empty period.
std::string Describe(const std::string& period) {
    std::string days = period.substr(0, period.size() - 1);
    return days == "1" ? "1 day" : days + " days";
}

} // namespace

// Each opening starts at the chooser and refreshes the status.
void BreakScreen::OnEnable() {
    Back();
    StartTask(Send(this, ""));
}

// Returns the first selected period in the order of periods, or an empty string when none is on.
std::string BreakScreen::Chosen() const {
    for (const auto& [period, toggle] : periods)
        if (toggle && toggle->IsOn()) return period;
    return "";
}

void BreakScreen::AskToConfirm() {
    std::string period = Chosen();
    if (period.empty()) {
        ToastManager::Error("Choose how long your break should be");
        return;
    }
    if (confirmTxt)
        confirmTxt->text = "Take a break of " + Describe(period) +
                           "?\nUntil it ends you cannot bet, deposit or join tournaments, and the break cannot be "
                           "shortened. You can still log in and withdraw.";
    if (chooser) chooser->SetActive(false);
    if (confirmation) confirmation->SetActive(true);
}

void BreakScreen::Back() {
    if (chooser) chooser->SetActive(true);
    if (confirmation) confirmation->SetActive(false);
}

// Reads the toggles again rather than a stored choice; an empty period must not be sent, as it
// would become a status query.
void BreakScreen::Confirm() {
    std::string period = Chosen();
    Back();
    if (!period.empty()) StartTask(Send(this, period));
}

// The period is taken by value because the coroutine outlives the caller's string.
platform::Task<> BreakScreen::Send(BreakScreen* self, std::string period) {
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    if (!period.empty()) form.AddField("period", period);
    auto body = co_await ServerRequest::Post(*self, ProtectionApi::SelfExclude(), std::move(form));
    // A failed request or unreadable reply leaves the status text unchanged.
    if (!body) co_return;
    auto reply = platform::FromJson<BreakReply>(*body);
    if (!reply) co_return;
    if (reply->status != "success") {
        ToastManager::Error(reply->message);
        co_return;
    }
    if (!period.empty()) ToastManager::Error(reply->message, true);
    if (self->statusTxt)
        self->statusTxt->text = reply->ends_at > 0 ? "Your break runs until " + reply->ends_at_text
                                                   : "You are not taking a break";
}

} // namespace protection
