#pragma once
// OTPManager: asks the server for a one-time code and announces every code
// reply on the process-wide OnOTPReceved event (code, phone), refused replies
// included, so every open form expects what the server last sent. It also
// runs the shared 60-second countdown: while startTimer is set no form offers
// a new request, and the three countdown labels show the whole seconds left.
//
// Scene-supplied:
// - timerTxt, timerTxt2, timerTxt3: the countdown labels of the registration,
//   password-reset and phone-binding forms (any may be left empty).
// - The manager must sit on a node that stays active while a form is open:
//   its Update runs the countdown and the code request is its own task, which
//   dies when the node is deactivated.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"

#include <string>
#include <string_view>

namespace platform {
class Text;
}

class OTPManager : public platform::Behaviour {
public:
    static constexpr float kCountdownSeconds = 60;

    // A countdown is running; no new code may be requested.
    static inline bool startTimer = false;
    // Raised with (code, phone) of every code reply.
    static inline platform::Event<std::string, std::string> OnOTPReceved;

    float remaingTime = kCountdownSeconds;

    // Supplied by the scene.
    platform::Handle<platform::Text> timerTxt, timerTxt2, timerTxt3;

    struct RespnseData {
        std::string status;
        std::string message;
        std::string OTP;
        std::string phone;
        JSON_FIELDS(RespnseData, status, message, OTP, phone)
    };

    // Whether the typed phone and code are those of the last code reply. No
    // code (none requested yet, or a reply without one) matches nothing, so
    // empty fields cannot pass for a confirmed code.
    static bool CodeMatches(std::string_view phone, std::string_view code, std::string_view expectedPhone,
                            std::string_view expectedCode);
    // The checks of every code-confirmed form (registration, reset, binding)
    // before it is sent, in their order: the toast text of the first that
    // fails, or nullptr. The typed code is compared here unless the last code
    // reply named a phone but carried no code: a server that keeps its codes
    // to the SMS checks the typed code itself and its refusal is shown.
    static const char* ConfirmationRefusal(std::string_view password, std::string_view phone, std::string_view code,
                                           std::string_view expectedPhone, std::string_view expectedCode);

    void GetOtp(std::string phoneNumber);
    static platform::Task<> GetOTPFromServer(OTPManager* self, std::string phoneNumber);

protected:
    void Update() override;
};
