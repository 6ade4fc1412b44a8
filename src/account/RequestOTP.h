#pragma once
// RequestOTP: the code-request button of the registration and password-reset
// forms. A press with a phone number starts the shared countdown and asks the
// code service for a code; while any countdown runs, every form shows its
// countdown label in place of the button.
//
// Scene-supplied:
// - otpBtn: the request button's node; its Button's onClick calls GetOTP.
// - timeBtn: the countdown display shown in the button's place.
// - phoneNumber: the form's phone field.
// - oTPManager: the code service (one per scene, shared by all forms).

#include "platform/Behaviour.h"
#include "platform/Handle.h"

class OTPManager;

namespace platform {
class InputField;
class Node;
}

class RequestOTP : public platform::Behaviour {
public:
    // Supplied by the scene.
    platform::Handle<platform::Node> otpBtn, timeBtn;
    platform::Handle<platform::InputField> phoneNumber;
    platform::Handle<OTPManager> oTPManager;

    void GetOTP();

protected:
    void Update() override;
};
