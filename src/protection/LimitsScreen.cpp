/*
 * One coroutine, Send, both loads and saves: OnEnable runs it with just the user id, Save adds the
 * three amounts, and either way the rows that come back refill the fields and info labels. Rows
 * find their widgets by period name, so fields and infos must keep the order of kPeriods. The
 * reality-check interval bypasses the server: a chip goes straight to RealityCheck and needs no
 * Save.
 */
#include "protection/LimitsScreen.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/json/JsonRecord.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "protection/ProtectionApi.h"
#include "protection/RealityCheck.h"
#include "shell/ToastManager.h"

namespace protection {

namespace {

struct LimitRow {
    std::string period, amount, used, left, resets_at_text, pending, pending_at_text;
    JSON_FIELDS(LimitRow, period, amount, used, left, resets_at_text, pending, pending_at_text)
};
struct LimitsReply {
    std::string status, message;
    std::vector<LimitRow> data;
    JSON_FIELDS(LimitsReply, status, message, data)
};

// Amounts stay strings, and "0" stands for no limit both in amount and in pending. With amount
// "500", left "300" and used "200" the line starts "300 of 500 left, 200 deposited"; an empty
// pending adds no second line.
std::string InfoText(const LimitRow& row) {
    std::string text = row.amount == "0" ? "No limit" : row.left + " of " + row.amount + " left";
    text += ", " + row.used + " deposited; resets " + row.resets_at_text;
    if (!row.pending.empty())
        text += "\nChanges to " + (row.pending == "0" ? std::string("no limit") : row.pending) + " at " +
                row.pending_at_text;
    return text;
}

} // namespace

void LimitsScreen::OnEnable() {
    int chosen = RealityCheck::IntervalMinutes();
    for (auto& [minutes, toggle] : intervals)
        if (toggle) toggle->SetIsOnWithoutNotify(minutes == chosen);
    StartTask(Send(this, false));
}

void LimitsScreen::ChooseInterval(int minutes) {
    RealityCheck::SetIntervalMinutes(minutes);
    // The silent setter matters: the chips' own handlers call ChooseInterval, so a notifying one
    // would come back here.
    for (auto& [each, toggle] : intervals)
        if (toggle) toggle->SetIsOnWithoutNotify(each == minutes);
}

void LimitsScreen::Save() { StartTask(Send(this, true)); }

platform::Task<> LimitsScreen::Send(LimitsScreen* self, bool save) {
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    if (save)
        for (size_t i = 0; i < kPeriods.size(); ++i) {
            // An unset handle is sent as "0" too, the same as an empty field.
            std::string typed = self->fields[i] ? self->fields[i]->GetText() : "";
            form.AddField(kPeriods[i], typed.empty() ? "0" : typed);
        }
    auto body = co_await ServerRequest::Post(*self, ProtectionApi::Limits(), std::move(form));
    if (!body) co_return;
    auto reply = platform::FromJson<LimitsReply>(*body);
    if (!reply) co_return;
    if (reply->status != "success") {
        ToastManager::Error(reply->message);
        co_return;
    }
    if (save) ToastManager::Error(reply->message, true);
    for (const LimitRow& row : reply->data)
        for (size_t i = 0; i < kPeriods.size(); ++i) {
            if (row.period != kPeriods[i]) continue;
            // "0" becomes an empty field, so a later Save sends the same "0" again.
            if (self->fields[i]) self->fields[i]->SetTextWithoutNotify(row.amount == "0" ? "" : row.amount);
            if (self->infos[i]) self->infos[i]->text = InfoText(row);
        }
}

} // namespace protection
