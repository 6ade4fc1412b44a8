/*
 * Drives the phone-binding form from code request to server reply. While enabled it stores each
 * announced code and phone, which BindingPhone then compares with the typed fields before
 * BindOnServer posts the form. The running countdown is the static flag in OTPManager, so a
 * request made on another form also swaps this form's button for its timer.
 */
#include "account/PhoneBinding.h"

#include "account/OTPManager.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Engine.h"
#include "platform/Node.h"
#include "platform/host/Host.h"
#include "platform/std/Md5.h"
#include "platform/ui/InputField.h"
#include "shell/ToastManager.h"

namespace {

// An unassigned field reads as empty and so meets the same refusals as a blank one.
std::string TextOf(const platform::Handle<platform::InputField>& field) {
    return field ? field->GetText() : std::string();
}

} // namespace

void PhoneBinding::OnEnable() {
    platform::Handle<PhoneBinding> self(this);
    // The handler holds a handle and tests it on each call, so a reply is dropped once the form is
    // gone.
    otpSubscription_ = OTPManager::OnOTPReceved.Subscribe([self](std::string otp, std::string phone) {
        if (self) self->SetOTPfromServer(otp, phone);
    });
}

void PhoneBinding::OnDisable() {
    OTPManager::OnOTPReceved.Unsubscribe(otpSubscription_);
    otpSubscription_ = 0;
}

void PhoneBinding::Update() {
    bool counting = OTPManager::startTimer;
    // Nodes are touched only when their state differs from the flag, not on every frame.
    if (otpBtn && otpBtn->ActiveSelf() == counting) otpBtn->SetActive(!counting);
    if (timeBtn && timeBtn->ActiveSelf() != counting) timeBtn->SetActive(counting);
}

void PhoneBinding::GetOTP() {
    if (OTPManager::startTimer) return;
    std::string phone = TextOf(phoneNumber);
    if (phone.empty()) {
        ToastManager::Error("Enter Phone Number");
        return;
    }
    // Set before the request goes out, so a second press returns at the check above while the
    // reply is pending.
    OTPManager::startTimer = true;
    if (otpBtn) otpBtn->SetActive(false);
    if (timeBtn) timeBtn->SetActive(true);
    if (oTPManager) oTPManager->GetOtp(std::move(phone));
}

void PhoneBinding::SetOTPfromServer(const std::string& Otp, const std::string& phone) {
    userOtp = Otp;
    userphone = phone;
}

void PhoneBinding::BindingPhone() {
    std::string phone = TextOf(phoneNumber);
    std::string otp = TextOf(otpTxt);
    // The refusal is a string literal or null, so it stays valid after the temporary password
    // string is gone. Phone and code are moved into the form only after this check has read them.
    if (const char* refusal = OTPManager::ConfirmationRefusal(TextOf(passwardTxt), phone, otp, userphone, userOtp)) {
        ToastManager::Error(refusal);
        return;
    }
    Form form;
    form.AddField("phone", std::move(phone));
    form.AddField("fcmid", kFcmId);
    form.AddField("deviceid", GetDeviceID());
    form.AddField("otp", std::move(otp));
    StartTask(BindOnServer(this, GameAPIs::phonBindingAPi, std::move(form)));
}

platform::Task<> PhoneBinding::BindOnServer(PhoneBinding* self, std::string apiUrl, Form form) {
    std::optional<std::string> body = co_await ServerRequest::Post(*self, std::move(apiUrl), std::move(form));
    if (!body) co_return;
    std::optional<UserData> reply = platform::FromJson<UserData>(*body);
    if (!reply) co_return;
    ToastManager::Error(reply->message, reply->status == "success");
}

std::string PhoneBinding::GetDeviceID() {
    platform::Host* host = engine().services().host;
    return DeviceIdDigest(host ? host->DeviceId() : std::string());
}

std::string PhoneBinding::DeviceIdDigest(std::string_view deviceId) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : platform::Md5::Of(deviceId)) {
        // The high half comes first: byte 175 gives 175 >> 4 = 10 and 175 & 15 = 15, so "af". Byte
        // 10 gives "0a", keeping its leading zero.
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}
