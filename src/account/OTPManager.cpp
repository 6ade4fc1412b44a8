/*
 * Requests a code, passes the reply on and counts down until the next request is allowed. Forms
 * set startTimer and call GetOtp; the reply goes out through OnOTPReceved, and forms hand back
 * what they remember of it to ConfirmationRefusal.
 */
#include "account/OTPManager.h"

#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Engine.h"
#include "platform/std/Format.h"
#include "platform/ui/Text.h"

const char* OTPManager::ConfirmationRefusal(std::string_view password, std::string_view phone, std::string_view code,
                                            std::string_view expectedPhone, std::string_view expectedCode) {
    if (password.empty()) return "Enter Password! ";
    // A reply for a phone without the code: the server checks what is typed.
    bool serverChecks = expectedCode.empty() && !expectedPhone.empty();
    // After a reply of phone "555" with an empty code the comparison is skipped; before any reply
    // both expected values are empty, so the form is refused.
    if (!serverChecks && !CodeMatches(phone, code, expectedPhone, expectedCode))
        return "phone number and OTP not matched! ";
    return nullptr;
}

bool OTPManager::CodeMatches(std::string_view phone, std::string_view code, std::string_view expectedPhone,
                             std::string_view expectedCode) {
    return !expectedCode.empty() && phone == expectedPhone && code == expectedCode;
}

void OTPManager::GetOtp(std::string phoneNumber) { StartTask(GetOTPFromServer(this, std::move(phoneNumber))); }

platform::Task<> OTPManager::GetOTPFromServer(OTPManager* self, std::string phoneNumber) {
    Form form;
    form.AddField("phone", std::move(phoneNumber));
    std::optional<std::string> body = co_await ServerRequest::Post(*self, GameAPIs::getOtpAPi, std::move(form));
    // Without a readable reply no event is raised, so forms keep the pair they had.
    if (!body) co_return;
    std::optional<RespnseData> reply = platform::FromJson<RespnseData>(*body);
    if (!reply) co_return;
    OnOTPReceved.Invoke(reply->OTP, reply->phone);
}

void OTPManager::Update() {
    if (!startTimer) return;
    remaingTime -= engine().DeltaTime();
    std::string shown = platform::Format::N0(remaingTime);
    // Written before the reset below, so the final frame shows the run-out value, not the restored
    // 60.
    for (const auto* label : {&timerTxt, &timerTxt2, &timerTxt3})
        if (*label) (*label)->text = shown;
    if (remaingTime <= 0) {
        startTimer = false;
        remaingTime = kCountdownSeconds;
    }
}
