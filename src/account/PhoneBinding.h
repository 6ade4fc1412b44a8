#pragma once
// PhoneBinding: the phone-binding form. It requests a code like the other
// forms (sharing their countdown), remembers the code and phone of every code
// reply while it is active, and on the bind button checks the password field
// and compares phone and typed code with that reply before it sends the phone
// with the device id. The device id is the MD5 digest of the host's device id
// in lowercase hexadecimal.
//
// Scene-supplied:
// - otpBtn: the request button's node; its Button's onClick calls GetOTP.
// - timeBtn: the countdown display shown in the button's place.
// - phoneNumber, passwardTxt, otpTxt: the phone, password and code fields.
// - oTPManager: the code service.
// - the bind button's onClick calls BindingPhone.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "net/Form.h"
#include "platform/json/JsonRecord.h"

#include <string>
#include <string_view>

class OTPManager;

namespace platform {
class InputField;
class Node;
}

class PhoneBinding : public platform::Behaviour {
public:
    // The push token the binding sends; the client has none of its own.
    static constexpr const char* kFcmId = "918273";

    // Supplied by the scene.
    platform::Handle<platform::Node> otpBtn, timeBtn;
    platform::Handle<platform::InputField> phoneNumber, passwardTxt, otpTxt;
    platform::Handle<OTPManager> oTPManager;

    // Phone and code of the last code reply; empty until one arrives.
    std::string userphone, userOtp;

    struct UserData {
        std::string status;
        std::string message;
        JSON_FIELDS(UserData, status, message)
    };

    void GetOTP();
    void SetOTPfromServer(const std::string& Otp, const std::string& phone);
    void BindingPhone();
    std::string GetDeviceID();
    static platform::Task<> BindOnServer(PhoneBinding* self, std::string apiUrl, Form form);

    // Lowercase hexadecimal MD5 of the id's bytes, two digits per byte, 32
    // characters.
    static std::string DeviceIdDigest(std::string_view deviceId);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    platform::SubscriptionId otpSubscription_ = 0;
};
