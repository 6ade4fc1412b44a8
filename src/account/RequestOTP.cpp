#include "account/RequestOTP.h"

#include "account/OTPManager.h"
#include "platform/Node.h"
#include "platform/ui/InputField.h"
#include "shell/SoundManager.h"
#include "shell/ToastManager.h"

void RequestOTP::GetOTP() {
    if (SoundManager::instance) SoundManager::instance->PlayClickSound();
    // The button is hidden while a countdown runs; a press that reaches here
    // anyway (a key bound to the form) must not ask for a second code.
    if (OTPManager::startTimer) return;
    std::string phone = phoneNumber ? phoneNumber->GetText() : std::string();
    if (phone.empty()) {
        ToastManager::Error("Enter Phone Number");
        return;
    }
    OTPManager::startTimer = true;
    if (otpBtn) otpBtn->SetActive(false);
    if (timeBtn) timeBtn->SetActive(true);
    if (oTPManager) oTPManager->GetOtp(std::move(phone));
}

void RequestOTP::Update() {
    bool counting = OTPManager::startTimer;
    if (otpBtn && otpBtn->ActiveSelf() == counting) otpBtn->SetActive(!counting);
    if (timeBtn && timeBtn->ActiveSelf() != counting) timeBtn->SetActive(counting);
}
