#pragma once
// PasswordChange: the settings form that changes the password of the player
// who is logged in. It sends the current and the new password with the
// session token; the server checks the current one, holds the new one to the
// registration's rules and ends every other session. Success clears both
// fields, keeps the new password where the old one was kept, shows the
// server's message in green and raises changed; a refusal shows the server's
// message. Empty fields are refused before anything is sent.
//
// Scene-supplied: currentPassword, newPassword.

#include "net/Form.h"
#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"

#include <string>

namespace platform {
class InputField;
}

class PasswordChange : public platform::Behaviour {
public:
    struct Reply {
        std::string status;
        std::string message;
        JSON_FIELDS(Reply, status, message)
    };

    // Our server's path for it.
    static constexpr const char* kPath = "user/change_password";
    // Shown under the new password's field; the server's own rules.
    static constexpr const char* kRules =
        "At least 8 characters; not a dictionary word, a sequence or a repeated character";

    platform::Handle<platform::InputField> currentPassword, newPassword;
    platform::Event<> changed;

    void Submit();

protected:
    // A send cut off by the last deactivation answers nothing.
    void OnEnable() override { sending_ = false; }

private:
    static platform::Task<> Send(PasswordChange* self, Form form, std::string password);
    bool sending_ = false;
};
